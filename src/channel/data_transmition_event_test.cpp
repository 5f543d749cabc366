/*
 * Builds records from accepted and refused inputs and compares the whole image with the documented
 * layout: header words, length, data and zero tail. It also checks that the error line appears for
 * refused input and stays absent otherwise.
 */
#include "channel/data_transmition_event.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "base/address_bits.h"
#include "base/little_endian.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

uint32_t WordAt(const uint8_t* image, size_t offset) {
  uint32_t v = 0;
  EXPECT_TRUE(LoadU32(image, DataTransmitionEvent::kSize, offset, &v));
  return v;
}

TEST(DataTransmitionEventTest, CarriesUpTo14000Bytes) {
  TraceCapture cap(kTraceTrace);
  std::vector<uint8_t> source(14001);
  // Values run from 1 to 251 and are never zero, so a lost byte cannot pass for padding.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i % 251 + 1);
  struct Case {
    const uint8_t* data;
    uint32_t length;
    uint32_t carried;
    bool logs;
  };
  // The limit is tested from both sides: 14000 is carried, 14001 is refused although the source
  // really has that many bytes. Length 0 with a set pointer is valid and logs nothing.
  const Case cases[] = {{source.data(), 14000, 14000, false},
                        {source.data(), 3, 3, false},
                        {source.data(), 0, 0, false},
                        {source.data(), 14001, 0, true},
                        {nullptr, 5, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    cap.Clear();
    DataTransmitionEvent event(c.data, c.length);
    const uint8_t* image = event.GetData();
    ASSERT_EQ(event.GetSize(), 14013u);
    EXPECT_EQ(WordAt(image, 0), 0xF000u);
    EXPECT_EQ(WordAt(image, 4), 0xFFFFFFFFu);
    EXPECT_EQ(WordAt(image, 8), c.carried);
    EXPECT_EQ(event.DataLength(), c.carried);
    EXPECT_EQ(event.Data(), image + 12);
    // The loop covers the full capacity of 14001, so the byte after a maximal message is checked
    // to be zero as well.
    for (uint32_t i = 0; i < 14001; ++i) {
      ASSERT_EQ(image[12 + i], i < c.carried ? source[i] : 0) << i;
    }
    char line[100];
    std::snprintf(line, sizeof line, "[!P-DTE-DTE!] invalid data,%08x,%u\n",
                  AddressBits(c.data), c.length);
    EXPECT_EQ(cap.Has(line), c.logs) << line;
  }
}

}  // namespace

}  // namespace orv
