/*
 * Tests reassembly by feeding datagrams to a receiver that records each finished block. Most tests
 * build their datagrams by hand from a header and fill bytes, then check the return value, the
 * recorded blocks, the number of partial blocks and the captured log lines. One test instead runs
 * the real sender through a loopback, so that cutting and reassembly are checked against each
 * other. Where log lines matter, the capture is created before the receiver is used.
 */
#include "transport/socket/socket_receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/trace_capture.h"
#include "transport/socket/socket_sender.h"

namespace orv {

namespace {

struct Block {
  uint32_t port;
  std::vector<uint8_t> bytes;
  uint32_t block_length;
};

class RecordingReceiver : public socket_receiver_t {
 public:
  // Blocks a test leaves partial go through clear as well.
  ~RecordingReceiver() { clear(); }
  std::vector<Block> blocks;

 protected:
  bool on_block_received(uint32_t port, const uint8_t* buffer,
                         uint32_t buffer_length, uint32_t block_length) override {
    // The bytes are copied because the receiver frees its buffer after this call.
    blocks.push_back({port, std::vector<uint8_t>(buffer, buffer + buffer_length),
                      block_length});
    return true;
  }
};

// Hands every datagram straight to a receiver.
class LoopbackSender : public socket_sender_t {
 public:
  // The receiver is borrowed and must outlive the sender, so the test declares it first.
  explicit LoopbackSender(RecordingReceiver* r) : receiver_(r) {}
  bool send_datagram(const void* data, uint32_t length, uint32_t port) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    datagrams.emplace_back(p, p + length);
    // Delivery is synchronous: when SendDataByPort returns, every piece has been through the
    // receiver.
    return receiver_->receive(port, p, length);
  }
  std::vector<std::vector<uint8_t>> datagrams;

