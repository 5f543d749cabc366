#include "csnet/udp_port_owner.h"

// winsock2.h before windows.h' own winsock, then the IP helper's tables.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

namespace orv {

DWORD FindUdpPortOwner(uint32_t port) {
  if (port == 0 || port > 0xFFFFu) return 0;
  // The table grows between the size query and the read when sockets open
  // meanwhile: a few tries.
  std::vector<unsigned char> buffer;
  DWORD size = 0;
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    buffer.resize(size != 0 ? size + 1024 : sizeof(MIB_UDPTABLE_OWNER_PID));
    size = static_cast<DWORD>(buffer.size());
    result = GetExtendedUdpTable(buffer.data(), &size, FALSE, AF_INET, UDP_TABLE_OWNER_PID, 0);
  }
  if (result != NO_ERROR) return 0;
  const MIB_UDPTABLE_OWNER_PID* table =
      reinterpret_cast<const MIB_UDPTABLE_OWNER_PID*>(buffer.data());
  const DWORD rows_room = static_cast<DWORD>(
      (buffer.size() - offsetof(MIB_UDPTABLE_OWNER_PID, table)) / sizeof(MIB_UDPROW_OWNER_PID));
  const DWORD rows = table->dwNumEntries < rows_room ? table->dwNumEntries : rows_room;
  const u_short wanted = htons(static_cast<u_short>(port));
  for (DWORD i = 0; i < rows; ++i) {
    const MIB_UDPROW_OWNER_PID& row = table->table[i];
    if (static_cast<u_short>(row.dwLocalPort) != wanted) continue;
    if (row.dwLocalAddr != htonl(INADDR_LOOPBACK) && row.dwLocalAddr != htonl(INADDR_ANY)) continue;
    if (row.dwOwningPid != 0) return row.dwOwningPid;
  }
  return 0;
}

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
