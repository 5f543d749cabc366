// Which process holds a UDP port of this machine open: the system's table of
// UDP endpoints with their owners (GetExtendedUdpTable, UDP_TABLE_OWNER_PID).
// The client node asks it once per service port it learns from the
// client-server registry, because that registry records a port and nothing
// of who recorded it: a service that ended leaves its port behind while any
// process holds the registry open, and a datagram to a closed port goes out
// without an error.
//
// Threads: any; no state.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orv {

// The id of the process that has `port` bound on 127.0.0.1 or on every
// address; 0 when none does or the table cannot be read.
DWORD FindUdpPortOwner(uint32_t port);

}  // namespace orv
