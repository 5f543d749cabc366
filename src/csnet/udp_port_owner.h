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
// Threads: any; no state.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orv {

// The id of the process that has `port` bound on 127.0.0.1 or on every
// address; 0 when none does or the table cannot be read.
DWORD FindUdpPortOwner(uint32_t port);

// True when a socket holds `port` on 127.0.0.1 (or on every address): a bind
// of a socket of our own to it fails with WSAEADDRINUSE. False also for port
// 0 and when no socket can be made to ask (then nothing could be sent either).
bool IsUdpPortHeld(uint32_t port);

}  // namespace orv
