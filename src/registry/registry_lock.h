// The cross-process lock of one registry segment: the named auto-reset event
// every participant waits on (the lock itself, shared with participants that
// know nothing else), plus two objects of our own beside it that let a
// waiter take over the lock of a holder of ours that died inside it or while
// leaving it.
//
// Our objects (registry/lock_owner.h; named after a hash of the event's
// name; only our own participants use them, no registry layout holds them):
//  - the owner segment: W, the stamp of the holder of ours inside (process
//    id + low half of its process creation time); R, the release record of a
//    holder of ours that is leaving (process id + expected count c); M, the
//    mirror: how many of our releases the system has handled;
//  - the release semaphore S, created with count = maximum = 0x7FFFFFFF.
//    Each release of ours takes one count of it in the system call that
//    sets the event, so its count is 0x7FFFFFFF - M whenever a participant
//    of ours has just entered.
//
//  - Entering: wait for the event; once won, stamp W (one interlocked store).
//    A record left in R belongs to a release that set the event, so one the
//    system has handled: clear it.
//  - Leaving: c = M; R = {pid, c}; M = c + 1; clear W if it holds our stamp;
//    SignalObjectAndWait(event, S, 0): one wineserver request that sets the
//    event and takes one count of S together; then clear R if it still holds
//    our record. S's count thus tells whether the release reached the system.
//  - Take-over, by a wait that timed out:
//    * W holds a stamp whose process has ended (or whose id now belongs to a
//      process created at another time): that holder died inside, or while
//      leaving before it cleared W. One compare-exchange from that stamp to
//      ours makes us the holder.
//    * W is 0 and R holds a record of a process that has ended: S's count
//      0x7FFFFFFF - c says its release never reached the system, and one
//      compare-exchange of R from that record to 0 makes us the holder (then
//      W = our stamp); 0x7FFFFFFF - c - 1 says it did: R is cleared and the
//      wait times out as any other. Anything else: a time-out.
//    Either way the taker resets M from S's count (NtQuerySemaphore, on this
//    path only) and clears R.
//  - A holder puts S's counts back (and M to 0) once M passes 2^30.
// The fast path is the event wait and the one request that sets it, plus a
// few interlocked instructions on a view mapped once per lock object.
//
// Why never two holders. The event is one token: whoever consumed it holds
// the lock until it sets the event again; and a dead process neither writes
// again nor gets a request through to the system.
//  - W holds a stamp only from a holder's winning the event to its clearing
//    W, which comes before its set: a stamp of a dead process means the
//    token is still with it.
//  - M changes only in the hands of the token's holder: by one with each
//    release, whose take the system makes together with its set, and to the
//    count by a taker. So a leaving holder's c is S's count before its own
//    take: the count 0x7FFFFFFF - c with its process ended means its request
//    was never handled and the token is still with it, and a release that
//    was handled never shows that count.
//  - Each of the two states is left by one compare-exchange, so exactly one
//    waiter takes over; neither arises while anyone else holds the token;
//    event-only participants never touch our objects.
//
// Why no waiter delays anyone. Waiting is the event wait alone: a waiter that
// is suspended or dies while waiting holds nothing (the system does not hand
// the event to a suspended waiter).
//
// The windows that remain (the event stays consumed with nothing to tell,
// so every later wait times out, as with a bare event):
//  - a holder of ours that dies after the system gave it the event and before
//    its stamp: the return from the wait plus one store; under Wine also the
//    wineserver's reply travelling to the waiting thread. A waiter killed at
//    that instant has become such a holder; so has a waiter that took over
//    from a record and dies before its stamp (a few instructions).
//  - a leaving holder whose process id belongs to a new process before a
//    waiter looks: a record has no creation time, so it counts as alive.
//  - a holder that uses only the event: nobody can tell it died.
//  - a participant of ours without its objects (logged once by Create): it
//    runs as an event-only participant.
// And for as long as they last:
//  - a holder thread that died while its process lives: the process is
//    alive, so nobody takes over until it ends.
//  - a dead holder whose process cannot be checked (access denied while
//    some other process still holds a handle to it): "alive".
// Suspending a thread right after the system gave it the event makes it a
// suspended holder: the others time out until it runs again.
// One window lets two holders in, under Wine: the wineserver sets the event
// at once but puts the take of S off while the releasing thread is suspended
// (SuspendThread, a debugger) or has a system APC queued (another process
// working on our memory, asynchronous I/O finishing), until the thread runs
// again. A holder killed in between looks as if its release never reached
// the system while the event was set, and a waiter takes over beside whoever
// got the event (unless that was one of ours that had stamped W already);
// M then stays one ahead until the next take-over. A kill alone never splits
// the request: the wineserver handles the kill before it or after it. (A
// take-over while such a thread is suspended but alive leaves M one behind:
// a later death while leaving is then not recovered.)
// A local process that writes our objects or sets the event can let two
// holders in; it could always do so by setting the event.
//
// Any thread may acquire and any thread of the same process release. One
// object is used by the threads of its owner (see CSharedManagerBase).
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
  // holder that died inside it or while leaving it.
  enum Entry { kEntered, kTakenOver, kTimedOut, kFailed };
  // The steps of Release, named for the lock's test helper, whose own build
  // of this lock (ORV_REGISTRY_LOCK_STEPS) stops there; the library has no
  // such hook.
  enum ReleaseStep { kRecorded, kCleared, kSignalled };

  RegistryLock() = default;
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

  // Creates or opens the named event (auto-reset, initially signalled), the
  // release semaphore and the owner segment. False when the event cannot be
  // had. Without the other two (one "[!P-RL-C!]" Warning line) the lock
  // still works, only without take-over.
  bool Create(const std::string& event_name);
  void Close();
  bool Valid() const { return event_.Valid(); }
  // True when a dead holder can be taken over (our objects are there).
  bool CanTakeOver() const { return segment_ != nullptr; }

  // Waits at most `timeout_ms` for the event; on a time-out takes over from
  // a dead holder of ours, if there is one.
  Entry Acquire(uint32_t timeout_ms);
  // Leaves a lock entered or taken over.
  void Release();

  // This process's stamp (registry/lock_owner.h), computed once.
  static uint64_t OwnStamp();
  // False only when the process of `stamp` has certainly ended or its id
  // belongs to a process created at another time.
  static bool StampAlive(uint64_t stamp);
  // The current count of a release semaphore (NtQuerySemaphore); false when
  // it cannot be read.
  static bool ReadReleaseCount(HANDLE semaphore, uint32_t* count);

 private:
  bool OpenOwnObjects(const std::string& event_name);
  // After winning the event.
  void Stamp();
  bool TakeOver();
  // The taker's reset of M and R; `count` is S's count, when read already.
  void ResetAfterTakeOver(const uint32_t* count);
  void Replenish();

  ScopedHandle event_;
  ScopedHandle semaphore_;
  ScopedHandle segment_mapping_;
  MappedView segment_view_;
  // The owner segment in segment_view_ (the view's first bytes).
  volatile lock_owner::OwnerSegment* segment_ = nullptr;
};

}  // namespace orv
