// ModuleResponseWaiter: the answer exchange both clients share. It holds the
// one table of awaited (command, sequence) pairs, the one slot where the
// receiving thread leaves copies of awaited answers, and the one wait that
// takes them on the client's own thread. A client is a node shell around
// it: it sends, and feeds Deliver from its receiving thread; the web client
// also lends the wait its listen port (DirectSource), so that its answer is
// read where it arrives.
//
// The wait's rules, once:
// - What it takes: the answer with its request's command and sequence
//   number, from the slot or from the direct source, decoded into the answer
//   object. Nothing else satisfies it.
// - What it parks: nothing of its own. Answers for other exchanges in
//   progress (an outer wait of the same thread) stay in the slot, where that
//   wait finds them; the slot holds at most kSlotCopies.
// - What it drops: answers no exchange awaits, on arrival (Deliver) or when
//   it meets them in the slot. Sequence numbers are process-wide and only
//   increase, so such an answer can never be claimed later.
// - When it gives up: the time-out has passed (never sooner than one
//   scheduler tick, so that a time-out of 0 still lets a local service's
//   answer arrive) after a last look at the slot and the source; a process
//   it watches (the service behind the request) has ended; the client was
//   released or shut down (Abort); the thread was asked to quit (the quit
//   request is posted again for the thread's own loop).
// Meanwhile it serves the client window's queue (forged timer messages with
// a callback excepted), and the system delivers messages other threads send
// to the thread's windows. Waits nest: a window procedure run during a wait
// may start another exchange.
//
// Threads: Deliver runs on the receiving thread (the state client's receiver
// thread, the web client's service thread); Abort on any thread; everything
// else on the thread that owns the client's window. A mutex guards the table
// and the slot, held only to change or scan them.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "base/scoped_handle.h"

namespace orv {

class DirectSource;
class INMessage;

class ModuleResponseWaiter {
 public:
  // How an exchange ended.
  enum class Result {
    kAnswered,     // the answer came and decoded
    kBadAnswer,    // the answer came and did not decode into the answer object
    kTimedOut,     // no answer in time
    kServiceGone,  // a watched process ended first
    kAborted,      // the client was released or shut down
    kQuit,         // the thread was asked to quit
    kWrongThread,  // not the window's thread: nothing was sent
    kNotSent,      // the send reached no one
  };

  // How many datagrams a wait reads from its direct source before it gives
  // the reading back: twice the twelve that the largest answer takes.
  static constexpr int kDirectDatagramBudget = 24;
  // Copies of awaited answers the slot holds at most; more are dropped.
  static constexpr size_t kSlotCopies = 16;
  // The shortest wait: one scheduler tick of the system (15.6 ms).
  static constexpr uint32_t kShortestWaitMs = 16;

  // Waits in progress in the process, over all waiters; updated atomically.
  static std::atomic<int32_t> WaitCount;

  ModuleResponseWaiter();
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
    const std::pair<uint32_t, uint32_t> key_;
  };

  // Owner thread, once the window exists: the window whose queue a wait
  // serves (its thread is the only one that can wait) and, for the web
  // client, where a wait also reads its answer itself.
  void InitialMsgWnd(HWND window, DirectSource* direct = nullptr);

  // True on the thread that owns the window, or while there is none.
  bool OnOwnerThread() const;
  // OnOwnerThread; when not, logs "<tag> Wrong thread,<this thread id>,<the
  // owner's>\n" at Error under the operation's name.
  bool CheckOwnerThread(const char* function, const char* tag) const;

  // Receiving thread: one message from the service, first logged at Debug
  // under the client's name ("<tag> command: %u, sequence: %u, is response:
  // %s\n"). An answer some exchange awaits is copied into the slot and wakes
  // the wait; anything else is dropped. False when dropped.
  bool Deliver(const char* function, const char* tag, const uint8_t* data, uint32_t length);

  // Any thread: every wait in progress or to come ends with kAborted. For a
  // client released or shut down; there is no way back.
  void Abort();

  // What tells a wait that the service behind its request is gone: the
  // processes behind the ports the request went to (handles the caller
  // keeps open), once every one of them has ended; and, where those are not
  // known (yet), `still_there`, asked every kProbeMs while the wait goes on.
  struct ServiceWatch {
    std::vector<HANDLE> processes;
    std::function<bool()> still_there;
  };
  static constexpr DWORD kProbeMs = 50;

  // Owner thread: one whole exchange. Refuses another thread (kWrongThread),
  // marks the answer awaited, runs `send` (false: kNotSent; it may fill in
  // `watch`) and waits; a watched service that is gone ends the wait with
  // kServiceGone.
  template <class Send>
  Result Exchange(const char* function, const char* tag, INMessage* request, INMessage* answer,
                  uint32_t timeout_ms, Send&& send, const ServiceWatch& watch = {}) {
    if (!CheckOwnerThread(function, tag)) return Result::kWrongThread;
    const Awaiting awaiting(*this, *request);
    if (!send()) return Result::kNotSent;
    return Wait(request, answer, timeout_ms, watch);
  }

  // Owner thread: waits for the answer to `request` (just sent); `answer`
  // is an empty response of the expected class.
  Result Wait(INMessage* request, INMessage* answer, uint32_t timeout_ms,
              const ServiceWatch& watch = {});
  // Wait as a boolean: true when the answer came and decoded.
  bool WaitResponse(INMessage* request, INMessage* answer, uint32_t timeout_ms);

 private:
  class WaitSteps;

  // Under lock_: whether some exchange awaits this answer.
  bool _IsAwaitedLocked(uint32_t command, uint32_t sequence) const;
  // Owner thread: the copy of the answer to (command, sequence) out of the
  // slot, if it is there; copies no exchange awaits any more are dropped on
  // the way, the rest stay.
  bool _TakeFromSlot(uint32_t command, uint32_t sequence, std::vector<uint8_t>* copy);

  HWND window_ = nullptr;
  DWORD owner_thread_ = 0;
  DirectSource* direct_ = nullptr;
  // Set (auto-reset) when a copy is left in the slot; set for good by Abort.
  ScopedHandle arrived_;
  ScopedHandle aborted_;
  std::atomic<bool> abort_{false};

  mutable std::mutex lock_;
  // Under lock_: one entry per Awaiting (as many as nested exchanges), and
  // the copies of awaited answers not taken yet, in order of arrival.
  std::vector<std::pair<uint32_t, uint32_t>> awaited_;
  std::vector<std::vector<uint8_t>> slot_;
};

}  // namespace orv
