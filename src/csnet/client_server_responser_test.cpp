// The listening side of the client node: events sent over real datagrams to
// its listen port, whole, cut short, of another kind or with a data length
// beyond the record.
#include "csnet/client_server_responser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/address_bits.h"
#include "base/little_endian.h"
#include "channel/data_transmition_event.h"
#include "channel/ipc_sender.h"
#include "support/recording_node.h"
#include "support/trace_capture.h"
#include "support/trace_line_matcher.h"
#include "support/winsock_for_tests.h"
#include "transport/socket/socket_client.h"

namespace orv {

namespace {

// Constructed before any test runs. These tests open sockets without a CClientProcNode, whose
// constructor would otherwise start Windows Sockets.
WinsockForTests g_winsock;

std::string Hex(const void* pointer) {
  char text[16];
  // Uses the same AddressBits and %08x as the trace lines, so the text can be compared with a
  // logged pointer directly.
  std::snprintf(text, sizeof text, "%08x", AddressBits(pointer));
  return text;
}

std::vector<uint8_t> Pattern(uint32_t length) {
  std::vector<uint8_t> bytes(length);
  // The values run 1, 8, 15 and so on and wrap at 256: index 36 gives 253, index 37 gives 4. As 7
  // is odd, they repeat only after 256 bytes, so data shifted by a few bytes does not compare
  // equal.
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

std::vector<uint8_t> EventOf(const std::vector<uint8_t>& message) {
  const DataTransmitionEvent event(message.data(), static_cast<uint32_t>(message.size()));
  return std::vector<uint8_t>(event.GetData(), event.GetData() + event.GetSize());
}

class ClientServerResponserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The node is set before Start, because the service thread may use it as soon as it runs.
    ASSERT_TRUE(responser_.Init(&node_));
    ASSERT_EQ(responser_.Start(&port_), 1);
    ASSERT_NE(port_, 0u);
    EXPECT_EQ(responser_.ListenPort(), port_);
    ASSERT_TRUE(sender_.Init());
  }

  void Send(const std::vector<uint8_t>& frame_payload) {
    // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its wait
    // for the message.
    ASSERT_TRUE(sender_.SendDataByPortSync(frame_payload.data(),
                                           static_cast<uint32_t>(frame_payload.size()), port_));
  }

  // Declared before responser_ and therefore destroyed after it: the responder's destructor ends
  // the service thread while the node still exists.
  RecordingNode node_;
  CClientServerResponser responser_;
  uint32_t port_ = 0;
  CIPCChannelSenderT<CSocketClient> sender_;
};

TEST_F(ClientServerResponserTest, AWholeEventHandsItsDataToTheNode) {
  // An ordinary request size, the smallest message and the largest one the event is built for
  // here.
  const uint32_t lengths[] = {376, 1, DataTransmitionEvent::kMaxDataLength};
  for (uint32_t length : lengths) Send(EventOf(Pattern(length)));
  const auto got = node_.WaitFor(3);
  ASSERT_EQ(got.size(), 3u);
  // Compared by position, so the frames are expected to arrive in the order they were sent.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(got[i], Pattern(lengths[i])) << lengths[i];
}

// Every refused frame is followed by a whole event: once that has arrived,
// the refused one has been handled and must not have reached the node.
TEST_F(ClientServerResponserTest, RefusedFramesReachNoNode) {
  std::vector<uint8_t> short_event = EventOf(Pattern(10));
  short_event.pop_back();  // 14012 bytes
  std::vector<uint8_t> other_kind = EventOf(Pattern(10));
  // Overwrites the record id at the start of the frame. The size stays right, so the id alone
  // causes the refusal.
  StoreU32(other_kind.data(), 1);
  std::vector<uint8_t> beyond_record = EventOf(Pattern(10));
  // 14001 + 1 = 14002: the frame keeps its full 14013 bytes and only the length field is one too
  // large.
  StoreU32(beyond_record.data() + DataTransmitionEvent::kDataLengthOffset,
                          DataTransmitionEvent::kDataCapacity + 1);
  const std::string node = Hex(&node_);
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    std::string before, after;  // the line around the received bytes' address
    std::string whole;          // or the whole line
  };
  // The first frame spells 0xF000 in little-endian order, the right id, but at four bytes it is
  // below the 8 needed to read one. It is therefore logged as invalid data and not as an unknown
  // id.
  const Case cases[] = {
      {"four bytes", {0x00, 0xf0, 0x00, 0x00}, "[!PP-CSR-ORD!] Invalid Data,", ",4\n", ""},
      {"14012 bytes", short_event, "[!PP-CSR-OUR!] Invalid Data," + node + ",", ",14012\n", ""},
      {"another kind", other_kind, "", "", "[!PP-CSR-ORD!] Unknown ID = 1\n"},
      {"data length 14002", beyond_record, "[!PP-CSR-OUR!] Invalid Data," + node + ",", ",14013\n",
       ""},
  };
  size_t delivered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TraceCapture cap(kTraceError);
    Send(c.frame);
    Send(EventOf(Pattern(5)));
    // The node keeps what it received, so each case waits for exactly one message more. A refused
    // frame that got through would either raise the count or stand last where Pattern(5) is
    // expected.
    const auto got = node_.WaitFor(++delivered);
    ASSERT_EQ(got.size(), delivered);
    EXPECT_EQ(got.back(), Pattern(5));
    // The address of the receive buffer is not known here, so such lines are matched by the text
    // on both sides of it. The unknown-id line holds no address and is compared whole.
    if (c.whole.empty()) {
      EXPECT_TRUE(HasWithAnyAddress(cap, c.before, c.after));
    } else {
      EXPECT_TRUE(cap.Has(c.whole));
    }
  }
}

