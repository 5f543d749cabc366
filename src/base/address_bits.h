// The low 32 bits of an address, as the "%08x" fields of the log lines show
// a pointer. Platform-free.
#pragma once

#include <cstdint>

namespace orv {

inline unsigned AddressBits(const void* pointer) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace orv
