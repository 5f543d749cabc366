// Test helper: a local process that sends a client answers nobody asked for,
// as any process of the desktop can: user messages in channel frames with
// WM_COPYDATA to a state client's receiver window (its port), or datagrams to
// a web client's listen port on 127.0.0.1.
//   answer_forger_helper state|web <port> <command hex> <first sequence> <count> <rounds>
// Each round sends `count` answers of `command` under the sequence numbers
// first, first + 1, ...; a state answer (GetLoginState3, GetClientVKey and
// their web forms) carries the value 0xF0F0 and the texts "forged". With
// rounds 0 it goes on until a line arrives on its standard input. Prints
// "started" before the first answer and "sent <n>" at the end.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "channel/data_transmition_event.h"
#include "channel/ipc_sender.h"
#include "message/command_table.h"
#include "message/record_text.h"
#include "support/helper_stdio.h"
#include "transport/msgwnd/message_wnd_sender.h"
#include "transport/socket/socket_client.h"

namespace orv {

namespace {

// The wire image of an answer of `command` under sequence number 0.
std::vector<uint8_t> ForgedAnswer(uint32_t command) {
  std::vector<uint8_t> image;
  ForCommand(command, [&](auto traits) {
    using Traits = decltype(traits);
    if constexpr (Traits::kHasResponse) {
      typename Traits::Response answer;
      using Record = typename Traits::ResponseRecord;
      if constexpr (std::is_base_of<AccountStateRecord, Record>::value) {
        answer.GetPayload().Value = 0xF0F0;
        PutByteText(answer.GetPayload().Text, "forged");
        PutByteText(answer.GetPayload().Data, "forged");
      }
      image.assign(answer.GetData(), answer.GetData() + answer.GetSize());
    }
  });
  if (image.empty()) return image;
  image[INMessage::kIsResponseOffset] = 1;
  std::memcpy(&image[INMessage::kCommandOffset], &command, 4);
  return image;
}

template <class Sender>
uint64_t Forge(Sender& sender, uint32_t port, std::vector<uint8_t> image, uint32_t first,
               uint32_t count, uint32_t rounds, const std::atomic<bool>& stop) {
  uint64_t sent = 0;
  for (uint32_t round = 0; rounds == 0 ? !stop.load() : round < rounds; ++round) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t sequence = first + i;
      std::memcpy(&image[INMessage::kSequenceOffset], &sequence, 4);
      const DataTransmitionEvent event(image.data(), static_cast<uint32_t>(image.size()));
      if (sender.SendDataByPortSync(event.GetData(), event.GetSize(), port)) ++sent;
    }
  }
  return sent;
}

int ForgerMain(int argc, char** argv) {
  if (argc != 7) {
    WriteStdout("usage: answer_forger_helper state|web <port> <command hex> <first> <count> <rounds>\n");
    return 2;
  }
  const bool web = std::string(argv[1]) == "web";
  const uint32_t port = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
  const uint32_t command = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 16));
  const uint32_t first = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0));
  const uint32_t count = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 0));
  const uint32_t rounds = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 0));
  const std::vector<uint8_t> image = ForgedAnswer(command);
  if (image.empty()) {
    WriteStdout("no answer for that command\n");
    return 2;
  }
  std::atomic<bool> stop{false};
  // Any line, or the end of the input, ends a run without a round count.
  std::thread([&stop] {
    std::string line;
    ReadStdinLine(&line);
    stop = true;
  }).detach();

  WriteStdout("started\n");
  uint64_t sent = 0;
  if (web) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    CIPCChannelSenderT<CSocketClient> sender;
    if (!sender.Init()) return 1;
    sent = Forge(sender, port, image, first, count, rounds, stop);
  } else {
    CIPCChannelSenderT<CMessageWndSender> sender;
    sent = Forge(sender, port, image, first, count, rounds, stop);
  }
  WriteStdout("sent " + std::to_string(sent) + "\n");
  return 0;
}

}  // namespace

}  // namespace orv

int main(int argc, char** argv) { return orv::ForgerMain(argc, argv); }
