#include "csnet/udp_port_probe.h"

#include <winsock2.h>

namespace orv {

bool IsUdpPortHeld(uint32_t port) {
  if (port == 0 || port > 0xFFFFu) return false;
  const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (probe == INVALID_SOCKET) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // No SO_REUSEADDR: the bind must not share the port with anyone.
  const bool held = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                        SOCKET_ERROR &&
                    WSAGetLastError() == WSAEADDRINUSE;
  closesocket(probe);
  return held;
}

}  // namespace orv
