// The benchmark's side of the raw ping-pongs (echo_protocol.h): a
// message-only window on the calling thread, two loopback UDP sockets, and
// the echo helper process bench_echo.exe that answers them. Each round trip
// is the fastest design of its hops that this side can make:
//   - WM_COPYDATA: the ping sent, then this thread waits in its own queue
//     for the pong, which the helper sends from its handler;
//   - UDP: the datagrams sent, then this thread reads the answer's
//     datagrams itself in blocking reads;
//   - UDP with one hand-off: the same datagrams, but a receiving thread of
//     this process reads the answer and wakes the calling thread with an
//     event, as a design whose answers arrive on another thread must (the
//     cheapest wake-up there is: one event, no message).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_handle.h"
#include "support/child_process.h"

namespace orv {

class EchoPeer {
 public:
  EchoPeer() = default;
  ~EchoPeer();
  EchoPeer(const EchoPeer&) = delete;
  EchoPeer& operator=(const EchoPeer&) = delete;

  // Starts the helper and waits for its hello. False with a reason.
  bool Start(std::string* error);

  // One WM_COPYDATA ping of `request` bytes and its pong of `response` bytes;
  // false when the pong does not come within a second.
  bool CopyDataRoundTrip(uint32_t request, uint32_t response);
  // One request cut into datagrams of the sizes given and the answer's
  // datagrams for a frame of `response` bytes, read on this thread.
  bool UdpRoundTrip(const std::vector<uint32_t>& request, uint32_t response);
  // The same, the answer read by the receiving thread, which hands it over.
  bool UdpHandOffRoundTrip(const std::vector<uint32_t>& request, uint32_t response);

  // The helper's process id (0 before Start).
  DWORD HelperPid() const { return helper_.Pid(); }

 private:
  // Runs on the calling thread, inside the message pump of the calls above.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool PumpUntil(const bool& flag, DWORD timeout_ms);
  bool SendRequest(SOCKET socket, const std::vector<uint32_t>& request, uint32_t response,
                   uint32_t tag);
  // The receiving thread: reads the hand-off socket until it is closed.
  void ReceiveForHandOff();

  HWND window_ = nullptr;
  HWND echo_window_ = nullptr;
  uint16_t echo_port_ = 0;
  SOCKET socket_ = INVALID_SOCKET;
  ChildProcess helper_;
  bool hello_ = false;
  bool pong_ = false;
  uint32_t expected_pong_ = 0;
  uint32_t tag_ = 0;
  std::vector<uint8_t> buffer_;

  // The hand-off: the receiving thread counts the datagrams of the awaited
  // tag and sets the event when all have come.
  SOCKET handoff_socket_ = INVALID_SOCKET;
  ScopedHandle handoff_done_;
  std::atomic<uint32_t> handoff_tag_{0};
  std::atomic<uint32_t> handoff_expected_{0};
  std::thread handoff_thread_;
};

}  // namespace orv
