// CMessageWndSender: the sending transport of the window-message network. It
// delivers one channel frame to a receiver window (CMessageWndReceiver) of
// this or another process with WM_COPYDATA. The port is the receiving
// window's handle value, as the node registry holds it. No state.
//
// Both flavours run on the caller's thread and wait at most 500 ms for the
// receiver's answer; a time-out counts as delivered (callers do not retry).
// SendDataByPortSyncResult tells a time-out apart, for a node that stops
// sending to a receiver that does not answer (ppnet/port_peer_table.h), and
// Probe asks a receiver whether it serves messages again.
#pragma once

#include <cstdint>

namespace orv {

class CMessageWndSender {
 public:
  static constexpr uint32_t kTimeoutMs = 500;

  // What became of one frame: the receiver took it, the send timed out (the
  // frame stays queued for the receiver), or it was refused (no such window,
  // a port never sent to, or another failure of the send).
  enum class SendResult { kTaken, kTimedOut, kRefused };

  // While it waits, the calling thread still serves messages sent to its own
  // windows: for receiver threads that send (heartbeats, protection).
  static bool SendDataByPort(const void* frame, uint32_t length, uint32_t port);
  // The calling thread serves nothing else until the call returns.
  static bool SendDataByPortSync(const void* frame, uint32_t length, uint32_t port);
  // The same send and lines as SendDataByPortSync, with the result told apart.
  static SendResult SendDataByPortSyncResult(const void* frame, uint32_t length, uint32_t port);
  // Sends the receiver an empty message (WM_NULL): kTaken when its thread
  // answered within `timeout_ms`, kRefused when the port names no window.
  // Logs nothing.
  static SendResult Probe(uint32_t port, uint32_t timeout_ms);
};

}  // namespace orv