 private:
  RecordingReceiver* receiver_;
};

// Uses one length for both block_length and buffer_length; cases that need them to differ fill the
// struct directly.
subblock_header_t Header(uint64_t id, uint32_t length, uint32_t count,
                         uint32_t index, uint32_t offset, uint32_t piece) {
  return {id, length, length, count, index, offset, piece};
}

// Appends one piece (header and `piece` data bytes of value `fill`).
void AddPiece(std::vector<uint8_t>* datagram, const subblock_header_t& h,
              uint8_t fill) {
  // Kept as an offset, not a pointer, because resize may move the vector's storage.
  const size_t at = datagram->size();
  datagram->resize(at + kSubblockHeaderSize);
  write_subblock_header(h, datagram->data() + at, kSubblockHeaderSize);
  // The data matches the header's length here. Datagrams that contradict their header are put
  // together by hand in the tests.
  datagram->insert(datagram->end(), h.subblock_length, fill);
}

std::vector<uint8_t> Piece(const subblock_header_t& h, uint8_t fill) {
  std::vector<uint8_t> d;
  AddPiece(&d, h, fill);
  return d;
}

bool Receive(RecordingReceiver* r, const std::vector<uint8_t>& d, uint32_t port = 7) {
  return r->receive(port, d.data(), static_cast<uint32_t>(d.size()));
}

TEST(SocketReceiver, FramesCutBySenderArriveWhole) {
  // The lengths sit on the edges of the 1200-byte cut: one byte, one full piece, one byte over,
  // two full pieces, 11 full pieces plus 813 bytes, and the receiver's maximum, which takes 13
  // pieces.
  for (uint32_t length : {1u, 1200u, 1201u, 2400u, 14013u, 15000u}) {
    SCOPED_TRACE(length);
    RecordingReceiver receiver;
    LoopbackSender sender(&receiver);
    std::vector<uint8_t> frame(length);
    // Mixing in the high byte makes each run of 256 bytes differ from the one before, so a piece
    // copied to the wrong offset shows up in the comparison.
    for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(i ^ (i >> 8));
    sender.SendDataByPort(frame.data(), length, 9000);
    ASSERT_EQ(receiver.blocks.size(), 1u);
    EXPECT_EQ(receiver.blocks[0].port, 9000u);
    EXPECT_EQ(receiver.blocks[0].block_length, length);
    EXPECT_EQ(receiver.blocks[0].bytes, frame);
    EXPECT_EQ(receiver.block_count(), 0u);
  }
}

TEST(SocketReceiver, PiecesInReverseOrderCompleteOnce) {
  RecordingReceiver receiver;
  // The last piece opens the block. Its header states the full 1500 bytes, so the buffer has room
  // for the piece that follows.
  EXPECT_TRUE(Receive(&receiver, Piece(Header(5, 1500, 2, 1, 1200, 300), 0xBB)));
  EXPECT_TRUE(receiver.blocks.empty());
  EXPECT_TRUE(Receive(&receiver, Piece(Header(5, 1500, 2, 0, 0, 1200), 0xAA)));
  ASSERT_EQ(receiver.blocks.size(), 1u);
  std::vector<uint8_t> expected(1200, 0xAA);
  expected.insert(expected.end(), 300, 0xBB);
  EXPECT_EQ(receiver.blocks[0].bytes, expected);
  EXPECT_EQ(receiver.block_count(), 0u);
}

TEST(SocketReceiver, TwoPiecesInOneDatagramAreBothAccepted) {
  RecordingReceiver receiver;
  std::vector<uint8_t> d;
  AddPiece(&d, Header(6, 10, 2, 0, 0, 4), 1);
  // The second header starts at byte 36, right after the first header and its 4 data bytes.
  AddPiece(&d, Header(6, 10, 2, 1, 4, 6), 2);
  EXPECT_TRUE(Receive(&receiver, d));
  ASSERT_EQ(receiver.blocks.size(), 1u);
  EXPECT_EQ(receiver.blocks[0].bytes,
            (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
}

TEST(SocketReceiver, ShortDatagramsAreRefused) {
  TraceCapture cap(kTraceTrace);
  RecordingReceiver receiver;
  // 20 bytes cannot hold a 32-byte header, so the walk stops at position 0.
  EXPECT_FALSE(Receive(&receiver, std::vector<uint8_t>(20, 0)));
  EXPECT_TRUE(cap.Has("[!PSR-R!] recv data is too short,(0,20)\n"));
  EXPECT_EQ(receiver.block_count(), 0u);

  // A valid piece followed by a stub: the piece stays recorded.
  std::vector<uint8_t> d = Piece(Header(8, 10, 2, 0, 0, 5), 3);
  // The piece ends at 32 + 5 = 37, and 31 more bytes make 68: one byte too few for another header.
  d.resize(d.size() + 31);
  EXPECT_FALSE(Receive(&receiver, d));
  EXPECT_TRUE(cap.Has("[!PSR-R!] recv data is too short,(37,68)\n"));
  EXPECT_EQ(receiver.block_count(), 1u);
  EXPECT_TRUE(receiver.blocks.empty());
}

TEST(SocketReceiver, BadHeadersAreRefusedWithTheirFields) {
  struct Case {
    const char* what;
    subblock_header_t header;
    // Kept apart from the header's own piece length so that the two can disagree.
    uint32_t data_bytes;  // bytes actually following the header
    const char* line;
  };
  // The last pair of each line is the position after the 32-byte header and the datagram's length.
  // The case with a piece longer than its datagram passes _check_header, as 0 + 10 fits the
  // buffer, and is refused only because 41 - 32 leaves 9 bytes. The case with the long id shows
  // that the id is logged in all its 64 bits.
  const Case cases[] = {
      {"piece length 0", {9, 10, 10, 1, 0, 0, 0}, 4,
       "[!!PSR-R!!] recv data not correct,(9,10,10,1,0,0,0)/(32,36)\n"},
      {"piece count 0", {9, 10, 10, 0, 0, 0, 4}, 4,
       "[!!PSR-R!!] recv data not correct,(9,10,10,0,0,0,4)/(32,36)\n"},
      {"index equal to count", {9, 10, 10, 2, 2, 0, 4}, 4,
       "[!!PSR-R!!] recv data not correct,(9,10,10,2,2,0,4)/(32,36)\n"},
      {"piece beyond the buffer", {9, 10, 10, 2, 1, 8, 4}, 4,
       "[!!PSR-R!!] recv data not correct,(9,10,10,2,1,8,4)/(32,36)\n"},
      {"offset wrapping around", {9, 10, 10, 2, 1, 0xFFFFFFFEu, 4}, 4,
       "[!!PSR-R!!] recv data not correct,(9,10,10,2,1,-2,4)/(32,36)\n"},
      {"buffer length 0", {9, 10, 0, 1, 0, 0, 4}, 4,
       "[!!PSR-R!!] recv data not correct,(9,10,0,1,0,0,4)/(32,36)\n"},
      {"block length 0", {9, 0, 10, 1, 0, 0, 4}, 4,
       "[!!PSR-R!!] recv data not correct,(9,0,10,1,0,0,4)/(32,36)\n"},
      {"piece longer than the datagram", {9, 10, 10, 1, 0, 0, 10}, 9,
       "[!!PSR-R!!] recv data not correct,(9,10,10,1,0,0,10)/(32,41)\n"},
      {"block larger than a frame", {9, 15001, 15001, 13, 0, 0, 4}, 4,
       "[!!PSR-R!!] recv data not correct,(9,15001,15001,13,0,0,4)/(32,36)\n"},
      {"more pieces than bytes", {9, 10, 10, 11, 0, 0, 1}, 1,
       "[!!PSR-R!!] recv data not correct,(9,10,10,11,0,0,1)/(32,33)\n"},
      {"id in full", {0x0DE0B6B3A763FFFFull, 10, 10, 1, 0, 0, 0}, 0,
       "[!!PSR-R!!] recv data not correct,(999999999999999999,10,10,1,0,0,0)/(32,32)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh capture and receiver for each case, so that a line or block from an earlier case
    // cannot satisfy this one.
    TraceCapture cap(kTraceTrace);
    RecordingReceiver receiver;
    std::vector<uint8_t> d(kSubblockHeaderSize);
    write_subblock_header(c.header, d.data(), d.size());
    d.resize(d.size() + c.data_bytes, 0x55);
    EXPECT_FALSE(Receive(&receiver, d));
    EXPECT_TRUE(cap.Has(c.line));
    // The header is refused before a record is opened, so nothing is held for it.
    EXPECT_EQ(receiver.block_count(), 0u);
    EXPECT_TRUE(receiver.blocks.empty());
  }
}

TEST(SocketReceiver, LargestBlockIsAccepted) {
  RecordingReceiver receiver;
  // Twelve full pieces end at 14400, and 14400 + 600 is exactly 15000: both the length limit and
  // the end of the buffer are inclusive. One piece of 13 leaves the block partial.
  EXPECT_TRUE(Receive(&receiver, Piece(Header(4, 15000, 13, 12, 14400, 600), 9)));
  EXPECT_EQ(receiver.block_count(), 1u);
}

TEST(SocketReceiver, DuplicatePieceIsRefusedAndBlockStillCompletes) {
  TraceCapture cap(kTraceTrace);
  RecordingReceiver receiver;
  const std::vector<uint8_t> first = Piece(Header(11, 8, 2, 0, 0, 4), 1);
  EXPECT_TRUE(Receive(&receiver, first));
  // The copy carries another fill value, so overwriting the first piece would show in the final
  // bytes.
  EXPECT_FALSE(Receive(&receiver, Piece(Header(11, 8, 2, 0, 0, 4), 2)));
  // The numbers are the pieces expected, the pieces received and the flag already set for index 0.
  EXPECT_TRUE(cap.Has("[!PSR-USB!] 2,1,1\n"));
  EXPECT_TRUE(Receive(&receiver, Piece(Header(11, 8, 2, 1, 4, 4), 3)));
  ASSERT_EQ(receiver.blocks.size(), 1u);
  EXPECT_EQ(receiver.blocks[0].bytes, (std::vector<uint8_t>{1, 1, 1, 1, 3, 3, 3, 3}));
}

TEST(SocketReceiver, PieceDisagreeingWithItsBlockIsRefused) {
  struct Case {
    subblock_header_t second;
    const char* line;
  };
  // Each second piece passes the header check by itself and fails only against the record opened
  // with lengths 8 and 8 and a count of 2. In the last case index 3 is valid for the stated count
  // of 4 but lies beyond the two flags held.
  const Case cases[] = {
      {{12, 9, 8, 2, 1, 4, 4},
       "[!PSR-USB!] recv data not correct,recv (9,8)/info (8,8)\n"},
      {{12, 8, 9, 2, 1, 4, 4},
       "[!PSR-USB!] recv data not correct,recv (8,9)/info (8,8)\n"},
      // A later piece that states a larger count has no flag to set.
      {{12, 8, 8, 4, 3, 4, 4}, "[!PSR-USB!] 2,1,-1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TraceCapture cap(kTraceTrace);
    RecordingReceiver receiver;
    EXPECT_TRUE(Receive(&receiver, Piece(Header(12, 8, 2, 0, 0, 4), 1)));
    EXPECT_FALSE(Receive(&receiver, Piece(c.second, 2)));
    EXPECT_TRUE(cap.Has(c.line));
    EXPECT_EQ(receiver.block_count(), 1u);
    // The proper second piece still completes the block, so the refusal changed neither its flags
    // nor its bytes.
    EXPECT_TRUE(Receive(&receiver, Piece(Header(12, 8, 2, 1, 4, 4), 3)));
    ASSERT_EQ(receiver.blocks.size(), 1u);
    EXPECT_EQ(receiver.blocks[0].bytes, (std::vector<uint8_t>{1, 1, 1, 1, 3, 3, 3, 3}));
  }
}

TEST(SocketReceiver, PieceAfterCompletionStartsTheBlockAnew) {
  RecordingReceiver receiver;
  const std::vector<uint8_t> single = Piece(Header(13, 3, 1, 0, 0, 3), 4);
  EXPECT_TRUE(Receive(&receiver, single));
  // Completion erased id 13, so the same datagram makes a whole block again and is delivered
  // twice.
  EXPECT_TRUE(Receive(&receiver, single));
  EXPECT_EQ(receiver.blocks.size(), 2u);
  EXPECT_TRUE(Receive(&receiver, Piece(Header(14, 8, 2, 0, 0, 4), 1)));
  EXPECT_TRUE(Receive(&receiver, Piece(Header(14, 8, 2, 1, 4, 4), 1)));
  // Block 14 is already complete; this repeated piece opens it again with one of two pieces, which
  // is the partial block counted below.
  EXPECT_TRUE(Receive(&receiver, Piece(Header(14, 8, 2, 1, 4, 4), 1)));
  EXPECT_EQ(receiver.blocks.size(), 3u);
  EXPECT_EQ(receiver.block_count(), 1u);
}

TEST(SocketReceiver, ClearDropsIncompleteBlocks) {
  TraceCapture cap(kTraceTrace);
  RecordingReceiver receiver;
  // With nothing held, clear succeeds and logs no line.
  EXPECT_TRUE(receiver.clear());
  EXPECT_FALSE(cap.Has("[!PSR-C!] (0,0,0)\n"));
  EXPECT_TRUE(Receive(&receiver, Piece(Header(15, 8, 2, 0, 0, 4), 1)));
  EXPECT_FALSE(receiver.clear());
  // One partial block has one entry in each of the three tables.
  EXPECT_TRUE(cap.Has("[!PSR-C!] (1,1,1)\n"));
  EXPECT_EQ(receiver.block_count(), 0u);
  // The dropped block's last piece now starts a new block instead.
  EXPECT_TRUE(Receive(&receiver, Piece(Header(15, 8, 2, 1, 4, 4), 1)));
  EXPECT_TRUE(receiver.blocks.empty());
}

TEST(SocketReceiver, PartialBlocksAreCappedOldestFirst) {
  TraceCapture cap(kTraceTrace);
  RecordingReceiver receiver;
  // Fills the cap with ids 100 to 163, each holding one of its two pieces.
  for (uint64_t id = 100; id < 100 + socket_receiver_t::kMaxPartialBlocks; ++id) {
    ASSERT_TRUE(Receive(&receiver, Piece(Header(id, 8, 2, 0, 0, 4), 1)));
  }
  EXPECT_EQ(receiver.block_count(), 64u);
  // Block 101 completes, so 100 stays the oldest.
  EXPECT_TRUE(Receive(&receiver, Piece(Header(101, 8, 2, 1, 4, 4), 1)));
  // Completing 101 left 63 blocks, so 500 fits without a drop, 501 pushes out 100 and 502 pushes
  // out 102.
  for (uint64_t id = 500; id < 503; ++id) {
    EXPECT_TRUE(Receive(&receiver, Piece(Header(id, 8, 2, 0, 0, 4), 1)));
  }
  EXPECT_TRUE(cap.Has("[!PSR-UB!] too many blocks,drop 100,(1,2)\n"));
  // A completed block must also have left the arrival queue, or 101 would be picked here.
  EXPECT_FALSE(cap.Has("[!PSR-UB!] too many blocks,drop 101,(1,2)\n"));
  EXPECT_TRUE(cap.Has("[!PSR-UB!] too many blocks,drop 102,(1,2)\n"));
  EXPECT_EQ(receiver.block_count(), 64u);
  // A surviving block still completes; the dropped one starts anew.
  EXPECT_TRUE(Receive(&receiver, Piece(Header(163, 8, 2, 1, 4, 4), 1)));
  EXPECT_TRUE(Receive(&receiver, Piece(Header(100, 8, 2, 1, 4, 4), 1)));
  // The two are 101 and 163; block 100 has lost its first piece and waits again with one of two.
  EXPECT_EQ(receiver.blocks.size(), 2u);
}

}  // namespace

}  // namespace orv
