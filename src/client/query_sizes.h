// Sizes that both clients' queries report and require, and how a refused
// pointer is written into a log line.
#pragma once

#include <cstdint>

namespace orv {

// The smallest `text` buffer a query accepts, and what its size query reports.
constexpr unsigned int kQueryTextSize = 80;
// What the account-list size query reports: buffers, and bytes per buffer
// (also the smallest `size` the list accepts).
constexpr unsigned int kAccountListCount = 100;
constexpr unsigned int kAccountEntrySize = 260;

// A pointer as its raw 32-bit value, for "%08x".
inline unsigned int RawPointer(const void* pointer) {
  return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace orv
