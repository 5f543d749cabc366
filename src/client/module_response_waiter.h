// The synchronous wait for one answer, shared by both clients. Answers reach
// the client's hidden window as posted messages (wParam the answer object);
// WaitResponse pulls only that window's messages on the calling thread until
// the answer with the request's command and sequence number arrives, the
// time-out passes, or the thread is asked to quit.
//
// Waits may nest on one thread (a window procedure run during a wait may
// start another operation): answers for other requests are parked and posted
// again when the wait ends, so the wait they belong to still finds them.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace orv {

class INMessage;

class ModuleResponseWaiter {
 public:
  // The timer that wakes a wait so that its time-out is noticed.
  static constexpr UINT_PTR kTimerId = 287601;
  static constexpr UINT kTimerPeriodMs = 1;

  // Waits in progress in the process, over all waiters; updated atomically.
  static std::atomic<int32_t> WaitCount;

  ModuleResponseWaiter() = default;
  // Parked answers exist only during a wait; any left are freed.
  ~ModuleResponseWaiter();
  ModuleResponseWaiter(const ModuleResponseWaiter&) = delete;
  ModuleResponseWaiter& operator=(const ModuleResponseWaiter&) = delete;

  // The window whose messages a wait reads and the message that carries an
  // answer.
  void InitialMsgWnd(HWND window, UINT message);

  // Caller's thread (the window's). `request` was just sent; `answer` is an
  // empty response of the expected class. True when a matching answer came in
  // time and `answer` decoded it. A quit request ends the wait with false and
  // is posted again (exit code 0) for the thread's own loop.
  bool WaitResponse(INMessage* request, INMessage* answer, uint32_t timeout_ms);

  HWND Window() const { return window_; }
  UINT Message() const { return message_; }

 private:
  // Posts the parked answers back to the window, in order of arrival.
  void _RepostPending();

  HWND window_ = nullptr;
  UINT message_ = 0;
  // Answers that arrived during a wait for another request; owned here.
  std::vector<INMessage*> pending_;
  // This waiter's own nesting depth: its timer stops with its last wait.
  int depth_ = 0;
};

}  // namespace orv
