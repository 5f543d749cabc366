// Whether a UDP port of 127.0.0.1 is held. The client node asks about the
// service port it learns from the client-server registry, because that
// registry records a port and nothing of who recorded it: a service that
// ended leaves its port behind while any process holds the registry open,
// and a datagram to a closed port goes out without an error.
//
// A bind of our own to the port is refused while a socket holds it: the sure
// answer, and a few system requests. (The system's table of UDP endpoints
// with their owners is no help here: under Wine it takes tens of
// milliseconds to read, far more on a loaded machine, and names an owner only
// once that process has sent from its socket.)
//
// Threads: any; no state is kept.
#pragma once

#include <cstdint>

namespace orv {

// True when a socket holds `port` on 127.0.0.1 (or on every address). False
// also for port 0 and when no socket can be made to ask (then nothing could
// be sent either).
bool IsUdpPortHeld(uint32_t port);

}  // namespace orv
