#include "base/little_endian.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/address_bits.h"

namespace orv {

namespace {

TEST(LittleEndian, LowByteFirstBothWays) {
  uint8_t bytes[6] = {};
  StoreU32(bytes + 1, 0x11223344u);
  StoreU16(bytes + 4, 0xA1B2);
  const uint8_t expected[6] = {0x00, 0x44, 0x33, 0x22, 0xB2, 0xA1};
  EXPECT_EQ(0, memcmp(bytes, expected, sizeof bytes));
  EXPECT_EQ(LoadU32(bytes + 1), 0xB2223344u);
  EXPECT_EQ(LoadU16(bytes + 4), 0xA1B2);
}

TEST(LittleEndian, BoundedReadNeedsFourBytesAtTheOffset) {
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  uint32_t value = 99;
  EXPECT_TRUE(LoadU32(bytes, 6, 2, &value));
  EXPECT_EQ(value, 0x06050403u);
  value = 99;
  EXPECT_FALSE(LoadU32(bytes, 6, 3, &value));
  EXPECT_FALSE(LoadU32(bytes, 3, 0, &value));
  EXPECT_FALSE(LoadU32(bytes, 6, static_cast<size_t>(-1), &value));  // no wrap-around
  EXPECT_FALSE(LoadU32(nullptr, 6, 0, &value));
  EXPECT_EQ(value, 99u);
}

TEST(AddressBits, TheLowHalfOfTheAddress) {
  const uintptr_t address = static_cast<uintptr_t>(0x89ABCDEFu);
  EXPECT_EQ(AddressBits(reinterpret_cast<const void*>(address)), 0x89ABCDEFu);
  EXPECT_EQ(AddressBits(nullptr), 0u);
}

}  // namespace

}  // namespace orv
