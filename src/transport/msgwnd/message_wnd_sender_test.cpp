// The sender against receivers in another process (msgwnd_peer_helper.exe).
#include "transport/msgwnd/message_wnd_sender.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/address_bits.h"
#include "base/little_endian.h"
#include "channel/message_receive_data.h"
#include "support/msgwnd_peer_helper_process.h"
#include "support/recording_wnd_receiver.h"
#include "support/trace_capture.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

std::string Fmt(const char* format, unsigned a = 0, unsigned b = 0, unsigned c = 0) {
  char text[256];
  snprintf(text, sizeof text, format, a, b, c);
  return text;
}

std::wstring Hex(uint32_t value) {
  wchar_t text[16];
  swprintf(text, 16, L"%08x", value);
  return text;
}


// What the raw peer reports for each frame it got.
struct Report {
  uint32_t port, length, sum;
};
Report ReportOf(const RawRecorder::Event& event) {
  Report report = {0, 0, 0};
  LoadU32(event.bytes.data(), event.bytes.size(), 0, &report.port);
  LoadU32(event.bytes.data(), event.bytes.size(), 4, &report.length);
  LoadU32(event.bytes.data(), event.bytes.size(), 8, &report.sum);
  return report;
}

// The test's own receiver (for the peer's reports) and a raw peer process.
class SenderTest : public ::testing::Test {
 protected:
  void StartPeer(DWORD delay_ms, bool listen) {
    ASSERT_TRUE(reports_.Start());
    ASSERT_TRUE(reports_.AddListenPort(reports_.Port()));
    peer_.reset(new MsgwndPeerHelperProcess({L"raw", Hex(reports_.Port()), std::to_wstring(delay_ms)}));
    ASSERT_TRUE(peer_->Running());
    peer_port_ = peer_->WaitPort();
    ASSERT_NE(peer_port_, 0u);
    if (listen) {
      ASSERT_EQ(peer_->Command("listen"), "ok");
    }
  }
  HWND PeerWindow() const { return WindowFromPort(peer_port_); }

  RawRecorder reports_;
  std::unique_ptr<MsgwndPeerHelperProcess> peer_;
  uint32_t peer_port_ = 0;
};

LRESULT RawSend(HWND window, const void* data, DWORD size) {
  COPYDATASTRUCT record = {0, size, const_cast<void*>(data)};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_BLOCK,
                           5000, &answer))
    return 12345;
  return static_cast<LRESULT>(answer);
}

TEST_F(SenderTest, FrameReachesReceiverInOtherProcess) {
  StartPeer(0, true);
  std::vector<uint8_t> frame(14999);
  uint32_t sum = 0;
  for (size_t i = 0; i < frame.size(); ++i) sum += frame[i] = static_cast<uint8_t>(i * 7 + 1);

  TraceCapture cap(kTraceDebug);
  EXPECT_TRUE(CMessageWndSender::SendDataByPortSync(frame.data(), 14999, peer_port_));
  EXPECT_TRUE(cap.Has(Fmt("[!IPC-MWS-SDBPS!] len = %u,dest = %08x\n", 14999, peer_port_)));
  EXPECT_TRUE(cap.Has(Fmt("len = %u,dest = %08x\n", 14999, peer_port_)));
  EXPECT_TRUE(CMessageWndSender::SendDataByPort(frame.data(), 10, peer_port_));
  EXPECT_TRUE(cap.Has(Fmt("[!IPC-MWS-SDBP!] len = %u,dest = %08x\n", 10, peer_port_)));

  std::vector<RawRecorder::Event> events = reports_.inbox.WaitFor(2);
  ASSERT_EQ(events.size(), 2u);
  Report first = ReportOf(events[0]);
  EXPECT_EQ(first.port, peer_port_);  // the port it arrived on: the peer's own
  EXPECT_EQ(first.length, 14999u);
  EXPECT_EQ(first.sum, sum);
  EXPECT_EQ(ReportOf(events[1]).length, 10u);
}

