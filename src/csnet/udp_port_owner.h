// Whether a UDP port of 127.0.0.1 is held, and by which process. The client
// node asks once per service port it learns from the client-server registry,
// because that registry records a port and nothing of who recorded it: a
// service that ended leaves its port behind while any process holds the
// registry open, and a datagram to a closed port goes out without an error.
//
// IsUdpPortHeld is the sure answer (a bind of our own to the port is
// refused while a socket holds it). FindUdpPortOwner reads the system's
// table of UDP endpoints with their owners (GetExtendedUdpTable,
// UDP_TABLE_OWNER_PID), which is slow under Wine (tens of milliseconds) and
// there names the owner only once that process has used its socket.
//
// Threads: the two functions run on any thread and keep no state.
// UdpPortOwnerWatch: see its comment.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/scoped_handle.h"

namespace orv {

// The id of the process that has `port` bound on 127.0.0.1 or on every
// address; 0 when none does or the table cannot be read.
DWORD FindUdpPortOwner(uint32_t port);

// True when a socket holds `port` on 127.0.0.1 (or on every address): a bind
// of a socket of our own to it fails with WSAEADDRINUSE. False also for port
// 0 and when no socket can be made to ask (then nothing could be sent either).
bool IsUdpPortHeld(uint32_t port);

// The process behind one UDP port, found off the caller's thread: reading
// the system's table takes tens of milliseconds under Wine (far more on a
// loaded machine), which no game thread should wait for. Watch starts a
// lookup on a thread-pool thread when the port is new (and, while no owner
// is named, at most once a second); Process hands out what it found.
//
// Threads: the owner's thread calls every member; the lookup runs on a pool
// thread and meets the owner under one slim lock. The destructor waits for a
// lookup in flight.
// Ownership: the watch owns the process handle (SYNCHRONIZE and
// PROCESS_QUERY_LIMITED_INFORMATION); Process's result stays valid until the
// next Watch of another port, Forget, or the watch's end.
class UdpPortOwnerWatch {
 public:
  static constexpr DWORD kRetryMs = 1000;

  UdpPortOwnerWatch();
  ~UdpPortOwnerWatch();
  UdpPortOwnerWatch(const UdpPortOwnerWatch&) = delete;
  UdpPortOwnerWatch& operator=(const UdpPortOwnerWatch&) = delete;

  // `port`, held (IsUdpPortHeld), is the one to watch from now on.
  void Watch(uint32_t port);
  // The process found behind the watched port; null while none is named.
  HANDLE Process();
  // Drops the process and the port: the next Watch looks up anew.
  void Forget();

 private:
  static void CALLBACK LookUp(PTP_CALLBACK_INSTANCE instance, void* self, PTP_WORK work);
  // Owner's thread: waits for a lookup in flight.
  void _WaitForLookUp();

  SRWLOCK lock_ = SRWLOCK_INIT;
  PTP_WORK work_ = nullptr;
  // Under lock_: the watched port, the one the lookup in flight is for, and
  // what was found for the watched port.
  uint32_t port_ = 0;
  uint32_t looking_up_ = 0;
  ScopedHandle process_;
  DWORD next_look_up_ = 0;  // tick count; under lock_ too
};

}  // namespace orv
