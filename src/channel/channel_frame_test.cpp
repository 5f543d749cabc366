// The trimmed length: 1 + the index of the last non-zero byte, 1 when every
// byte is zero, for every length and position around the skipped blocks.
#include "channel/channel_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {

namespace {

TEST(ChannelFrameTest, TrimmedLengthEndsAfterTheLastNonZeroByte) {
  for (uint32_t length = 1; length <= 200; ++length) {
    std::vector<uint8_t> data(length, 0);
    EXPECT_EQ(ChannelFrame::TrimmedLength(data.data(), length), 1u) << length;
    for (uint32_t last = 0; last < length; ++last) {
      data.assign(length, 0);
      data[0] = 0x11;  // an earlier non-zero byte must not end the search
      data[last] = 0x80;
      EXPECT_EQ(ChannelFrame::TrimmedLength(data.data(), length), last + 1)
          << length << " " << last;
    }
  }
}

TEST(ChannelFrameTest, TrimmedLengthOfARecordSizedPayload) {
  const uint32_t kRecord = 14013;
  std::vector<uint8_t> data(kRecord, 0);
  for (uint32_t last : {0u, 1u, 31u, 32u, 33u, 200u, 13980u, 13981u, 14012u}) {
    data.assign(kRecord, 0);
    data[last] = 1;
    EXPECT_EQ(ChannelFrame::TrimmedLength(data.data(), kRecord), last + 1) << last;
  }
}

}  // namespace

}  // namespace orv
