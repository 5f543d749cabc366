#include "registry/registry_lock.h"

#include <windows.h>

#include "diag/tracer.h"

namespace orv {

namespace {

static_assert(sizeof(int64_t) == sizeof(LONG64), "the segment's word is a LONG64");

volatile LONG64* Word(volatile int64_t* field) { return reinterpret_cast<volatile LONG64*>(field); }

struct SemaphoreBasicInformation {
  LONG current_count;
  LONG maximum_count;
};
using NtQuerySemaphoreFunction = LONG(NTAPI*)(HANDLE, int information_class, void* information,
                                              ULONG length, ULONG* returned);

// ntdll's NtQuerySemaphore (not in the import libraries), looked up once.
NtQuerySemaphoreFunction QuerySemaphoreFunction() {
  static const NtQuerySemaphoreFunction function = [] {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll ? reinterpret_cast<NtQuerySemaphoreFunction>(
                       reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySemaphore")))
                 : nullptr;
  }();
  return function;
}

// "[!P-RL-C!]" is written once per process: a squatter on one of our names
// would otherwise make every Create write it.
volatile LONG set_up_failure_logged = 0;
bool FirstSetUpFailure() { return InterlockedExchange(&set_up_failure_logged, 1) == 0; }

bool Abandoned(DWORD wait, DWORD count) {
  return wait >= WAIT_ABANDONED_0 && wait < WAIT_ABANDONED_0 + count;
}

}  // namespace

bool RegistryLock::Create(const std::string& event_name) {
  Close();
  event_.Reset(CreateEventA(nullptr, FALSE, TRUE, event_name.c_str()));
  if (!event_) return false;
  if (!OpenOwnObjects(event_name)) {
    segment_ = nullptr;
    segment_view_.Reset();
    segment_mapping_.Reset();
    mutex_.Reset();
    semaphore_.Reset();
  }
  return true;
}

bool RegistryLock::OpenOwnObjects(const std::string& event_name) {
  ORV_TRACE_NAME("RegistryLock::Create");
  if (!QuerySemaphoreFunction()) {
    if (FirstSetUpFailure())
      ORV_LOG(kTraceWarning, "[!P-RL-C!] NtQuerySemaphore missing, no take-over");
    return false;
  }
  // The semaphore before the mutex, and closed after it (Close): whoever has
  // the mutex open has the semaphore open, so a mutex that exists never meets
  // a semaphore made afresh.
  semaphore_.Reset(CreateSemaphoreA(nullptr, lock_owner::kCountMax, lock_owner::kCountMax,
                                    lock_owner::SemaphoreName(event_name).c_str()));
  if (!semaphore_) {
    if (FirstSetUpFailure())
      ORV_LOG(kTraceWarning, "[!P-RL-C!] turn semaphore failed,code = %u, no take-over",
              static_cast<unsigned>(GetLastError()));
    return false;
  }
  const bool semaphore_existed = GetLastError() == ERROR_ALREADY_EXISTS;
  // Owned at once when made afresh (an existing one is only opened).
  mutex_.Reset(CreateMutexA(nullptr, TRUE, lock_owner::MutexName(event_name).c_str()));
  if (!mutex_) {
    if (FirstSetUpFailure())
      ORV_LOG(kTraceWarning, "[!P-RL-C!] owner mutex failed,code = %u, no take-over",
              static_cast<unsigned>(GetLastError()));
    return false;
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    // A fresh mutex: nobody of ours is inside, yet an older semaphore may
    // say one is (a holder of ours that died inside while nobody else of ours
    // had the objects open, its mutex gone with it). Its event cannot be
    // told from a peer's now: the count is put back to "outside" so that the
    // next death is judged right.
    uint32_t count = 0;
    if (semaphore_existed && ReadCount(semaphore_.Get(), &count) &&
        lock_owner::HolderInside(count))
      WaitForSingleObject(semaphore_.Get(), 0);
    ReleaseMutex(mutex_.Get());
  }
  // The names have a fixed length, so they fit whatever the event's name is.
  segment_mapping_.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            lock_owner::kSegmentSize,
                                            lock_owner::SegmentName(event_name).c_str()));
  void* view = segment_mapping_ ? MapViewOfFile(segment_mapping_.Get(), FILE_MAP_WRITE, 0, 0,
                                                lock_owner::kSegmentSize)
                                : nullptr;
  if (!view) {
    if (FirstSetUpFailure())
      ORV_LOG(kTraceWarning, "[!P-RL-C!] owner segment failed,code = %u, no take-over",
              static_cast<unsigned>(GetLastError()));
    return false;
  }
  segment_view_.Reset(view, lock_owner::kSegmentSize, true);
  segment_ = static_cast<volatile lock_owner::OwnerSegment*>(view);
  return true;
}

