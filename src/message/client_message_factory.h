// Turns the bytes of a received answer into a response object of the class
// that its command calls for. Stateless; called on the node's receiving thread.
#pragma once

#include <cstdint>

#include "message/in_message.h"

namespace orv {

namespace ClientMessageFactory {

// A new message owned by the caller, or null: for null or empty input
// (silently), a request, an unknown command, or an image its class refuses
// (each with its Warning line).
INMessage* CreateMessage(const void* bytes, uint32_t size);

// A new, empty response object for the command in the first `size` bytes, or
// null for a command without an answer class (or bytes too short to hold a
// command). The size keeps the header read within the received bytes.
INMessage* CreateResponseMessage(const void* bytes, uint32_t size);

}  // namespace ClientMessageFactory

}  // namespace orv
