// The byte sizes that the library puts on each transport for one call, so
// that the raw ping-pongs carry exactly as much: the request or answer message
// in a 14013-byte DataTransmitionEvent, trimmed and scrambled into a channel
// frame, and over UDP cut into datagrams of a 32-byte piece header and at
// most 1200 frame bytes. Built with the library's own message and channel
// code. Platform-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class INMessage;

// The channel frame of `message` (its current image). The scrambler's lead-in
// is random, so two calls may differ by a few bytes.
uint32_t ChannelFrameSize(INMessage& message);

// The sizes of the datagrams that carry a frame of `frame_size` bytes.
std::vector<uint32_t> DatagramSizes(uint32_t frame_size);

struct ExchangeSizes {
  uint32_t request = 0;   // frame bytes to the service
  uint32_t response = 0;  // frame bytes back
};

// What the service answers to a state query, as the caller received it.
struct StateAnswer {
  uint32_t value = 0;
  std::string data;  // up to 1023 bytes
  std::string text;  // up to 79 bytes
};

// Names are UTF-16 as the records hold them.
ExchangeSizes GetLoginState3Frames(const std::u16string& name1, const std::u16string& name2,
                                   const StateAnswer& answer);
ExchangeSizes SetLoginState2Frames(const std::u16string& name1, const std::u16string& name2,
                                   uint32_t value1, uint32_t value2, uint32_t value3,
                                   const std::string& text);
// The web GetLoginState: both name fields hold the one name.
ExchangeSizes WebGetLoginStateFrames(const std::u16string& name, const StateAnswer& answer);

}  // namespace orv
