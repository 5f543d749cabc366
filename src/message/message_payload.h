// The payload half of the two message templates: size rules and the copy of a
// received payload, shared by requests and responses.
#pragma once

#include <cstdint>
#include <cstring>

namespace orv {

namespace message_payload {

// Header plus payload, rounded up to whole 32-bit words.
constexpr uint32_t ImageSize(uint32_t header_size, uint32_t payload_size) {
  return (header_size + payload_size + 3u) & ~3u;
}

// Refreshes `body` (Payload::kSize bytes of the image) from `payload`, lays
// over it as much of the received payload as `received` covers, and reads the
// result back: bytes the received image does not cover keep their value, and
// extra received bytes are ignored.
template <class Payload>
void DecodeInto(Payload& payload, uint8_t* body, const uint8_t* received,
                uint32_t received_size) {
  payload.Write(body);
  const uint32_t covered =
      received_size < Payload::kSize ? received_size : Payload::kSize;
  std::memmove(body, received, covered);
  payload.Read(body);
}

}  // namespace message_payload

}  // namespace orv
