/*
 * Tests the scrambler against its documented block layout and as a round trip. The encryption
 * tests undo the XOR by hand with a key spelled out here, so an error made alike in both
 * directions would still show. The decryption tests restore scrambled patterns and judge lead-ins
 * built byte by byte. Tests that examine real blocks seed rand first, so a failure can be repeated
 * on the same C runtime.
 */
#include "channel/scrambler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "channel/channel_key.h"

namespace orv {

namespace {

// The key every peer carries, written out here so that a change shows.
const uint8_t kExpectedKey[] = "ORV-CHANNEL-K1";

std::vector<uint8_t> Pattern(uint32_t n) {
  std::vector<uint8_t> bytes(n);
  for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// Scrambles `plain` with ChannelKey and returns the block.
std::vector<uint8_t> Scramble(const std::vector<uint8_t>& plain) {
  // Room for the longest lead-in, 15 bytes, whatever is drawn. With less, the call could turn into
  // a size query and leave the block unwritten.
  std::vector<uint8_t> block(plain.size() + 16);
  uint32_t size = static_cast<uint32_t>(block.size());
  EXPECT_TRUE(EncryptBuffer(plain.data(), static_cast<uint32_t>(plain.size()),
                            block.data(), &size));
  block.resize(size);
  return block;
}

TEST(ChannelKeyTest, IsTheAgreedText) {
  // The array also holds the literal's closing zero, so the comparison stops at 14 bytes.
  ASSERT_EQ(kChannelKeyLength, 14u);
  EXPECT_EQ(std::memcmp(ChannelKey, kExpectedKey, 14), 0);
}

TEST(EncryptBufferTest, LeadInLengthFollowsPlainLength) {
  struct Case {
    uint32_t n;
    uint32_t min_lead;
    uint32_t max_lead;
  };
  // The lengths sit on both sides of the limits at 16 and 64, where the lead-in range changes.
  const Case cases[] = {{1, 3, 5}, {15, 3, 5}, {16, 6, 9},
                        {63, 6, 9}, {64, 8, 15}, {1000, 8, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const std::vector<uint8_t> plain = Pattern(c.n);
    std::set<uint32_t> seen;
    std::srand(12345);
    // A range holds at most eight lengths, so 400 draws leave ample chance for each to turn up.
    for (int round = 0; round < 400; ++round) {
      const std::vector<uint8_t> block = Scramble(plain);
      const uint32_t lead = block[0] ^ kExpectedKey[0];
      ASSERT_GE(lead, c.min_lead);
      ASSERT_LE(lead, c.max_lead);
      ASSERT_EQ(block.size(), lead + c.n);
      // Check byte, then the payload with the key index running on.
      EXPECT_EQ(block[lead - 1] ^ kExpectedKey[(lead - 1) % 14], lead >> 1);
      for (uint32_t i = 0; i < c.n; ++i) {
        // The key index counts from the start of the block: with a lead-in of 8, payload byte 6 is
        // back at key index 0.
        ASSERT_EQ(block[lead + i] ^ kExpectedKey[(lead + i) % 14], plain[i]) << i;
      }
      seen.insert(lead);
    }
    // Every length of the range is drawn.
    EXPECT_EQ(seen.size(), c.max_lead - c.min_lead + 1);
  }
}

TEST(EncryptBufferTest, SizeQueryAnswersPlainLengthPlus16) {
  const std::vector<uint8_t> plain = Pattern(100);
  uint8_t small[20];
  struct Case {
    uint32_t n;
    uint8_t* out;
    uint32_t capacity;
  };
  // A null output makes the call a query even with a capacity of 999. For 10 plain bytes the
  // shortest lead-in needs 13, so a capacity of 12 fails on every draw and the answer is 26.
  const Case cases[] = {
      {1, nullptr, 0},  {15, nullptr, 999}, {16, nullptr, 0},
      {64, nullptr, 0}, {100, small, 20},  // capacity below any L + n
      {10, small, 12},                     // below the smallest L + n (13)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Each round draws a new lead-in, which must not change the answer.
    for (int round = 0; round < 50; ++round) {
      uint32_t size = c.capacity;
      ASSERT_TRUE(EncryptBuffer(plain.data(), c.n, c.out, &size));
      EXPECT_EQ(size, c.n + 16);
    }
  }
}

TEST(EncryptBufferTest, RefusesMissingInputOrKeyAndLeavesEmptyInputAlone) {
  const uint8_t plain[4] = {1, 2, 3, 4};
  uint8_t out[32];
  uint32_t size = 32;
  EXPECT_FALSE(EncryptBuffer(nullptr, 4, ChannelKey, 14, out, &size));
  EXPECT_FALSE(EncryptBuffer(plain, 4, nullptr, 14, out, &size));
  EXPECT_FALSE(EncryptBuffer(plain, 4, ChannelKey, 0, out, &size));
  EXPECT_TRUE(EncryptBuffer(plain, 0, ChannelKey, 14, out, &size));
  // The size was set once, so this shows that the three refusals left it alone too.
  EXPECT_EQ(size, 32u);
}

TEST(DecryptBufferTest, RestoresWhatEncryptBufferScrambled) {
  std::srand(99);
  for (uint32_t n : {1u, 2u, 13u, 15u, 16u, 63u, 64u, 65u, 1000u, 14013u}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> plain = Pattern(n);
    const std::vector<uint8_t> block = Scramble(plain);
    // A capacity of 0 asks for the size. Unlike encryption, decryption knows the exact answer, so
    // a buffer of n bytes is enough for the second call.
    uint32_t needed = 0;
    ASSERT_TRUE(DecryptBuffer(block.data(), static_cast<uint32_t>(block.size()),
                              nullptr, &needed));
    ASSERT_EQ(needed, n);
    std::vector<uint8_t> out(n);
    uint32_t size = n;
    ASSERT_TRUE(DecryptBuffer(block.data(), static_cast<uint32_t>(block.size()),
                              out.data(), &size));
    EXPECT_EQ(size, n);
    EXPECT_EQ(out, plain);
  }
}

TEST(DecryptBufferTest, JudgesTheLeadIn) {
  // Blocks given in plain form (before the key): {lead-in..., payload...}.
  struct Case {
    const char* what;
    std::vector<uint8_t> plain_block;
    bool ok;
    uint32_t answered;  // output length after a size query from 0
  };
  // In the block that is all lead-in, the last byte is 2, half of 4, so it passes with an empty
  // payload. A lead-in of 1 has its length byte as check byte, and 1 never equals 1 >> 1. A single
  // byte returns before its lead-in is judged.
  const Case cases[] = {
      {"lead 3, check 1", {3, 0xAA, 1, 'x', 'y'}, true, 2},
      {"lead 0", {0, 0xAA, 0, 'x'}, false, 0},
      {"lead beyond block", {6, 0xAA, 3, 'x'}, false, 0},
      {"lead equal to block", {4, 0xAA, 0xBB, 2}, true, 0},
      {"wrong check byte", {3, 0xAA, 2, 'x'}, false, 0},
      {"lead 1 can never check", {1, 'x', 'y'}, false, 0},
      {"one byte", {3}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> block = c.plain_block;
    // Applies the key by block index, as encryption does, so the table can show readable bytes.
    for (size_t i = 0; i < block.size(); ++i) block[i] ^= kExpectedKey[i % 14];
    // Starting from 0, a refused block must leave 0, and a valid one with payload answers its
    // plain length.
    uint32_t size = 0;
    EXPECT_EQ(DecryptBuffer(block.data(), static_cast<uint32_t>(block.size()),
                            nullptr, &size),
              c.ok);
    EXPECT_EQ(size, c.answered);
  }
}

}  // namespace

}  // namespace orv
