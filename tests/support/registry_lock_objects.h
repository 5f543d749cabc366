// Test support: a registry lock's own objects (registry/registry_lock.h), the
// turn semaphore, the owner mutex and the owner segment, opened by name as
// any process of ours would, to look at them and to put them into the
// states a holder leaves at each instant, with the same system calls. For the
// lock's tests, its helper and its torture (bench/lock_torture.cpp).
// Test-only. The mutex belongs to the thread that took it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/scoped_handle.h"
#include "registry/lock_owner.h"
#include "registry/mapped_view.h"
#include "registry/registry_lock.h"

namespace orv {

class RegistryLockObjects {
 public:
  // Opens the objects of the lock whose event is `event_name` (some lock
  // object must have created them).
  explicit RegistryLockObjects(const std::string& event_name)
      : event_(OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, event_name.c_str())),
        semaphore_(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE,
                                  lock_owner::SemaphoreName(event_name).c_str())),
        mutex_(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, lock_owner::MutexName(event_name).c_str())),
        mapping_(OpenFileMappingA(FILE_MAP_WRITE, FALSE,
                                  lock_owner::SegmentName(event_name).c_str())),
        view_(mapping_ ? MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0,
                                       lock_owner::kSegmentSize)
                       : nullptr,
              lock_owner::kSegmentSize, true) {}
  RegistryLockObjects(const RegistryLockObjects&) = delete;
  RegistryLockObjects& operator=(const RegistryLockObjects&) = delete;
  bool Valid() const { return event_ && semaphore_ && mutex_ && view_; }

  // W (registry/lock_owner.h).
  uint64_t Owner() const {
    return static_cast<uint64_t>(InterlockedCompareExchange64(Word(), 0, 0));
  }
  // Clears W if it holds `stamp`, as a release does.
  void ClearOwner(uint64_t stamp) {
    InterlockedCompareExchange64(Word(), 0, static_cast<LONG64>(stamp));
  }
  // The semaphore's count; kNoCount when it cannot be read.
  static constexpr uint32_t kNoCount = 0xFFFFFFFF;
  uint32_t Count() const {
    uint32_t count = 0;
    return RegistryLock::ReadCount(semaphore_.Get(), &count) ? count : kNoCount;
  }
  // What the count says: the last turn handled was an entry.
  bool HolderInside() const { return lock_owner::HolderInside(Count()); }
  // Takes `n` counts; false when one was not there.
  bool Take(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
      if (WaitForSingleObject(semaphore_.Get(), 0) != WAIT_OBJECT_0) return false;
    return true;
  }
  // Takes the event, the mutex and a count in one wait, as an entry of ours
  // does before it stamps W: the WaitForMultipleObjects result.
  DWORD Grab(DWORD timeout_ms) {
    const HANDLE all[3] = {event_.Get(), mutex_.Get(), semaphore_.Get()};
    return WaitForMultipleObjects(3, all, TRUE, timeout_ms);
  }
  // A release's first request (the set and its take), by the thread that
  // entered, which keeps the mutex.
  bool SetAndTake() {
    return SignalObjectAndWait(event_.Get(), semaphore_.Get(), 0, FALSE) == WAIT_OBJECT_0;
  }
  // Only the set: what a release split by a suspension leaves when its
  // thread is killed before the take.
  bool SetOnly() { return SetEvent(event_.Get()) != FALSE; }
  // The mutex alone, at once: the WaitForSingleObject result.
  DWORD TakeMutex() { return WaitForSingleObject(mutex_.Get(), 0); }
  bool ReleaseMutexHeld() { return ReleaseMutex(mutex_.Get()) != FALSE; }
  // Makes them agree with a lock nobody of ours holds (the torture's repair
  // of a stuck lock, with every participant paused): the mutex taken and let
  // go (no longer abandoned), the count "outside", W 0.
  void Reset() {
    const DWORD w = TakeMutex();
    if (HolderInside()) Take(1);
    if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) ReleaseMutexHeld();
    InterlockedExchange64(Word(), 0);
  }

 private:
  volatile LONG64* Word() const { return static_cast<volatile LONG64*>(view_.Get()); }

  ScopedHandle event_;
  ScopedHandle semaphore_;
  ScopedHandle mutex_;
  ScopedHandle mapping_;
  MappedView view_;
};

}  // namespace orv
