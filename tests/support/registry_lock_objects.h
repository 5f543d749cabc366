// Test support: a registry lock's own objects (registry/registry_lock.h), the
// owner segment and the release semaphore, opened by name as any process of
// ours would, to look at them and to craft their states. For the lock's
// tests and its torture (bench/lock_torture.cpp). Test-only.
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
      : mapping_(OpenFileMappingA(FILE_MAP_WRITE, FALSE,
                                  lock_owner::SegmentName(event_name).c_str())),
        view_(mapping_ ? MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0,
                                       lock_owner::kSegmentSize)
                       : nullptr,
              lock_owner::kSegmentSize, true),
        semaphore_(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE,
                                  lock_owner::SemaphoreName(event_name).c_str())) {}
  RegistryLockObjects(const RegistryLockObjects&) = delete;
  RegistryLockObjects& operator=(const RegistryLockObjects&) = delete;
  bool Valid() const { return view_ && semaphore_; }

  // W, R and M (registry/lock_owner.h).
  uint64_t Owner() const { return Read(&Segment()->owner); }
  void SetOwner(uint64_t stamp) { Write(&Segment()->owner, stamp); }
  uint64_t Record() const { return Read(&Segment()->release); }
  void SetRecord(uint64_t record) { Write(&Segment()->release, record); }
  uint32_t Mirror() const { return static_cast<uint32_t>(Segment()->mirror); }
  void SetMirror(uint32_t m) {
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&Segment()->mirror),
                        static_cast<LONG>(m));
  }
  // The semaphore's count; kNoCount when it cannot be read.
  static constexpr uint32_t kNoCount = 0xFFFFFFFF;
  uint32_t Count() const {
    uint32_t count = 0;
    return RegistryLock::ReadReleaseCount(semaphore_.Get(), &count) ? count : kNoCount;
  }
  // Takes `n` counts, as `n` releases would; false when one was not there.
  bool Take(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
      if (WaitForSingleObject(semaphore_.Get(), 0) != WAIT_OBJECT_0) return false;
    return true;
  }
  // Makes them agree with a lock nobody of ours holds or leaves: W and R 0,
  // M from the count (the torture's repair of a stuck lock).
  void Reset() {
    SetOwner(0);
    SetRecord(0);
    const uint32_t count = Count();
    if (count != kNoCount) SetMirror(lock_owner::MirrorFor(count));
  }

 private:
  volatile lock_owner::OwnerSegment* Segment() const {
    return static_cast<volatile lock_owner::OwnerSegment*>(view_.Get());
  }
  static uint64_t Read(volatile int64_t* word) {
    return static_cast<uint64_t>(
        InterlockedCompareExchange64(reinterpret_cast<volatile LONG64*>(word), 0, 0));
  }
  static void Write(volatile int64_t* word, uint64_t value) {
    InterlockedExchange64(reinterpret_cast<volatile LONG64*>(word), static_cast<LONG64>(value));
  }

  ScopedHandle mapping_;
  MappedView view_;
  ScopedHandle semaphore_;
};

}  // namespace orv
