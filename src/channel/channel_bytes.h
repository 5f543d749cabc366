// Little-endian 32-bit words in byte buffers. Every read of outside bytes goes
// through LoadU32, which refuses an offset that does not leave four bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

namespace channel_bytes {

inline void StoreU32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

inline bool LoadU32(const uint8_t* data, size_t size, size_t offset,
                    uint32_t* value) {
  if (data == nullptr || size < 4 || offset > size - 4) return false;
  const uint8_t* p = data + offset;
  *value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
  return true;
}

// The low 32 bits of an address, as the "%08x" fields of the log lines show it.
inline unsigned AddressBits(const void* p) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace channel_bytes

}  // namespace orv
