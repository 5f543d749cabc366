// Payload shared by the channel-over-UDP test and its helper process: non-zero
// bytes in the first half, zeros after, so the sender's trimming and the
// receiver's zero-filling both take part.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

inline std::vector<uint8_t> SocketTestPayload(uint32_t length) {
  std::vector<uint8_t> payload(length, 0);
  for (uint32_t i = 0; i < (length + 1) / 2; ++i) {
    payload[i] = static_cast<uint8_t>((i * 7 + length) | 1);
  }
  return payload;
}

}  // namespace orv
