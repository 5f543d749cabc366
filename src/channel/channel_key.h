// The key of the payload scrambler. Every peer (this library, the state
// service, the tools) carries the same 14 bytes: the ASCII text
// "ORV-CHANNEL-K1" without a terminator. Changing it cuts off every peer.
#pragma once

#include <cstdint>

namespace orv {

constexpr uint32_t kChannelKeyLength = 14;
extern const uint8_t ChannelKey[kChannelKeyLength];

}  // namespace orv
