/*
 * Tests how frames are cut, how the header is laid out in bytes and how block ids are formed. A
 * recording sender stores each datagram in place of sending it, and the tests decode the headers
 * and compare the data with the frame. The id tests call the composing function with fixed values,
 * and the counter and make_block_id as they stand, so they cannot assume where the counter starts.
 */
#include "transport/socket/socket_sender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "transport/socket/block_id.h"
#include "transport/socket/subblock_header.h"

namespace orv {

namespace {

struct Datagram {
  std::vector<uint8_t> bytes;
  uint32_t port;
};

// Keeps every datagram instead of sending it.
class RecordingSender : public socket_sender_t {
 public:
  bool send_datagram(const void* data, uint32_t length, uint32_t port) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Copied because the sender builds every piece of a frame in the same buffer.
    sent.push_back({std::vector<uint8_t>(p, p + length), port});
    return false;  // a refusal must not change the frame's result
  }
  std::vector<Datagram> sent;
};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // i * 7 alone repeats every 256 bytes; the i / 251 term shifts later runs, so data taken from
  // the wrong offset is noticed.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return v;
}

subblock_header_t HeaderOf(const Datagram& d) {
  subblock_header_t h{};
  // A failed read marks the test as failed but does not stop it; the caller then gets the header
  // as initialised.
  EXPECT_TRUE(read_subblock_header(d.bytes.data(), d.bytes.size(), &h));
  return h;
}

TEST(SocketSender, CutsFramesIntoPiecesOfAtMost1200Bytes) {
  struct Case {
    uint32_t length;
    std::vector<uint32_t> datagram_sizes;
  };
  // Sizes include the 32-byte header. 14013 bytes are 11 pieces of 1200 and one of 813, which
  // makes 845.
  const Case cases[] = {
      {1, {33}},
      {1200, {1232}},
      {1201, {1232, 33}},
      {2400, {1232, 1232}},
      {14013, {1232, 1232, 1232, 1232, 1232, 1232, 1232, 1232, 1232, 1232, 1232, 845}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    RecordingSender sender;
    const std::vector<uint8_t> frame = Pattern(c.length);
    EXPECT_TRUE(sender.SendDataByPort(frame.data(), c.length, 4321));
    // Must stop the test on a mismatch, since the lines below index both lists.
    ASSERT_EQ(sender.sent.size(), c.datagram_sizes.size());
    const subblock_header_t first = HeaderOf(sender.sent[0]);
    for (size_t i = 0; i < sender.sent.size(); ++i) {
      const Datagram& d = sender.sent[i];
      EXPECT_EQ(d.bytes.size(), c.datagram_sizes[i]);
      EXPECT_EQ(d.port, 4321u);
      const subblock_header_t h = HeaderOf(d);
      EXPECT_EQ(h.block_id, first.block_id);
      EXPECT_EQ(h.block_length, c.length);
      EXPECT_EQ(h.buffer_length, c.length);
      EXPECT_EQ(h.subblock_count, c.datagram_sizes.size());
      EXPECT_EQ(h.subblock_index, i);
      EXPECT_EQ(h.subblock_offset, 1200u * i);
      EXPECT_EQ(h.subblock_length, d.bytes.size() - 32);
      EXPECT_EQ(0, std::memcmp(d.bytes.data() + 32, frame.data() + h.subblock_offset,
                               h.subblock_length));
    }
  }
}

TEST(SocketSender, HeaderIsLittleEndianAtFixedOffsets) {
  RecordingSender sender;
  const std::vector<uint8_t> frame = Pattern(1201);
  sender.SendDataByPortSync(frame.data(), 1201, 1);
  ASSERT_EQ(sender.sent.size(), 2u);
  // The second piece is examined because its index and offset are not zero, so their byte order
  // and place can be seen.
  const std::vector<uint8_t>& b = sender.sent[1].bytes;
  const uint8_t expected_tail[24] = {
      0xB1, 0x04, 0, 0,  // block_length 1201
      0xB1, 0x04, 0, 0,  // buffer_length 1201
      2,    0,    0, 0,  // subblock_count
      1,    0,    0, 0,  // subblock_index
      0xB0, 0x04, 0, 0,  // subblock_offset 1200
      1,    0,    0, 0,  // subblock_length
  };
  // Skips the 8-byte id, which is not known in advance; it is checked separately below.
  EXPECT_EQ(0, std::memcmp(b.data() + 8, expected_tail, sizeof expected_tail));
  const subblock_header_t h = HeaderOf(sender.sent[1]);
  uint64_t id = 0;
  // Starts at the highest byte and shifts, so b[0] ends up lowest, as in little-endian order.
  for (int i = 7; i >= 0; --i) id = id << 8 | b[i];
  EXPECT_EQ(id, h.block_id);
}

TEST(SocketSender, EmptyFrameSendsNothingAndSucceeds) {
  RecordingSender sender;
  const uint8_t byte = 1;
  EXPECT_TRUE(sender.SendDataByPort(&byte, 0, 5));
  // A null frame is treated as length 0, whatever length is stated.
  EXPECT_TRUE(sender.SendDataByPort(nullptr, 10, 5));
  EXPECT_TRUE(sender.sent.empty());
}

TEST(SocketSender, ConsecutiveFramesOfOneThreadGetDifferentIds) {
  RecordingSender sender;
  const uint8_t byte = 1;
  sender.SendDataByPort(&byte, 1, 5);
  sender.SendDataByPort(&byte, 1, 5);
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_NE(HeaderOf(sender.sent[0]).block_id, HeaderOf(sender.sent[1]).block_id);
}

TEST(BlockId, ComposesDecimalDigitGroups) {
  struct Case {
    uint32_t ms, thread, counter;
    uint64_t id;
  };
  // The id is ms modulo 10^8, then four digits of thread, then six of counter. So 123456789, 98765
  // and 42 give 23456789, 8765 and 000042, written one after the other.
  const Case cases[] = {
      {0, 0, 0, 0ull},
      {1, 2, 3, 10002000003ull},
      {123456789, 98765, 42, 234567898765000042ull},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 999999, 949672957295999999ull},
      {99999999, 9999, 999999, 999999999999999999ull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compose_block_id(c.ms, c.thread, c.counter), c.id)
        << c.ms << "," << c.thread << "," << c.counter;
  }
}

TEST(BlockId, CounterRunsFrom0To999999AndWraps) {
  // Earlier tests may have moved the counter, so the test starts from whatever value it finds.
  uint32_t value = next_block_counter();
  const uint32_t start = value;
  uint32_t steps = 0;
  while (value != 999999) {
    const uint32_t next = next_block_counter();
    ASSERT_EQ(next, value + 1);
    value = next;
    ++steps;
  }
  // The value after 999999 is 0, not 1000000, which would need a seventh digit.
  EXPECT_EQ(next_block_counter(), 0u);
  ++steps;
  // After 1000000 identifiers the sequence is back where it started.
  while (steps + 1 < kBlockCounterLimit) {
    next_block_counter();
    ++steps;
  }
  // The loop stops one call short of a full round, and this call completes it.
  EXPECT_EQ(next_block_counter(), start);
}

TEST(BlockId, MakeBlockIdCarriesTheCounterInItsLastSixDigits) {
  const uint64_t a = make_block_id();
  const uint64_t b = make_block_id();
  // The outer modulo covers the wrap, where a ends in 999999 and b in 000000.
  EXPECT_EQ((a % 1000000 + 1) % 1000000, b % 1000000);
  // At most 18 decimal digits, which also fits a signed 64-bit integer.
  EXPECT_LT(a, 1000000000000000000ull);
}

}  // namespace

}  // namespace orv
