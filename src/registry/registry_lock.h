// The cross-process lock of one registry segment: the named auto-reset event
// every participant waits on (the lock itself, shared with participants that
// know nothing else), plus an owner word of our own that lets a waiter take
// over the lock of a holder of ours that died inside it.
//
// The owner word. A 64-bit word in a small named segment beside the event
// (registry/lock_owner.h: its name derives from the event's name, its stamp
// is process id + low half of the process creation time). Only our own
// participants use it; no registry layout contains it.
//  - Entering: wait for the event; once won, stamp the word with our stamp
//    (one interlocked store).
//  - Leaving: clear the word if it holds our stamp (one compare-exchange),
//    then set the event.
//  - Take-over: a wait that timed out reads the word. Zero: the holder is
//    event-only, or one of ours in one of the windows below; a time-out. A
//    stamp whose process has ended, or whose process id now belongs to a
//    process created at another time: the holder died inside, with the event
//    still consumed; one compare-exchange from that stamp to ours makes us
//    the holder. Any other stamp (a live holder, or this process): a time-out.
// So the fast path is the event wait and the set, plus two interlocked
// instructions on a view mapped once per lock object.
//
// Why never two holders. The word holds a stamp only between a holder's
// winning the event and its setting it again, and a dead process never writes
// again; so a stamp of a dead process means the event is still consumed by
// it, and the compare-exchange lets exactly one waiter replace that stamp.
// Event-only participants never touch the word, and a stamp is never taken
// over while its process lives ("alive" whenever the check is in doubt:
// access denied and the like).
//
// Why no waiter delays anyone. Waiting is the event wait alone: a waiter that
// is suspended or dies while waiting holds nothing (the system does not hand
// the event to a suspended waiter).
//
// The windows that remain (the event stays consumed with the word clear, so
// every later wait times out, as with a bare event):
//  - a holder of ours that dies after the system gave it the event and before
//    its stamp: the return from the wait plus one store; under Wine also the
//    wineserver's reply travelling to the waiting thread. A waiter killed at
//    that instant has become such a holder.
//  - a holder of ours that dies after clearing the word and before the set
//    has reached the system: one call's way into the kernel. Under Wine that
//    is the SetEvent request's trip to the wineserver (tens of microseconds),
//    and a TerminateProcess sent by another process shortly before overtakes
//    it there while the victim still runs on (bench/lock_torture.cpp counts
//    these deaths as "leaving"). A wineserver call of its own before the
//    clear would let such a kill arrive first, at one more round trip for
//    every lock.
//    The word cannot be cleared after the set instead: a holder dying between
//    the two would leave its stamp while an event-only participant holds the
//    lock, and a waiter would take that over.
//  - a holder that uses only the event: nobody can tell it died.
//  - a participant of ours whose owner segment could not be set up (logged
//    once by Create): it runs as an event-only participant.
// And for as long as they last:
//  - a holder thread that died while its process lives: the process is
//    alive, so nobody takes over until it ends.
//  - a dead holder whose process cannot be checked (access denied while
//    some other process still holds a handle to it): "alive".
// Suspending a thread right after the system gave it the event makes it a
// suspended holder: the others time out until it runs again.
// A local process that writes the word or sets the event can let two holders
// in; it could always do so by setting the event.
//
// Any thread may acquire and any thread of the same process release. One
// object is used by the threads of its owner (see CSharedManagerBase).
#pragma once

#include <cstdint>
#include <string>

#include "base/scoped_handle.h"
#include "registry/mapped_view.h"

namespace orv {

class RegistryLock {
 public:
  // Outcome of Acquire. kTakenOver: entered by taking over the lock of a
  // holder that died inside it.
  enum Entry { kEntered, kTakenOver, kTimedOut, kFailed };

  RegistryLock() = default;
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

  // Creates or opens the named event (auto-reset, initially signalled) and
  // maps the owner word. False when the event cannot be had. Without the
  // owner word (one "[!P-RL-C!]" Warning line) the lock still works, only
  // without take-over.
  bool Create(const std::string& event_name);
  void Close();
  bool Valid() const { return event_.Valid(); }
  // True when the owner word is mapped, i.e. a dead holder can be taken over.
  bool CanTakeOver() const { return owner_ != nullptr; }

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

 private:
  bool TakeOverFromDeadOwner();

  ScopedHandle event_;
  ScopedHandle owner_mapping_;
  MappedView owner_view_;
  // The owner word in owner_view_ (8-byte aligned: the view's first bytes).
  volatile int64_t* owner_ = nullptr;
};

}  // namespace orv
