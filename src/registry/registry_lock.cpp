#include "registry/registry_lock.h"

#include <windows.h>

#include "diag/tracer.h"

#ifdef ORV_REGISTRY_LOCK_STEPS
namespace orv {
// Defined by the lock's test helper (tests/helpers/registry_lock_helper.cpp).
void RegistryLockStep(RegistryLock::ReleaseStep step);
}  // namespace orv
#define ORV_LOCK_STEP(step) RegistryLockStep(RegistryLock::step)
#else
#define ORV_LOCK_STEP(step) static_cast<void>(0)
#endif

namespace orv {

namespace {

static_assert(sizeof(int64_t) == sizeof(LONG64) && sizeof(int32_t) == sizeof(LONG),
              "the segment's words are LONG64 and LONG");

// The segment's words as the interlocked calls take them.
volatile LONG64* Word(volatile int64_t* field) { return reinterpret_cast<volatile LONG64*>(field); }
volatile LONG* Word(volatile int32_t* field) { return reinterpret_cast<volatile LONG*>(field); }

// A compare-exchange that changes nothing: an atomic read on 32-bit too.
LONG64 Read(volatile int64_t* field) { return InterlockedCompareExchange64(Word(field), 0, 0); }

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

// False only when the process `pid` has certainly ended; with
// `creation_time_low`, also when the id belongs to a process created at
// another time.
bool ProcessAlive(DWORD pid, const DWORD* creation_time_low) {
  ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // No process has that id any more; any other refusal is a doubt.
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
  if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) return false;
  if (!creation_time_low) return true;
  FILETIME creation = {}, exit = {}, kernel = {}, user = {};
  if (!GetProcessTimes(process.Get(), &creation, &exit, &kernel, &user)) return true;
  return creation.dwLowDateTime == *creation_time_low;
}

}  // namespace

bool RegistryLock::Create(const std::string& event_name) {
  Close();
  event_.Reset(CreateEventA(nullptr, FALSE, TRUE, event_name.c_str()));
  if (!event_) return false;
  if (!OpenOwnObjects(event_name)) {
    segment_view_.Reset();
    segment_mapping_.Reset();
    semaphore_.Reset();
  }
  return true;
}

bool RegistryLock::OpenOwnObjects(const std::string& event_name) {
  ORV_TRACE_NAME("RegistryLock::Create");
  if (!QuerySemaphoreFunction()) {
    ORV_LOG(kTraceWarning, "[!P-RL-C!] NtQuerySemaphore missing, no take-over");
    return false;
  }
  // The semaphore before the segment, and closed after it (Close): while a
  // segment lives its semaphore does, so a semaphore made afresh (full) never
  // meets an M of earlier releases.
  semaphore_.Reset(CreateSemaphoreA(nullptr, lock_owner::kReleaseCountMax,
                                    lock_owner::kReleaseCountMax,
                                    lock_owner::SemaphoreName(event_name).c_str()));
  if (!semaphore_) {
    ORV_LOG(kTraceWarning, "[!P-RL-C!] release semaphore failed,code = %u, no take-over",
            static_cast<unsigned>(GetLastError()));
    return false;
  }
  // The names have a fixed length, so they fit whatever the event's name is.
  segment_mapping_.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            lock_owner::kSegmentSize,
                                            lock_owner::SegmentName(event_name).c_str()));
  void* view = segment_mapping_ ? MapViewOfFile(segment_mapping_.Get(), FILE_MAP_WRITE, 0, 0,
                                                lock_owner::kSegmentSize)
                                : nullptr;
  if (!view) {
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
  semaphore_.Reset();
  event_.Reset();
}

RegistryLock::Entry RegistryLock::Acquire(uint32_t timeout_ms) {
  if (!event_) return kFailed;
  const DWORD w = WaitForSingleObject(event_.Get(), timeout_ms);
  if (w == WAIT_OBJECT_0) {
    if (segment_) Stamp();
    return kEntered;
  }
  if (w != WAIT_TIMEOUT) return kFailed;
  return segment_ && TakeOver() ? kTakenOver : kTimedOut;
}

void RegistryLock::Stamp() {
  InterlockedExchange64(Word(&segment_->owner), static_cast<LONG64>(OwnStamp()));
  // Its release set the event we won: the system has handled it.
  const LONG64 record = Read(&segment_->release);
  if (record) InterlockedCompareExchange64(Word(&segment_->release), 0, record);
  if (static_cast<uint32_t>(segment_->mirror) > lock_owner::kReplenishAbove) Replenish();
}