// 14999 bytes are taken; 15000 are refused with -1 by the other process's
// window, which the sender does not look at.
TEST_F(SenderTest, ReceiverTakesAtMost14999Bytes) {
  StartPeer(0, true);
  std::vector<uint8_t> frame(15000, 1);
  EXPECT_EQ(RawSend(PeerWindow(), frame.data(), 14999), 3);
  EXPECT_EQ(RawSend(PeerWindow(), frame.data(), 15000), -1);
  EXPECT_TRUE(CMessageWndSender::SendDataByPortSync(frame.data(), 15000, peer_port_));
  EXPECT_EQ(RawSend(PeerWindow(), frame.data(), 1), 3);
  std::vector<RawRecorder::Event> events = reports_.inbox.WaitFor(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(ReportOf(events[0]).length, 14999u);
  EXPECT_EQ(ReportOf(events[1]).length, 1u);
}

TEST_F(SenderTest, DataBeforeAddListenPortIsDroppedWithAnswer0) {
  StartPeer(0, false);
  const uint8_t early[4] = {9, 9, 9, 9};
  EXPECT_EQ(RawSend(PeerWindow(), early, 4), 0);
  EXPECT_TRUE(CMessageWndSender::SendDataByPortSync(early, 4, peer_port_));  // success all the same
  EXPECT_TRUE(CMessageWndSender::SendDataByPort(early, 4, peer_port_));
  ASSERT_EQ(peer_->Command("listen"), "ok");
  const uint8_t late[2] = {1, 1};
  EXPECT_EQ(RawSend(PeerWindow(), late, 2), 3);
  std::vector<RawRecorder::Event> events = reports_.inbox.WaitFor(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(ReportOf(events[0]).length, 2u);  // the early frames never arrived
  ASSERT_EQ(peer_->Command("unlisten"), "ok");
  EXPECT_EQ(RawSend(PeerWindow(), late, 2), 0);
}

// Nothing is sent to a port that names no window: 0, a window destroyed in this
// process, the window of a process that has ended.
TEST_F(SenderTest, PortWithoutWindowIsRefusedBeforeSending) {
  StartPeer(0, true);
  uint32_t ended_port = peer_port_;
  ASSERT_TRUE(peer_->Quit());
  RawRecorder gone;
  ASSERT_TRUE(gone.Start());
  uint32_t destroyed_port = gone.Port();
  gone.Stop();

  const uint8_t frame[5] = {1, 2, 3, 4, 5};
  for (uint32_t port : {0u, destroyed_port, ended_port}) {
    SCOPED_TRACE(port);
    TraceCapture cap(kTraceDebug);
    EXPECT_FALSE(CMessageWndSender::SendDataByPort(frame, 5, port));
    EXPECT_FALSE(CMessageWndSender::SendDataByPortSync(frame, 5, port));
    EXPECT_EQ(cap.OwnMessages(), (std::vector<std::string>{
                                  Fmt("[!IPC-MWS-SDBP!] %08x,%u,%08x\n", AddressBits(frame), 5, port),
                                  Fmt("[!IPC-MWS-SDBPS!] %08x,%u,%08x\n", AddressBits(frame), 5, port),
                              }));
  }
}

TEST_F(SenderTest, MissingFrameIsRefused) {
  StartPeer(0, true);
  const uint8_t frame[1] = {1};
  TraceCapture cap(kTraceWarning);
  EXPECT_FALSE(CMessageWndSender::SendDataByPortSync(nullptr, 5, peer_port_));
  EXPECT_FALSE(CMessageWndSender::SendDataByPort(frame, 0, peer_port_));
  EXPECT_EQ(cap.Messages(), (std::vector<std::string>{
                                Fmt("[!IPC-MWS-SDBPS!] %08x,%u,%08x\n", 0, 5, peer_port_),
                                Fmt("[!IPC-MWS-SDBP!] %08x,%u,%08x\n", AddressBits(frame), 0, peer_port_),
                            }));
}

// A receiver slower than 500 ms: the send gives up waiting, warns with 1460
// and reports success; the frame, which the receiver had begun with, arrives.
TEST_F(SenderTest, SlowReceiverCountsAsDelivered) {
  StartPeer(1500, true);
  const uint8_t frame[6] = {6, 5, 4, 3, 2, 1};
  size_t count = 0;
  for (bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "sync" : "async");
    TraceCapture cap(kTraceWarning);
    EXPECT_TRUE(sync ? CMessageWndSender::SendDataByPortSync(frame, 6, peer_port_)
                     : CMessageWndSender::SendDataByPort(frame, 6, peer_port_));
    EXPECT_EQ(cap.Messages(),
              std::vector<std::string>{"[!IPC-MWS-SDBP!] SendMessage Failed,code = 1460\n"});
    std::vector<RawRecorder::Event> events = reports_.inbox.WaitFor(++count);
    ASSERT_EQ(events.size(), count);
    EXPECT_EQ(ReportOf(events.back()).length, 6u);
  }
}

// A receiver that passes each frame on from its hook: a frame of one byte n
// goes to the peer as n - 1 with the asynchronous send, until 0.
class RelayReceiver : public CMessageWndReceiver {
 public:
  ~RelayReceiver() override { Stop(); }
  // Receiver thread.
  int OnReceiveMessage(MessageBase* event) override {
    if (auto* data = dynamic_cast<MessageReceiveData*>(event)) {
      const uint8_t hops = data->Length() == 1 ? data->Data()[0] : 0;
      arrivals.Add(GetTickCount());
      if (hops > 0) {
        const uint8_t next = static_cast<uint8_t>(hops - 1);
        CMessageWndSender::SendDataByPort(&next, 1, peer_port);
      }
    }
    delete event;
    return 1;
  }
  uint32_t peer_port = 0;
  Inbox<DWORD> arrivals;
};

// Two receiver threads that send to each other from their hooks: each waits
// in its send while the other's frame comes in, and serves it meanwhile. A
// send that served nothing while waiting would hold both until the 500 ms
// time-out.
TEST(AsyncSend, TwoReceiversSendingToEachOtherFromTheirHooksGetThroughAtOnce) {
  RelayReceiver a, b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  ASSERT_TRUE(a.AddListenPort(a.Port()));
  ASSERT_TRUE(b.AddListenPort(b.Port()));
  a.peer_port = b.Port();
  b.peer_port = a.Port();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Test thread -> a (2), a -> b (1) from a's hook, b -> a (0) from b's
    // hook while a still waits in its send.
    const uint8_t first = 2;
    const DWORD start = GetTickCount();
    ASSERT_TRUE(CMessageWndSender::SendDataByPortSync(&first, 1, a.Port()));
    const std::vector<DWORD> at_a = a.arrivals.WaitFor(2 * (round + 1));
    const std::vector<DWORD> at_b = b.arrivals.WaitFor(round + 1);
    ASSERT_EQ(at_a.size(), 2u * (round + 1));
    ASSERT_EQ(at_b.size(), round + 1u);
    EXPECT_LT(at_a.back() - start, 250u) << "the answer from b's hook waited for a time-out";
    EXPECT_LT(GetTickCount() - start, 250u);
  }
}

}  // namespace

}  // namespace orv
