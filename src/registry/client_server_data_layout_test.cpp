/*
 * Pins the segment's byte layout, which header words decide acceptance, and what happens when a
 * view is too short. Views of chosen sizes are laid over ordinary vectors, so no shared memory is
 * needed.
 */
#include "registry/client_server_data_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {

namespace {

using namespace client_server_data;

TEST(ClientServerDataLayout, FreshSegmentHasHeaderAndNoPort) {
  // The nonzero filler shows that the zeros found later were written by InitSegment.
  std::vector<uint8_t> segment(kSegmentSize, 0xEE);
  InitSegment(SegmentWriter(segment.data(), segment.size()));
  // Words are stored low byte first: the magic 0x50504353 gives 53 43 50 50, the version 0x20001
  // gives 01 00 02 00, and the size 4096 at offset 12 gives 00 10 00 00.
  const uint8_t header[20] = {0x53, 0x43, 0x50, 0x50, 0x01, 0x00, 0x02, 0x00, 0, 0,
                              0,    0,    0x00, 0x10, 0,    0,    0,    0,    0, 0};
  EXPECT_EQ(std::vector<uint8_t>(segment.begin(), segment.begin() + 20),
            std::vector<uint8_t>(header, header + 20));
  for (size_t i = 20; i < segment.size(); ++i) ASSERT_EQ(segment[i], 0) << i;
  const SegmentReader reader(segment.data(), segment.size());
  EXPECT_TRUE(CheckHeader(reader));
  EXPECT_EQ(ReadPort(reader), 0u);
  // The two bytes of 0xC350 differ, so the checks below also fix their order: 0x50 at 16, 0xC3 at
  // 17.
  EXPECT_TRUE(WritePort(SegmentWriter(segment.data(), segment.size()), 0xC350));
  EXPECT_EQ(segment[16], 0x50);
  EXPECT_EQ(segment[17], 0xC3);
  EXPECT_EQ(ReadPort(reader), 0xC350u);
}

TEST(ClientServerDataLayout, ForeignHeadersAreRefused) {
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
    bool accepted;
  };
  const Case cases[] = {
      {"wrong magic", 0, 0x50504E44, false},
      {"wrong version", 4, 0x20002, false},
      {"size word other than 4096", 12, 4097, false},
      {"size word 0", 12, 0, false},
      // The word at 16 is the port, not a size: anything goes there.
      {"port", 16, 4096, true},
      {"word 8", 8, 7, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> segment(kSegmentSize);
    InitSegment(SegmentWriter(segment.data(), segment.size()));
    // One word of a valid header is overwritten per case, so the verdict depends on that word
    // alone.
    SegmentWriter(segment.data(), segment.size()).SetU32(c.offset, c.value);
    EXPECT_EQ(CheckHeader(SegmentReader(segment.data(), segment.size())), c.accepted)
        << c.what;
  }
}

TEST(ClientServerDataLayout, ShortViewsAreNeverReadBeyond) {
  std::vector<uint8_t> segment(kSegmentSize);
  InitSegment(SegmentWriter(segment.data(), segment.size()));
  WritePort(SegmentWriter(segment.data(), segment.size()), 777);
  // The port fills bytes 16 to 19, so a view needs 20 bytes to yield it; 19 reads as no port.
  EXPECT_EQ(ReadPort(SegmentReader(segment.data(), 19)), 0u);
  EXPECT_EQ(ReadPort(SegmentReader(segment.data(), 20)), 777u);
  // The size word ends at byte 15, so a 15-byte view cuts it and the header is refused.
  EXPECT_FALSE(CheckHeader(SegmentReader(segment.data(), 15)));
  EXPECT_FALSE(WritePort(SegmentWriter(segment.data(), 19), 1));
  EXPECT_EQ(ReadPort(SegmentReader(nullptr, 4096)), 0u);
  // Twelve bytes hold the words at 0, 4 and 8 but not the size word at 12. Byte 11 turning from
  // 0xAA to 0 shows the fill reached the end of the view.
  std::vector<uint8_t> small(12, 0xAA);
  InitSegment(SegmentWriter(small.data(), small.size()));  // writes what fits only
  EXPECT_EQ(small[0], 0x53);
  EXPECT_EQ(small[11], 0);
}

}  // namespace

}  // namespace orv
