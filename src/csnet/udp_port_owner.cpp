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

UdpPortOwnerWatch::UdpPortOwnerWatch()
    : work_(CreateThreadpoolWork(&UdpPortOwnerWatch::LookUp, this, nullptr)) {}

UdpPortOwnerWatch::~UdpPortOwnerWatch() {
  if (work_ == nullptr) return;
  _WaitForLookUp();
  CloseThreadpoolWork(work_);
}

void UdpPortOwnerWatch::Watch(uint32_t port) {
  AcquireSRWLockExclusive(&lock_);
  const bool same = port == port_;
  const bool known = same && process_.Valid();
  const bool in_flight = looking_up_ != 0;
  const DWORD now = GetTickCount();
  if (!same) {
    process_.Reset();
    port_ = port;
    next_look_up_ = now;
  }
  const bool due = static_cast<int32_t>(now - next_look_up_) >= 0;
  const bool start = !known && !in_flight && due && work_ != nullptr && port != 0;
  if (start) {
    looking_up_ = port;
    next_look_up_ = now + kRetryMs;
  }
  ReleaseSRWLockExclusive(&lock_);
  if (start) SubmitThreadpoolWork(work_);
}

HANDLE UdpPortOwnerWatch::Process() {
  AcquireSRWLockShared(&lock_);
  const HANDLE process = process_.Get();
  ReleaseSRWLockShared(&lock_);
  return process;
}

void UdpPortOwnerWatch::Forget() {
  AcquireSRWLockExclusive(&lock_);
  process_.Reset();
  port_ = 0;
  ReleaseSRWLockExclusive(&lock_);
}

void UdpPortOwnerWatch::_WaitForLookUp() { WaitForThreadpoolWorkCallbacks(work_, FALSE); }

// Pool thread.
void CALLBACK UdpPortOwnerWatch::LookUp(PTP_CALLBACK_INSTANCE, void* self, PTP_WORK) {
  UdpPortOwnerWatch* watch = static_cast<UdpPortOwnerWatch*>(self);
  AcquireSRWLockShared(&watch->lock_);
  const uint32_t port = watch->looking_up_;
  ReleaseSRWLockShared(&watch->lock_);
  const DWORD owner = FindUdpPortOwner(port);
  HANDLE process = owner != 0
                       ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner)
                       : nullptr;
  AcquireSRWLockExclusive(&watch->lock_);
  // Kept only for the port still watched, and never over a handle a caller
  // may hold.
  if (process != nullptr && port == watch->port_ && !watch->process_.Valid()) {
    watch->process_.Reset(process);
    process = nullptr;
  }
  watch->looking_up_ = 0;
  ReleaseSRWLockExclusive(&watch->lock_);
  if (process != nullptr) CloseHandle(process);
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
