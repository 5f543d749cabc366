// CMessageWndSender: the sending transport of the window-message network. It
// delivers one channel frame to a receiver window (CMessageWndReceiver) of
// this or another process with WM_COPYDATA. The port is the receiving
// window's handle value, as the node registry holds it. No state.
//
// Both flavours run on the caller's thread and wait at most 500 ms for the
// receiver's answer; a time-out counts as delivered (callers do not retry).
#pragma once

#include <cstdint>

namespace orv {

class CMessageWndSender {
 public:
  static constexpr uint32_t kTimeoutMs = 500;

  // While it waits, the calling thread still serves messages sent to its own
  // windows: for receiver threads that send (heartbeats, protection).
  static bool SendDataByPort(const void* frame, uint32_t length, uint32_t port);
  // The calling thread serves nothing else until the call returns.
  static bool SendDataByPortSync(const void* frame, uint32_t length, uint32_t port);
};

}  // namespace orv
