// The cross-process lock of one registry segment: the named auto-reset event
// every participant waits on, plus two companion named mutexes that only our
// own participants use, so that a holder that dies inside the lock does not
// block the registry for ever.
//
// Why two mutexes. The event is the lock; it cannot tell a dead holder from a
// slow one. A mutex can: when its owner dies, the next wait on it returns
// WAIT_ABANDONED.
//  - "holder" mutex: owned by our participant exactly while it holds the event
//    (taken after the event is won, released before the event is set again).
//    So an abandoned holder mutex means one of ours died inside the lock, with
//    the event still consumed: nobody else, ours or event-only, can win it.
//  - "entry" mutex: owned by our participant for the whole of one attempt to
//    take the lock. Only the entry owner ever looks at the holder mutex
//    without holding the event. Looking means owning it for a moment; if that
//    looker died right then, the holder mutex would be abandoned with the event
//    perhaps won by an event-only participant. The looker dies holding the
//    entry mutex too, so whoever next wins the entry mutex sees WAIT_ABANDONED
//    there, distrusts an abandoned holder mutex for this attempt and clears it.
//
// Taking the lock (time-out T for the whole attempt):
//  1. wait for the entry mutex (T); a time-out is a time-out.
//  2. wait for the event (what is left of T).
//     - won: take the holder mutex (it is free or abandoned; either way it is
//       ours now). Entered.
//     - timed out, entry won cleanly: look at the holder mutex without waiting.
//       Abandoned: the holder died inside; keep the holder mutex and count the
//       still-consumed event as ours (take-over). Entered. Free: the holder is
//       event-only or just leaving; give it back. Owned: a live holder of ours.
//       Both are a time-out.
//     - timed out after an abandoned entry: take and give back the holder
//       mutex to clear any false abandonment. A time-out.
//  3. give back the entry mutex.
// Leaving: give back the holder mutex, then set the event.
//
// Two holders never happen: a take-over happens only while the event is
// consumed by the dead holder, and leaving sets it exactly once. A holder of
// ours that is alive, or one that uses only the event, still makes every
// waiter time out. What this cannot recover (the event stays consumed, as
// without companions): a holder that dies between winning the event and taking
// the holder mutex, or between giving it back and setting the event, and a
// holder that dies while a looker dies as well.
//
// Mutex ownership belongs to a thread: take and leave on the same thread.
#pragma once

#include <cstdint>
#include <string>

#include "base/scoped_handle.h"

namespace orv {

class RegistryLock {
 public:
  // Outcome of Acquire.
  enum Entry { kEntered, kTimedOut, kFailed };

  RegistryLock() = default;
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

  // Creates or opens the named event (auto-reset, initially signalled) and its
  // companions. False when the event cannot be had; without companions the
  // lock still works, only without take-over.
  bool Create(const std::string& event_name);
  void Close();
  bool Valid() const { return event_.Valid(); }

  // `holds_holder` tells Release whether the holder mutex was taken.
  Entry Acquire(uint32_t timeout_ms, bool* holds_holder);
  void Release(bool holds_holder);

  // The companions' names for an event name (for tests and tools).
  static std::string HolderName(const std::string& event_name);
  static std::string EntryName(const std::string& event_name);

 private:
  ScopedHandle event_;
  ScopedHandle holder_;
  ScopedHandle entry_;
};

}  // namespace orv
