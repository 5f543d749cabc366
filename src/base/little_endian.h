// Little-endian integers in byte buffers: every wire record, datagram piece
// and shared segment keeps its integers this way, whatever the machine.
// Outside bytes are read with the bounded LoadU32, which refuses an offset
// that does not leave four bytes. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

inline uint16_t LoadU16(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

inline void StoreU16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

inline uint32_t LoadU32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

inline void StoreU32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

// The word at `offset` of `size` bytes; false (and `*value` untouched) when
// fewer than four bytes are there.
inline bool LoadU32(const uint8_t* data, size_t size, size_t offset, uint32_t* value) {
  if (data == nullptr || size < 4 || offset > size - 4) return false;
  *value = LoadU32(data + offset);
  return true;
}

}  // namespace orv
