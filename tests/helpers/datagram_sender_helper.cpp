// Test helper: sends frames through the channel sender over UDP from a process
// of its own.
//   datagram_sender_helper <port> <length>...
// sends one payload (socket_test_pattern.h) of each length to <port> on
// 127.0.0.1. Exit code 0 when every frame was handed to the socket.
#include <winsock2.h>

#include <cstdlib>
#include <vector>

#include "channel/ipc_sender.h"
#include "support/socket_test_pattern.h"
#include "transport/socket/socket_client.h"

namespace orv {

int DatagramSenderHelperMain(int argc, char** argv) {
  if (argc < 3) return 1;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 2;
  CIPCChannelSenderT<CSocketClient> sender;
  if (!sender.Init()) return 3;
  const uint32_t port = std::strtoul(argv[1], nullptr, 10);
  int code = 0;
  for (int i = 2; i < argc; ++i) {
    const std::vector<uint8_t> payload = SocketTestPayload(std::strtoul(argv[i], nullptr, 10));
    if (!sender.SendDataByPortSync(payload.data(), static_cast<uint32_t>(payload.size()), port))
      code = 4;
  }
  WSACleanup();
  return code;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::DatagramSenderHelperMain(argc, argv);
}
