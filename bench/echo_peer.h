// The benchmark's side of the raw ping-pongs (echo_protocol.h): a
// message-only window on the calling thread, two loopback UDP sockets, and
// the echo helper process bench_echo.exe that answers them. Each round trip
// is the fastest design of its hops that this side can make:
//   - WM_COPYDATA, in four shapes, of which the fastest is the floor: the
//     helper sends the pong from its handler or from a worker thread, and
//     it reaches either this thread, which waits in its own queue, or a
//     receiving thread's window, which wakes this thread with an event;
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

// Where a WM_COPYDATA pong is sent from and where it arrives.
enum class CopyDataShape {
  kHandlerToCaller,
  kWorkerToCaller,
  kHandlerToReceiver,
  kWorkerToReceiver,
};
constexpr CopyDataShape kCopyDataShapes[] = {
    CopyDataShape::kHandlerToCaller, CopyDataShape::kWorkerToCaller,
    CopyDataShape::kHandlerToReceiver, CopyDataShape::kWorkerToReceiver};
const char* ShapeName(CopyDataShape shape);

// A thread of its own with a message-only window that takes the helper's
// pongs and sets an event for each awaited one: the receiving side of the
// "to receiver" shapes, and, made anew for each call, the floor of a
// client's start-up. Its window procedure runs on that thread.
class PongReceiver {
 public:
  PongReceiver() = default;
  ~PongReceiver() { Stop(); }
  PongReceiver(const PongReceiver&) = delete;
  PongReceiver& operator=(const PongReceiver&) = delete;

  // Starts the thread and waits until its window exists; false without one.
  bool Start();
  // Closes the window, which ends the thread, and joins it.
  void Stop();
  HWND Window() const { return window_; }
  // The next pong of `size` bytes from `echo` counts.
  void Expect(HWND echo, uint32_t size);
  // True when it came within `timeout_ms`.
  bool Wait(DWORD timeout_ms) { return WaitForSingleObject(done_.Get(), timeout_ms) == WAIT_OBJECT_0; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Run(HANDLE ready);

  HWND window_ = nullptr;
  std::atomic<HWND> echo_{nullptr};
  std::atomic<uint32_t> expected_{0};
  ScopedHandle done_;
  std::thread thread_;
};

class EchoPeer {
 public:
  EchoPeer() = default;
  ~EchoPeer();
  EchoPeer(const EchoPeer&) = delete;
  EchoPeer& operator=(const EchoPeer&) = delete;

  // Starts the helper and waits for its hello. False with a reason.
  bool Start(std::string* error);
  // Uses the helper that another process started (its window and UDP port),
  // as the benchmark's caller processes do.
  bool Attach(HWND echo_window, uint16_t echo_port, std::string* error);

  // One WM_COPYDATA ping of `request` bytes and its pong of `response` bytes
  // in the shape given; false when the pong does not come within a second.
  bool CopyDataRoundTrip(uint32_t request, uint32_t response,
                         CopyDataShape shape = CopyDataShape::kHandlerToCaller);
  // The same with the pong sent to `receiver`'s window.
  bool CopyDataRoundTripTo(PongReceiver& receiver, bool from_worker, uint32_t request,
                           uint32_t response);
  // One request cut into datagrams of the sizes given and the answer's
  // datagrams for a frame of `response` bytes, read on this thread.
  bool UdpRoundTrip(const std::vector<uint32_t>& request, uint32_t response);
  // The same on a socket opened (bound to 127.0.0.1) for this one round trip
  // and closed after it: the floor of a web client's start-up.
  bool UdpStartUpRoundTrip(const std::vector<uint32_t>& request, uint32_t response);
  // The same, the answer read by the receiving thread, which hands it over.
  bool UdpHandOffRoundTrip(const std::vector<uint32_t>& request, uint32_t response);

  // The helper's process id (0 before Start).
  DWORD HelperPid() const { return helper_.Pid(); }
  HWND EchoWindow() const { return echo_window_; }
  uint16_t EchoPort() const { return echo_port_; }

 private:
  // Runs on the calling thread, inside the message pump of the calls above.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool PumpUntil(const bool& flag, DWORD timeout_ms);
  // The window, the sockets and the threads of this side.
  bool Prepare(std::string* error);
  bool SendPing(HWND reply_to, bool from_worker, uint32_t request, uint32_t response);
  bool UdpRoundTripOn(SOCKET socket, const std::vector<uint32_t>& request, uint32_t response);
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

  PongReceiver receiver_;
};

}  // namespace orv
