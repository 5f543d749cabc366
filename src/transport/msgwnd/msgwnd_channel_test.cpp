// The channel templates over the window transport, between two processes: the
// test sends payloads to msgwnd_peer_helper.exe's channel receiver, which sends each
// back, prefixed with the port it arrived on, to the test's channel receiver.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/little_endian.h"
#include "channel/data_transmition_event.h"
#include "channel/ipc_receiver_default_imp.h"
#include "channel/ipc_sender.h"
#include "channel/message_request_data.h"
#include "support/msgwnd_peer_helper_process.h"
#include "support/recording_wnd_receiver.h"
#include "support/trace_capture.h"
#include "transport/msgwnd/message_wnd_sender.h"

namespace orv {

namespace {

std::wstring Hex(uint32_t value) {
  wchar_t text[16];
  swprintf(text, 16, L"%08x", value);
  return text;
}

std::vector<uint8_t> Prefixed(uint32_t port, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(4 + payload.size());
  StoreU32(out.data(), port);
  for (size_t i = 0; i < payload.size(); ++i) out[4 + i] = payload[i];
  return out;
}

TEST(MsgWndChannelTest, PayloadsTravelBetweenProcesses) {
  ChannelRecorder answers;
  ASSERT_TRUE(answers.Start());
  ASSERT_TRUE(answers.AddListenPort(answers.Port()));
  MsgwndPeerHelperProcess peer({L"channel", Hex(answers.Port())});
  ASSERT_TRUE(peer.Running());
  uint32_t peer_port = peer.WaitPort();
  ASSERT_NE(peer_port, 0u);
  ASSERT_EQ(peer.Command("listen"), "ok");

  const char text[] = "hello, node";
  DataTransmitionEvent record(text, sizeof text);
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    bool sync;
  };
  const Case cases[] = {
      // The largest record: mostly zeros, which are trimmed and restored.
      {"record", std::vector<uint8_t>(record.GetData(), record.GetData() + record.GetSize()), true},
      {"all zero", std::vector<uint8_t>(300, 0), false},
      {"one byte", std::vector<uint8_t>(1, 0xA5), true},
      {"64 bytes", std::vector<uint8_t>(64, 0x11), false},
  };
  CIPCChannelSenderT<CMessageWndSender> sender;
  for (const Case& c : cases) {
    bool sent = c.sync ? sender.SendDataByPortSync(c.payload.data(), (uint32_t)c.payload.size(), peer_port)
                       : sender.SendDataByPort(c.payload.data(), (uint32_t)c.payload.size(), peer_port);
    EXPECT_TRUE(sent) << c.what;
  }
  std::vector<ChannelRecorder::Data> got = answers.received.WaitFor(4);
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(got[i].bytes, Prefixed(peer_port, cases[i].payload));
    EXPECT_EQ(got[i].port, answers.Port());
  }
  EXPECT_TRUE(peer.Quit());
}

TEST(MsgWndChannelTest, TimersAndRequestsReachTheCallbacks) {
  ChannelRecorder receiver;
  ASSERT_TRUE(receiver.Start());
  ASSERT_TRUE(receiver.StartTimer(3, 10));
  std::vector<uint32_t> timers = receiver.timers.WaitFor(1);
  receiver.StopTimer(3);
  ASSERT_FALSE(timers.empty());
  EXPECT_EQ(timers[0], 3u);

  const uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(receiver.SendMessageW(new MessageRequestData(bytes, 3)), 9);
  std::vector<std::vector<uint8_t>> requests = receiver.requests.WaitFor(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], std::vector<uint8_t>(bytes, bytes + 3));
}

// The window network's default receiver: its callbacks only log.
class DefaultReceiver : public CIPCReceiverDefaultImp {
 public:
  ~DefaultReceiver() override { Stop(); }
};

TEST(MsgWndChannelTest, DefaultReceiverLogsTimers) {
  TraceCapture cap(kTraceError);
  DefaultReceiver receiver;
  ASSERT_TRUE(receiver.Start());
  ASSERT_TRUE(receiver.StartTimer(4, 10));
  for (int i = 0; i < 500 && !cap.Has("[!IPC-RDI-OT!] Not Impl,TimerId = 4.\n"); ++i) Sleep(10);
  receiver.Stop();
  EXPECT_TRUE(cap.Has("[!IPC-RDI-OT!] Not Impl,TimerId = 4.\n"));
}

}  // namespace

}  // namespace orv
