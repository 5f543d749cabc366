#include "segment_text.h"

#include <gtest/gtest.h>

namespace orv {

TEST(SegmentText, EscapesAndCuts) {
  const uint8_t bytes[] = {'a', '\\', 0x00, 0x1b, 0xff, 'z'};
  EXPECT_EQ(PrintableText(bytes, sizeof(bytes), 16), "a\\\\\\x00\\x1b\\xffz");
  EXPECT_EQ(PrintableText(bytes, sizeof(bytes), 2), "a\\\\...");
  EXPECT_EQ(PrintableText(bytes, 0, 2), "");
  EXPECT_EQ(Hex32(0x1a2b3), "0x0001a2b3");
}

}  // namespace orv