void RegistryLock::Close() {
  segment_ = nullptr;
  segment_view_.Reset();
  segment_mapping_.Reset();
  mutex_.Reset();
  semaphore_.Reset();
  event_.Reset();
}

RegistryLock::Entry RegistryLock::Acquire(uint32_t timeout_ms) {
  if (!event_) return kFailed;
  if (!mutex_) {
    const DWORD w = WaitForSingleObject(event_.Get(), timeout_ms);
    return w == WAIT_OBJECT_0 ? kEntered : w == WAIT_TIMEOUT ? kTimedOut : kFailed;
  }
  // The event, the mutex and one count, all together or none.
  const HANDLE all[3] = {event_.Get(), mutex_.Get(), semaphore_.Get()};
  const DWORD w = WaitForMultipleObjects(3, all, TRUE, timeout_ms);
  if (w < WAIT_OBJECT_0 + 3) {
    Entered(false);
    return kEntered;
  }
  if (Abandoned(w, 3)) {
    // The mutex's last holder died after its release had set the event.
    Entered(true);
    return kEntered;
  }
  if (w != WAIT_TIMEOUT) return kFailed;
  return TakeOver() ? kTakenOver : kTimedOut;
}

void RegistryLock::Entered(bool after_death) {
  InterlockedExchange64(Word(&segment_->owner), static_cast<LONG64>(OwnStamp()));
  // After a death, and now and then, the count is looked at: a release of
  // the dead one may have set the event without its take (see the header),
  // and the counts must never run out.
  if (!after_death && (entries_++ & (kCountCheckEvery - 1)) != 0) return;
  uint32_t count = 0;
  if (!ReadCount(semaphore_.Get(), &count)) return;
  if (!lock_owner::HolderInside(count)) {
    WaitForSingleObject(semaphore_.Get(), 0);
    ReadCount(semaphore_.Get(), &count);
  }
  if (count < lock_owner::kReplenishBelow)
    ReleaseSemaphore(semaphore_.Get(), static_cast<LONG>(lock_owner::Replenishment(count)),
                     nullptr);
}

void RegistryLock::Release() {
  if (!mutex_) {
    SetEvent(event_.Get());
    return;
  }
  // The set and the take of one count, in one request; then the mutex.
  const DWORD w = SignalObjectAndWait(event_.Get(), semaphore_.Get(), 0, FALSE);
  if (w != WAIT_OBJECT_0) {
    // Refused whole (nothing was set), or set without its take.
    if (w == WAIT_FAILED) SetEvent(event_.Get());
    WaitForSingleObject(semaphore_.Get(), 0);
  }
  // Only our own stamp is cleared: nobody of ours can have written W since.
  InterlockedCompareExchange64(Word(&segment_->owner), 0, static_cast<LONG64>(OwnStamp()));
  ReleaseMutex(mutex_.Get());
}

bool RegistryLock::TakeOver() {
  ORV_TRACE_NAME("RegistryLock::Acquire");
  const DWORD w = WaitForSingleObject(mutex_.Get(), 0);
  if (w != WAIT_ABANDONED) {
    // Free (nobody of ours inside), or held by a live thread of ours: inside,
    // leaving, or looking as we do.
    if (w == WAIT_OBJECT_0) ReleaseMutex(mutex_.Get());
    return false;
  }
  // Its holder died: the count tells whether its release was handled.
  uint32_t count = 0;
  if (!ReadCount(semaphore_.Get(), &count) || !lock_owner::HolderInside(count)) {
    ReleaseMutex(mutex_.Get());
    return false;
  }
  const LONG64 dead = InterlockedExchange64(Word(&segment_->owner),
                                            static_cast<LONG64>(OwnStamp()));
  ORV_LOG(kTraceWarning, "[!P-RL-A!] taken over,pid = %u",
          lock_owner::ProcessId(static_cast<uint64_t>(dead)));
  return true;
}

uint64_t RegistryLock::OwnStamp() {
  static const uint64_t stamp = [] {
    FILETIME creation = {}, exit = {}, kernel = {}, user = {};
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return lock_owner::Stamp(GetCurrentProcessId(), creation.dwLowDateTime);
  }();
  return stamp;
}

bool RegistryLock::ReadCount(HANDLE semaphore, uint32_t* count) {
  const NtQuerySemaphoreFunction query = QuerySemaphoreFunction();
  SemaphoreBasicInformation information = {};
  ULONG returned = 0;
  // Class 0: SemaphoreBasicInformation.
  if (!query || query(semaphore, 0, &information, sizeof information, &returned) < 0 ||
      information.current_count < 0)
    return false;
  *count = static_cast<uint32_t>(information.current_count);
  return true;
}

}  // namespace orv
