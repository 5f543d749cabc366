#include "channel/ipc_receiver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/address_bits.h"
#include "base/little_endian.h"
#include "support/recording_receiver.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

constexpr uint32_t kPort = 0x00A1B2C3;
// Spelled out rather than taken from ChannelKey, so that a changed key fails these tests. The
// array also holds a terminator, which is why the index below wraps at 14 and not at its size.
const uint8_t kKey[] = "ORV-CHANNEL-K1";

std::vector<uint8_t> Word(uint32_t v) {
  std::vector<uint8_t> w(4);
  StoreU32(w.data(), v);
  return w;
}

// A frame from its two header words and a block given before the key.
std::vector<uint8_t> Frame(uint32_t plain, uint32_t scrambled,
                           std::vector<uint8_t> plain_block) {
  std::vector<uint8_t> frame = Word(plain);
  const std::vector<uint8_t> s = Word(scrambled);
  frame.insert(frame.end(), s.begin(), s.end());
  // Both header words are used as given, even when they contradict the block. The key index starts
  // at the block, not at the frame: a first byte of 3 becomes 3 ^ 0x4F = 0x4C.
  for (size_t i = 0; i < plain_block.size(); ++i) {
    frame.push_back(plain_block[i] ^ kKey[i % 14]);
  }
  return frame;
}

// A format may use fewer than three values; snprintf ignores the surplus arguments.
std::string Format(const char* format, unsigned a, unsigned b, unsigned c) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

class ReceiverTest : public ::testing::Test {
 protected:
  // Declared before the receiver, so the capture is in place while the receiver is built and
  // destroyed.
  TraceCapture cap_{kTraceTrace};
  RecordingReceiver receiver_{kPort};
};

