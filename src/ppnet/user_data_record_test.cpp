/*
 * Builds user-message images and runs the parser over both sides of its limits. Accepted images
 * must yield a pointer into the image itself, and refused ones must leave the caller's length
 * alone.
 */
#include "ppnet/user_data_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/little_endian.h"
#include "channel/data_transmition_event.h"

namespace orv {

namespace {

// The image is full size and zeroed past its first three words, which are the id at 0, 0xFFFFFFFF
// at 4 and the data length at 8.
std::vector<uint8_t> Record(uint32_t data_length, uint32_t id = 0xF000) {
  std::vector<uint8_t> image(DataTransmitionEvent::kSize, 0);
  StoreU32(image.data(), id);
  StoreU32(image.data() + 4, 0xFFFFFFFFu);
  StoreU32(image.data() + 8, data_length);
  return image;
}

TEST(UserDataRecord, TakesDataLengthsUpToTheRecordsDataBytes) {
  const uint32_t lengths[] = {0, 1, 14000, 14001};
  for (uint32_t length : lengths) {
    const std::vector<uint8_t> image = Record(length);
    const uint8_t* data = nullptr;
    uint32_t got = 99;
    ASSERT_TRUE(UserDataRecord::Parse(image.data(), image.size(), &data, &got)) << length;
    EXPECT_EQ(data, image.data() + 12);
    EXPECT_EQ(got, length);
  }
}

TEST(UserDataRecord, RefusesLongDataLengthsOtherSizesAndIds) {
  // Each row breaks one rule only: the first two the length limit, the next two the exact size,
  // the last the id.
  struct Case {
    uint32_t data_length;
    size_t size;
    uint32_t id;
  } cases[] = {
      {14002, 14013, 0xF000}, {0xFFFFFFFFu, 14013, 0xF000}, {10, 14012, 0xF000},
      {10, 8, 0xF000},        {10, 14013, 0x1001},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = Record(c.data_length, c.id);
    image.resize(c.size + 1);  // a longer buffer, of which only c.size bytes are given
    const uint8_t* data = nullptr;
    uint32_t got = 99;
    EXPECT_FALSE(UserDataRecord::Parse(image.data(), c.size, &data, &got)) << c.data_length;
    // The starting 99 is still there, so a refusal wrote nothing to the length.
    EXPECT_EQ(got, 99u);
  }
  const std::vector<uint8_t> longer(14014, 0);
  const uint8_t* data = nullptr;
  uint32_t got = 0;
  EXPECT_FALSE(UserDataRecord::Parse(longer.data(), longer.size(), &data, &got));
}

}  // namespace

}  // namespace orv
