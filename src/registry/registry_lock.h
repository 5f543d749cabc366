// The cross-process lock of one registry segment: the named auto-reset event
// every participant waits on (the lock itself, shared with participants that
// know nothing else), plus objects of our own beside it that let a waiter
// take over the lock of a holder of ours that died at any instant.
//
// Our objects (registry/lock_owner.h; named after a hash of the event's
// name; only our own participants use them, no registry layout holds them):
//  - the owner mutex X: a holder of ours owns it from its entry to the end
//    of its release, so the system marks it abandoned when that holder's
//    thread ends before (its process killed, or the thread alone);
//  - the turn semaphore S, created with count = maximum = 0x7FFFFFFF: every
//    entry of ours and every release of ours takes one count of it, each in
//    the very request that takes or sets the event, so n = 0x7FFFFFFF -
//    count is odd exactly while the last holder of ours has not had its
//    release handled: the event is with it;
//  - the owner segment: W, the stamp of the holder of ours inside (process
//    id + low half of its creation time), for the take-over's log line and
//    for the torture; nothing decides by it.
//
//  - Entering: one wait for all of the event, X and one count of S
//    (WaitForMultipleObjects, bWaitAll), then stamp W. Granted all or none
//    in one request: no instant exists at which a holder of ours has the
//    event and not X. Granted with X abandoned (Wine 8 answers
//    WAIT_ABANDONED_0 whichever index the mutex has, as its own test shows):
//    X's last holder died after its release had set the event (else the event
//    would still be consumed), so this is an ordinary entry; n is made odd
//    again should that release have set the event without its take (below).
//  - Leaving: SignalObjectAndWait(event, S, 0), the set and one take in one
//    request; then clear W; then release X. In that order: X is let go only
//    once the system has handled the release.
//  - Take-over, by a wait that timed out: take X alone, at once. Abandoned
//    and n odd: its holder died with the event (inside, or before its
//    release's request was handled); X is now ours, and so is the event it
//    consumed: kTakenOver ("[!P-RL-A!]" with the pid W names, 0 when it had
//    not stamped yet). Abandoned and n even: it died after its release set
//    the event; X is released again (no longer abandoned) and the wait
//    times out as any other. Free, or held by a live thread: a time-out.
//  - Every 4096th entry of a lock object (its first included) looks at the
//    count: n is made odd if it is not, and a holder puts counts back (an
//    even number, so n keeps its parity) once the count falls below 2^30.
//  - A mutex made afresh while the semaphore already existed (a holder of
//    ours that died inside while no other process of ours had the objects
//    open, its X gone with it) is created owned; its creator makes n even,
//    so that the next death is judged right, then lets X go.
// The fast path is the wait for all three, the request that sets the event,
// the release of X and two interlocked stores.
//
// Why never two holders. The event is one token: whoever consumed it holds
// the lock until it sets the event again, and a dead thread neither writes
// nor gets a request through to the system.
//  - n and X change only in the hands of X's owner (its entry's take, its
//    release's take, a taker's look), so while X is abandoned nothing moves
//    them: what n says is what the dead holder left.
//  - X abandoned with n odd: the dead holder's entry was handled and its set
//    was not; nobody else sets the event: the token is still with it. The
//    first taker to get X is the only one that can see that, since it owns X
//    from then on (and a taker that dies leaves X abandoned with n as it
//    was, for the next).
//  - Event-only participants never touch our objects; one holding the event
//    never makes X abandoned with n odd, since that needs a holder of ours
//    whose set was not handled. So a live event-only peer is never taken
//    over.
//
// Why no death at any instant leaves the lock stuck. Every instant at which a
// holder of ours has the event lies between a grant that gave it X too and a
// handled set; a death there leaves X abandoned and n odd, which the next
// timed-out waiter of ours takes over. A death anywhere else leaves the event
// set (or with somebody alive) and X free or abandoned with n even.
//
// Why no waiter delays anyone. A waiter holds nothing (the system does not
// hand out objects to a suspended waiter, nor part of a wait for all); a
// taker holds X for two quick requests.
//
// The windows that remain (the event stays consumed with nothing to tell,
// so every later wait times out, as with a bare event):
//  - a holder that uses only the event: nobody can tell it died;
//  - a holder of ours that dies inside while no other process of ours has the
//    lock's objects open: X goes with it (the state service keeps them open
//    while it runs);
//  - a participant of ours without its objects (one "[!P-RL-C!]" line per
//    process): it runs as an event-only participant.
// Suspending a thread right after the system gave it the event makes it a
// suspended holder: the others time out until it runs again. Suspending one
// between its release's request and its release of X holds the others of
// ours out (event-only peers go on) until it runs again.
// One window lets two holders in, under Wine: the wineserver sets the event
// at once but puts the take of S off while the releasing thread is suspended
// (SuspendThread, a debugger) or has a system APC queued, until the thread
// runs again. A holder killed in between leaves X abandoned, n odd and the
// event set. The next of ours to win the event enters (abandoned) and mends
// n; but should an event-only peer win it and keep it (or keep winning it)
// until a waiter of ours times out, that waiter takes over beside the peer.
// A kill alone never splits the request: the wineserver handles the kill
// before it or after it. Measured by bench/lock_torture.cpp (--rounds 1000:
// 4000 holders ended inside, killed inside, stopped and killed, killed at a
// uniformly random instant of their loop; 200 waiters killed; event-only
// peers beside them): every death recovered within one time-out, 0 stuck,
// 0 two-holder entries (the torture lets a holder stopped inside its
// release's request go rather than kill it there, so this window is not
// exercised; nothing else is known to open it).
// Cost: three requests to the system per hold against the bare event's two
// (measured 1.50-1.54x of the bare event's wait + set under Wine, uncontended;
// 1.50x at the median of three runs on an idle machine).
// A local process that writes our objects or sets the event can let two
// holders in; it could always do so by setting the event.
//
// Any thread may acquire; the thread that entered must release (X belongs to
// it). One object is used by the threads of its owner (see
// CSharedManagerBase); SharedLock enters and leaves on one thread.
#pragma once