// Frames written out byte by byte: a change of key or lead-in rule breaks them.
TEST_F(ReceiverTest, DecodesFramesWrittenByHand) {
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> payload;
  };
  // In the first frame, 0x4C 0x07 0x57 against "ORV" gives the lead-in 3, 0x55, 1, and the other
  // three bytes give 0x10 0x20 0x30; P = 6 adds three zeros. In the second, S = 23 is 7 lead-in
  // bytes plus 16 payload bytes, and P = 20 adds four zeros. Its eighth payload byte is block byte
  // 14, where the key starts again: 0x2A ^ 0x4F = 'e'.
  const Case cases[] = {
      {"lead-in {3,55,1}, three bytes, three zeros restored",
       {0x06, 0, 0, 0, 0x06, 0, 0, 0, 0x4C, 0x07, 0x57, 0x3D, 0x63, 0x78},
       {0x10, 0x20, 0x30, 0, 0, 0}},
      {"lead-in {7,11,22,33,44,55,3}, key index wraps in the payload",
       {0x14, 0, 0, 0, 0x17, 0, 0, 0, 0x48, 0x43, 0x74, 0x1E, 0x07, 0x1D,
        0x42, 0x3D, 0x3A, 0x24, 0x38, 0x48, 0x66, 0x42, 0x2A, 0x20, 0x20,
        0x44, 0x20, 0x2D, 0x6C, 0x21, 0x25},
       {'s', 't', 'a', 't', 'e', '-', 's', 'e', 'r', 'v', 'i', 'c', 'e', '-',
        'o', 'k', 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    receiver_.received.clear();
    EXPECT_EQ(receiver_.Deliver(c.frame), 0);
    ASSERT_EQ(receiver_.received.size(), 1u);
    EXPECT_EQ(receiver_.received[0].bytes, c.payload);
    EXPECT_EQ(receiver_.received[0].port, kPort);
  }
  // The values are the frame size, P and S; the port is 0x00A1B2C3 in decimal.
  EXPECT_TRUE(cap_.Has("[!IPCCR-OMRD!] (14,6,6),port = 10597059\n"));
}

TEST_F(ReceiverTest, LongPlainLengthGivesZeroFilledTail) {
  // 15000 is the largest plain length accepted. The block carries one byte after its three-byte
  // lead-in, so 14999 zeros must be restored.
  const std::vector<uint8_t> frame = Frame(15000, 4, {3, 0x99, 1, 0x42});
  receiver_.Deliver(frame);
  ASSERT_EQ(receiver_.received.size(), 1u);
  std::vector<uint8_t> expected(15000, 0);
  expected[0] = 0x42;
  EXPECT_EQ(receiver_.received[0].bytes, expected);
}

TEST_F(ReceiverTest, RefusesBadFramesWithTheirLine) {
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    std::string line;
  };
  // The "Invalid Data" cases hold a good block, so only the header can cause the refusal; they
  // show 12 because 8 + 4 bytes arrive. "Decrypt Failed" starts with the decoded length: 0 when
  // the block itself is refused, otherwise the length that exceeds P, as 6 - 3 = 3 against 2. In
  // the wrapping case S + 8 is compared in 64 bits, as 4294967300 and not 4.
  const Case cases[] = {
      {"scrambled length too large", Frame(4, 5, {3, 0, 1, 'a'}),
       "[!IPC-CRT-OMRD!] Invalid Data,12,4,5\n"},
      {"scrambled length too small", Frame(4, 3, {3, 0, 1, 'a'}),
       "[!IPC-CRT-OMRD!] Invalid Data,12,4,3\n"},
      {"scrambled length wraps with the header", Frame(4, 0xFFFFFFFC, {3, 0, 1, 'a'}),
       "[!IPC-CRT-OMRD!] Invalid Data,12,4,4294967292\n"},
      {"plain length above 15000", Frame(15001, 4, {3, 0, 1, 'a'}),
       "[!IPC-CRT-OMRD!] Invalid Data,12,15001,4\n"},
      {"plain length of 4 GB", Frame(0xFFFFFFFF, 4, {3, 0, 1, 'a'}),
       "[!IPC-CRT-OMRD!] Invalid Data,12,4294967295,4\n"},
      {"empty block", Frame(4, 0, {}),
       "[!IPC-CRT-OMRD!] Decrypt Failed,0,4,0\n"},
      {"one-byte block", Frame(4, 1, {3}),
       "[!IPC-CRT-OMRD!] Decrypt Failed,0,4,1\n"},
      {"lead-in length 0", Frame(4, 4, {0, 0, 0, 'a'}),
       "[!IPC-CRT-OMRD!] Decrypt Failed,0,4,4\n"},
      {"lead-in beyond the block", Frame(4, 4, {5, 0, 2, 'a'}),
       "[!IPC-CRT-OMRD!] Decrypt Failed,0,4,4\n"},
      {"lead-in is the whole block", Frame(4, 3, {3, 0, 1}),
       "[!IPC-CRT-OMRD!] Decrypt Failed,0,4,3\n"},
      {"wrong check byte", Frame(4, 4, {3, 0, 2, 'a'}),
       "[!IPC-CRT-OMRD!] Decrypt Failed,0,4,4\n"},
      {"decoded longer than the plain length", Frame(2, 6, {3, 0, 1, 'a', 'b', 'c'}),
       "[!IPC-CRT-OMRD!] Decrypt Failed,3,2,6\n"},
      {"plain length 0", Frame(0, 4, {3, 0, 1, 'a'}),
       "[!IPC-CRT-OMRD!] Decrypt Failed,1,0,4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cap_.Clear();
    // Accepted frames return 0 too, so the refusal shows only in the empty list and the log line.
    EXPECT_EQ(receiver_.Deliver(c.frame), 0);
    EXPECT_TRUE(receiver_.received.empty());
    EXPECT_TRUE(cap_.Has(c.line)) << c.line;
  }
}

TEST_F(ReceiverTest, RefusesFramesShorterThanTheHeader) {
  const uint8_t bytes[7] = {1, 0, 0, 0, 0, 0, 0};
  for (uint32_t n : {0u, 1u, 7u}) {
    SCOPED_TRACE(n);
    cap_.Clear();
    auto* event = new MessageReceiveData(kPort, bytes, n);
    // The line contains the address of the event's data, so it must be formatted before Dispatch
    // deletes the event.
    const std::string line = Format("[!IPC-CRT-OMRD!] Invalid Data Pointer,%08x,%u\n",
                                    AddressBits(event->Data()), n, 0);
    EXPECT_EQ(receiver_.Dispatch(event), 0);
    EXPECT_TRUE(cap_.Has(line)) << line;
  }
  EXPECT_TRUE(receiver_.received.empty());
}

TEST_F(ReceiverTest, FrameBeyond15000BytesIsCutAndRefused) {
  std::vector<uint8_t> plain_block(14993, 0x5A);
  plain_block[0] = 8;
  plain_block[7] = 4;
  const std::vector<uint8_t> frame = Frame(14993, 14993, plain_block);
  ASSERT_EQ(frame.size(), 15001u);
  receiver_.Deliver(frame);
  EXPECT_TRUE(receiver_.received.empty());
  EXPECT_TRUE(cap_.Has("[!IPC-CRT-OMRD!] Invalid Data,15000,14993,14993\n"));

  // A block that fits the 15000 bytes kept, with one byte after it: the
  // frame is not 8 + S bytes as it arrived, whatever was kept of it.
  std::vector<uint8_t> trailing = frame;
  StoreU32(trailing.data() + 4, 14992);
  cap_.Clear();
  receiver_.Deliver(trailing);
  EXPECT_TRUE(receiver_.received.empty());
  EXPECT_TRUE(cap_.Has("[!IPC-CRT-OMRD!] Invalid Data,15000,14993,14992\n"));

  // Without that byte it fits and passes.
  std::vector<uint8_t> fits(trailing.begin(), trailing.end() - 1);
  receiver_.Deliver(fits);
  ASSERT_EQ(receiver_.received.size(), 1u);
  EXPECT_EQ(receiver_.received[0].bytes.size(), 14993u);
}

// An event that reports its own deletion.
template <class Event>
class Tracked : public Event {
 public:
  template <class... Args>
  explicit Tracked(bool* deleted, Args... args) : Event(args...), deleted_(deleted) {}
  // The receiver deletes through a MessageBase pointer, so this runs only because that destructor
  // is virtual. The flag must outlive the event.
  ~Tracked() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

// Carries any id without being one of the kinds the receiver knows, so an id can be tested apart
// from the event's type.
class PlainEvent : public MessageBase {
 public:
  explicit PlainEvent(uint32_t id) : MessageBase(id) {}
};

TEST_F(ReceiverTest, DispatchesByIdAndDeletesEveryEvent) {
  const uint8_t request[3] = {9, 8, 7};
  bool deleted = false;

  EXPECT_EQ(receiver_.Dispatch(new Tracked<MessageTimer>(&deleted, 42u)), 0);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(receiver_.timers, std::vector<uint32_t>{42});

  deleted = false;
  receiver_.request_result = 7;
  // Only a request passes its callback's result back; 7 sets it apart from the 0 of other events.
  EXPECT_EQ(receiver_.Dispatch(new Tracked<MessageRequestData>(&deleted, request, 3u)), 7);
  EXPECT_TRUE(deleted);
  ASSERT_EQ(receiver_.requests.size(), 1u);
  EXPECT_EQ(receiver_.requests[0], std::vector<uint8_t>(request, request + 3));

  deleted = false;
  const std::vector<uint8_t> frame = Frame(1, 4, {3, 0, 1, 'z'});
  EXPECT_EQ(receiver_.Dispatch(new Tracked<MessageReceiveData>(
                &deleted, kPort, frame.data(), static_cast<uint32_t>(frame.size()))),
            0);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(receiver_.received.size(), 1u);

  // A null event is answered with 0 before its id is read.
  EXPECT_EQ(receiver_.Dispatch(nullptr), 0);
}

TEST_F(ReceiverTest, UnknownEventsAreLoggedAndDeleted) {
  for (uint32_t id : {0u, 101u, 300u, 1301u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    bool deleted = false;
    cap_.Clear();
    EXPECT_EQ(receiver_.Dispatch(new Tracked<PlainEvent>(&deleted, id)), 0);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(cap_.Has(Format("[!IPC-CRT-ORM!] Unknown ID = %u\n", id, 0, 0)));
  }
  // A known id on an event of another kind is not taken for that kind.
  bool deleted = false;
  // Id 100 selects the timer branch, but the dynamic_cast there yields null, so control falls
  // through to the unknown-id line instead of calling OnTimer.
  EXPECT_EQ(receiver_.Dispatch(new Tracked<PlainEvent>(&deleted, MessageTimer::kEventId)), 0);
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(cap_.Has("[!IPC-CRT-ORM!] Unknown ID = 100\n"));
  EXPECT_TRUE(receiver_.timers.empty());
  EXPECT_TRUE(receiver_.received.empty());
  EXPECT_TRUE(receiver_.requests.empty());
}

}  // namespace

}  // namespace orv
