// Whether a frame that arrived on a client node's listen port goes on to
// the client-server responder's user-message handler: only a record with
// the user-message id 0xF000 does. Free of <windows.h>: the responder
// dispatches through it on its service thread, and a fuzz target runs it
// over any bytes.
#pragma once

#include <cstdint>

namespace orv {

// True for a user-message record; otherwise logs the refusal as
// CClientServerResponser::OnReciveData does (no data or fewer than 8 bytes,
// or another record id) and returns false. The handler then checks the
// record's length and data length.
bool RouteClientServerRecord(const uint8_t* data, uint32_t length);

}  // namespace orv