#include <cstdint>
#include <string>

#include "base/scoped_handle.h"
#include "registry/lock_owner.h"
#include "registry/mapped_view.h"

namespace orv {

class RegistryLock {
 public:
  // Outcome of Acquire. kTakenOver: entered by taking over the lock of a
  // holder of ours that died with it.
  enum Entry { kEntered, kTakenOver, kTimedOut, kFailed };

  RegistryLock() = default;
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

  // Creates or opens the named event (auto-reset, initially signalled), the
  // turn semaphore, the owner mutex and the owner segment. False when the
  // event cannot be had. Without the others (one "[!P-RL-C!]" Warning line
  // per process) the lock still works, only without take-over.
  bool Create(const std::string& event_name);
  void Close();
  bool Valid() const { return event_.Valid(); }
  // True when a dead holder can be taken over (our objects are there).
  bool CanTakeOver() const { return segment_ != nullptr; }

  // Waits at most `timeout_ms` for the lock; on a time-out takes over from
  // a dead holder of ours, if there is one.
  Entry Acquire(uint32_t timeout_ms);
  // Leaves a lock entered or taken over, on the thread that entered.
  void Release();

  // This process's stamp (registry/lock_owner.h), computed once.
  static uint64_t OwnStamp();
  // The current count of a turn semaphore (NtQuerySemaphore); false when it
  // cannot be read.
  static bool ReadCount(HANDLE semaphore, uint32_t* count);

 private:
  // Every this many entries the count is looked at (a power of two).
  static constexpr uint32_t kCountCheckEvery = 4096;

  bool OpenOwnObjects(const std::string& event_name);
  // After the wait for all; `after_death`: X came abandoned.
  void Entered(bool after_death);
  bool TakeOver();

  ScopedHandle event_;
  ScopedHandle semaphore_;
  ScopedHandle mutex_;
  ScopedHandle segment_mapping_;
  MappedView segment_view_;
  // The owner segment in segment_view_ (the view's first bytes).
  volatile lock_owner::OwnerSegment* segment_ = nullptr;
  uint32_t entries_ = 0;
};

}  // namespace orv
