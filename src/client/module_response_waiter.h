// The synchronous wait for one answer, shared by both clients. Answers reach
// the client's hidden window as posted messages (wParam the answer object);
// WaitResponse pulls only that window's messages on the calling thread until
// the answer with the request's command and sequence number arrives, the
// time-out passes, or the thread is asked to quit.
//
// Waits may nest on one thread (a window procedure run during a wait may
// start another operation): answers for other requests are parked and posted
// again when the wait ends, so the wait they belong to still finds them.
//
// Sequence numbers are process-wide and only increase, so an answer whose
// command and number match no wait in progress (or about to begin, see
// Awaiting) can never be claimed: the receiving thread frees it on arrival
// instead of posting it, and a wait frees one it finds rather than parking
// it. Nothing piles up on a thread that runs no message loop of its own.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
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

  // Owner thread, around one exchange: the answer to `request` counts as
  // awaited while this object lives. Made before the request is sent, so
  // that an answer which comes before the wait begins is kept for it.
  class Awaiting {
   public:
    Awaiting(ModuleResponseWaiter& waiter, const INMessage& request);
    ~Awaiting();
    Awaiting(const Awaiting&) = delete;
    Awaiting& operator=(const Awaiting&) = delete;

   private:
    ModuleResponseWaiter& waiter_;
    const uint32_t command_;
    const uint32_t sequence_;
  };

  // Any thread: whether some exchange of this waiter may still claim the
  // answer with this command and sequence number.
  bool IsAwaited(uint32_t command, uint32_t sequence) const;

  // The window whose messages a wait reads and the message that carries an
  // answer. The window's thread is the only one that can wait.
  void InitialMsgWnd(HWND window, UINT message);

  // True on the thread that owns the window, or while there is none. A wait
  // on another thread would read that thread's queue, where no answer ever
  // comes: the clients refuse such calls before they send.
  bool OnOwnerThread() const;
  // OnOwnerThread; when not, logs "<tag> Wrong thread,<this thread id>,<the
  // owner's>\n" at Error under the operation's name.
  bool CheckOwnerThread(const char* function, const char* tag) const;

  // Caller's thread (the window's; false at once on any other). `request`
  // was just sent; `answer` is an empty response of the expected class. True
  // when a matching answer came in time and `answer` decoded it. A quit request ends the wait with false and
  // is posted again (exit code 0) for the thread's own loop.
  bool WaitResponse(INMessage* request, INMessage* answer, uint32_t timeout_ms);

  HWND Window() const { return window_; }
  UINT Message() const { return message_; }

 private:
  // Posts the parked answers back to the window, in order of arrival.
  void _RepostPending();

  HWND window_ = nullptr;
  UINT message_ = 0;
  DWORD owner_thread_ = 0;
  // Answers that arrived during a wait for another request; owned here.
  std::vector<INMessage*> pending_;
  // This waiter's own nesting depth: its timer stops with its last wait.
  int depth_ = 0;
  // The (command, sequence) of every exchange in progress, one entry per
  // Awaiting: as many as there are nested waits. Read by the receiving thread.
  mutable std::mutex awaited_lock_;
  std::vector<std::pair<uint32_t, uint32_t>> awaited_;
};

}  // namespace orv