TEST_F(ClientServerResponserTest, TheWholeDataAreaIsAccepted) {
  std::vector<uint8_t> event = EventOf(Pattern(DataTransmitionEvent::kMaxDataLength));
  // The length field is raised by hand to the full capacity. The marker in the record's last byte
  // must come out as the last data byte, which shows that the upper bound is inclusive.
  StoreU32(event.data() + DataTransmitionEvent::kDataLengthOffset,
                          DataTransmitionEvent::kDataCapacity);
  event.back() = 0x5a;
  Send(event);
  const auto got = node_.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), DataTransmitionEvent::kDataCapacity);
  EXPECT_EQ(got[0].back(), 0x5a);
}

TEST_F(ClientServerResponserTest, StopTwiceIsHarmless) {
  EXPECT_EQ(responser_.Stop(), 1);
  EXPECT_EQ(responser_.ListenPort(), 0u);
  // The capture begins after the first Stop, so it shows that the second one logs no warning or
  // error.
  TraceCapture cap(kTraceWarning);
  EXPECT_EQ(responser_.Stop(), 1);
  EXPECT_TRUE(cap.Messages().empty());
}

TEST(ClientServerResponser, WithoutANodeNothingIsDelivered) {
  CClientServerResponser responser;
  {
    TraceCapture cap(kTraceError);
    EXPECT_FALSE(responser.Init(nullptr));
    EXPECT_TRUE(cap.Has("[!PP-CSR-I!] Invaild Data,00000000\n"));
  }
  uint32_t port = 0;
  // Start does not check for a node. The missing node shows only when a record arrives and
  // _OnUserReceive refuses it.
  ASSERT_EQ(responser.Start(&port), 1);
  CIPCChannelSenderT<CSocketClient> sender;
  ASSERT_TRUE(sender.Init());
  TraceCapture cap(kTraceError);
  const std::vector<uint8_t> event = EventOf(Pattern(3));
  ASSERT_TRUE(sender.SendDataByPortSync(event.data(), static_cast<uint32_t>(event.size()), port));
  // With no node to wait on, the trace line is the only sign that the frame was handled. The loop
  // polls for it for up to 500 × 10 ms, about 5 seconds.
  for (int i = 0;
       i < 500 && !HasWithAnyAddress(cap, "[!PP-CSR-OUR!] Invalid Data,00000000,", ",14013\n");
       ++i) {
    Sleep(10);
  }
  EXPECT_TRUE(HasWithAnyAddress(cap, "[!PP-CSR-OUR!] Invalid Data,00000000,", ",14013\n"));
  EXPECT_EQ(responser.Stop(), 1);
}

TEST(WebReceiverDefaultImp, CallbacksOnlyLog) {
  CWebReceiverDefaultImp receiver;
  TraceCapture cap(kTraceError);
  EXPECT_EQ(receiver.OnTimer(7), 1);
  EXPECT_EQ(receiver.OnReciveData(nullptr, 0, 0), 1);
  EXPECT_EQ(receiver.OnRequest(nullptr, 0), 0);
  // The whole list is compared, so each callback must log exactly one line, in call order.
  EXPECT_EQ(cap.Messages(), (std::vector<std::string>{"[!IPC-WRDI-OT!] Not Impl,TimerId = 7.\n",
                                                      "[!IPC-WRDI-ORD!] Not Impl.\n",
                                                      "[!IPC-WRDI-OR!] Not Impl.\n"}));
}

}  // namespace

}  // namespace orv
