// Timer messages that carry a callback address. DispatchMessage calls the
// address in the lParam of a WM_TIMER or WM_SYSTIMER instead of the window
// procedure, and any local process can post such a message to any window, so
// no message loop of ours dispatches one: our own timers never have a
// callback. Platform-free.
#pragma once

#include <cstdint>

namespace orv {

constexpr uint32_t kTimerMessage = 0x0113;     // WM_TIMER
constexpr uint32_t kSysTimerMessage = 0x0118;  // WM_SYSTIMER

inline bool IsTimerWithCallback(uint32_t message, uintptr_t lparam) {
  return (message == kTimerMessage || message == kSysTimerMessage) && lparam != 0;
}

}  // namespace orv
