/*
 * Holds the heartbeat to its byte layout and exact length: a written record must match fixed bytes
 * and parse back, and near misses must be refused.
 */
#include "ppnet/heart_beat_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {

namespace {

TEST(HeartBeatRecord, WritesTheWireLayoutAndReadsItBack) {
  HeartBeatRecord beat;
  beat.sender_id = 0x0A0B0C0D;
  uint8_t bytes[HeartBeatRecord::kSize];
  beat.Write(bytes);
  // Each word is little-endian: 0x1002 gives 02 10 00 00, and 0x0A0B0C0D gives 0D 0C 0B 0A.
  const uint8_t expected[12] = {0x02, 0x10, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D, 0x0C, 0x0B, 0x0A};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12), std::vector<uint8_t>(expected, expected + 12));
  HeartBeatRecord read;
  ASSERT_TRUE(HeartBeatRecord::Parse(bytes, sizeof bytes, &read));
  EXPECT_EQ(read.sender_id, 0x0A0B0C0Du);
}

TEST(HeartBeatRecord, RefusesElevenAndThirteenBytesAndOtherIds) {
  std::vector<uint8_t> image(13, 0);
  HeartBeatRecord beat;
  beat.sender_id = 5;
  uint8_t bytes[HeartBeatRecord::kSize];
  beat.Write(bytes);
  std::copy(bytes, bytes + 12, image.begin());
  HeartBeatRecord read;
  // The first 12 bytes are a valid record, so these two fail on length alone.
  EXPECT_FALSE(HeartBeatRecord::Parse(image.data(), 11, &read));
  EXPECT_FALSE(HeartBeatRecord::Parse(image.data(), 13, &read));
  image[0] = 0x01;  // a protection record's id
  EXPECT_FALSE(HeartBeatRecord::Parse(image.data(), 12, &read));
  EXPECT_EQ(read.sender_id, 0u);
}

}  // namespace

}  // namespace orv
