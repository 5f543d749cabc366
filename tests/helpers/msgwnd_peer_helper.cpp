// Test helper: a window-message node in its own process.
//   msgwnd_peer_helper raw|channel <reply port, hex> [delay ms]
// Announces its receiver's port as "port <hex>" on standard output, then takes
// commands on standard input, one per line, each answered with one line:
//   listen / unlisten   AddListenPort / RemoveListenPort of its own port
//   quit                stop and exit (so does the end of the input)
// Every frame it receives it reports back to the reply port, after waiting
// `delay` ms on its receiver thread:
//   raw      the transport alone: [u32 own port][u32 frame length][u32 byte sum],
//            sent with CMessageWndSender; the window answers 3
//   channel  the channel receiver: [u32 own port][payload], sent with
//            CIPCChannelSenderT<CMessageWndSender>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "channel/ipc_receiver.h"
#include "channel/ipc_sender.h"
#include "channel/message_receive_data.h"
#include "support/helper_stdio.h"
#include "transport/msgwnd/message_wnd_receiver.h"
#include "transport/msgwnd/message_wnd_sender.h"

namespace orv {

namespace {

uint32_t g_reply_port = 0;
DWORD g_delay_ms = 0;

class RawPeer : public CMessageWndReceiver {
 public:
  ~RawPeer() override { Stop(); }
  // Receiver thread.
  int OnReceiveMessage(MessageBase* event) override {
    std::unique_ptr<MessageBase> owned(event);
    auto* data = dynamic_cast<MessageReceiveData*>(event);
    if (data == nullptr) return 0;
    if (g_delay_ms) Sleep(g_delay_ms);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < data->Length(); ++i) sum += data->Data()[i];
    uint8_t report[12];
    StoreU32(report, data->Port());
    StoreU32(report + 4, data->Length());
    StoreU32(report + 8, sum);
    CMessageWndSender::SendDataByPort(report, sizeof report, g_reply_port);
    return 3;
  }
};

class ChannelPeer : public CIPCChannelReceiverT<CMessageWndReceiver> {
 public:
  ~ChannelPeer() override { Stop(); }
  // Receiver thread.
  int OnTimer(uint32_t) override { return 1; }
  // Receiver thread.
  int OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) override {
    if (g_delay_ms) Sleep(g_delay_ms);
    std::vector<uint8_t> report(4 + length);
    StoreU32(report.data(), port);
    std::memcpy(report.data() + 4, data, length);
    CIPCChannelSenderT<CMessageWndSender> sender;
    sender.SendDataByPort(report.data(), (uint32_t)report.size(), g_reply_port);
    return 1;
  }
  // Receiver thread.
  int OnRequest(const uint8_t*, uint32_t) override { return 0; }
};

}  // namespace

int MsgwndPeerHelperMain(int argc, char** argv) {
  if (argc < 3) return 2;
  g_reply_port = (uint32_t)std::strtoul(argv[2], nullptr, 16);
  g_delay_ms = argc > 3 ? (DWORD)std::strtoul(argv[3], nullptr, 10) : 0;
  std::unique_ptr<CMessageWndReceiver> receiver;
  if (std::strcmp(argv[1], "raw") == 0) receiver.reset(new RawPeer);
  else receiver.reset(new ChannelPeer);
  if (!receiver->Start()) return 3;

  char text[64];
  std::snprintf(text, sizeof text, "port %08x\n", receiver->Port());
  WriteStdout(text);
  std::string line;
  while (ReadStdinLine(&line)) {
    if (line == "listen") {
      WriteStdout(receiver->AddListenPort(receiver->Port()) ? "ok\n" : "fail\n");
    } else if (line == "unlisten") {
      WriteStdout(receiver->RemoveListenPort(receiver->Port()) ? "ok\n" : "fail\n");
    } else if (line == "quit") {
      break;
    } else {
      WriteStdout("?\n");
    }
  }
  receiver->Stop();
  WriteStdout("bye\n");
  return 0;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::MsgwndPeerHelperMain(argc, argv);
}
