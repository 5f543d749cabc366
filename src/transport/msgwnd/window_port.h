// Ports of the window-message network and the window handles they stand for.
// A receiver's port is its window's handle value held in 32 bits (the node
// registry and every frame carry it so). Windows keeps window handles within
// 32 bits, so that 32-bit and 64-bit programs can exchange them, and defines
// the way back as sign extension (as LongToHandle does): a 64-bit process then
// rebuilds exactly the handle that a peer of either bitness published.
// Header-only; any thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/address_bits.h"

namespace orv {

inline HWND WindowFromPort(uint32_t port) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<int32_t>(port)));
}

inline uint32_t PortFromWindow(HWND window) { return AddressBits(window); }

}  // namespace orv