void RegistryLock::Release() {
  if (!segment_) {
    SetEvent(event_.Get());
    return;
  }
  const uint32_t expected = static_cast<uint32_t>(segment_->mirror);
  const LONG64 record =
      static_cast<LONG64>(lock_owner::Record(GetCurrentProcessId(), expected));
  InterlockedExchange64(Word(&segment_->release), record);
  ORV_LOCK_STEP(kRecorded);
  InterlockedExchange(Word(&segment_->mirror), static_cast<LONG>(expected + 1));
  // Only our own stamp is cleared: a word that names someone else is theirs.
  InterlockedCompareExchange64(Word(&segment_->owner), 0, static_cast<LONG64>(OwnStamp()));
  ORV_LOCK_STEP(kCleared);
  // The set and the take of one count, in one request.
  if (SignalObjectAndWait(event_.Get(), semaphore_.Get(), 0, FALSE) == WAIT_FAILED)
    SetEvent(event_.Get());
  ORV_LOCK_STEP(kSignalled);
  InterlockedCompareExchange64(Word(&segment_->release), 0, record);
}

bool RegistryLock::TakeOver() {
  ORV_TRACE_NAME("RegistryLock::Acquire");
  const LONG64 mine = static_cast<LONG64>(OwnStamp());
  const LONG64 owner = Read(&segment_->owner);
  if (owner != 0) {
    // A holder inside, or one leaving that had not cleared W yet.
    if (owner == mine || StampAlive(static_cast<uint64_t>(owner))) return false;
    // Several waiters may have found the same dead stamp: one replaces it.
    if (InterlockedCompareExchange64(Word(&segment_->owner), mine, owner) != owner) return false;
    ResetAfterTakeOver(nullptr);
    ORV_LOG(kTraceWarning, "[!P-RL-A!] taken over,pid = %u",
            lock_owner::ProcessId(static_cast<uint64_t>(owner)));
    return true;
  }

  // A holder leaving, one that left, or an event-only holder.
  const LONG64 record = Read(&segment_->release);
  if (record == 0) return false;
  const DWORD pid = lock_owner::RecordProcessId(static_cast<uint64_t>(record));
  if (pid == GetCurrentProcessId() || ProcessAlive(pid, nullptr)) return false;
  uint32_t count = 0;
  if (!ReadReleaseCount(semaphore_.Get(), &count)) return false;
  switch (lock_owner::JudgeRelease(count,
                                   lock_owner::RecordExpected(static_cast<uint64_t>(record)))) {
    case lock_owner::kReached:
      InterlockedCompareExchange64(Word(&segment_->release), 0, record);
      return false;
    case lock_owner::kUnknown:
      return false;
    case lock_owner::kNotReached:
      break;
  }
  // Several waiters may have found the same record: one clears it.
  if (InterlockedCompareExchange64(Word(&segment_->release), 0, record) != record) return false;
  // W was 0 and nobody could win the event since; a stamp there now means the
  // event was set after all (see the window in the header): not ours.
  if (InterlockedCompareExchange64(Word(&segment_->owner), mine, 0) != 0) return false;
  ResetAfterTakeOver(&count);
  ORV_LOG(kTraceWarning, "[!P-RL-A!] taken over,pid = %u", static_cast<unsigned>(pid));
  return true;
}

void RegistryLock::ResetAfterTakeOver(const uint32_t* count) {
  // We hold the token, so no release of ours is on its way: the count is
  // exact (an M that was one ahead after a dead holder's release is mended).
  uint32_t read = 0;
  if (!count && ReadReleaseCount(semaphore_.Get(), &read)) count = &read;
  if (count)
    InterlockedExchange(Word(&segment_->mirror), static_cast<LONG>(lock_owner::MirrorFor(*count)));
  const LONG64 record = Read(&segment_->release);
  if (record) InterlockedCompareExchange64(Word(&segment_->release), 0, record);
}

void RegistryLock::Replenish() {
  uint32_t count = 0;
  if (!ReadReleaseCount(semaphore_.Get(), &count) || count >= lock_owner::kReleaseCountMax) return;
  if (!ReleaseSemaphore(semaphore_.Get(), static_cast<LONG>(lock_owner::kReleaseCountMax - count),
                        nullptr))
    return;
  InterlockedExchange(Word(&segment_->mirror), 0);
}

uint64_t RegistryLock::OwnStamp() {
  static const uint64_t stamp = [] {
    FILETIME creation = {}, exit = {}, kernel = {}, user = {};
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return lock_owner::Stamp(GetCurrentProcessId(), creation.dwLowDateTime);
  }();
  return stamp;
}

bool RegistryLock::StampAlive(uint64_t stamp) {
  const DWORD creation_time_low = lock_owner::CreationTimeLow(stamp);
  return ProcessAlive(lock_owner::ProcessId(stamp), &creation_time_low);
}

bool RegistryLock::ReadReleaseCount(HANDLE semaphore, uint32_t* count) {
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
