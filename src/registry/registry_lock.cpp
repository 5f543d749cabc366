#include "registry/registry_lock.h"

#include <windows.h>

#include "diag/tracer.h"
#include "registry/lock_owner.h"

namespace orv {

static_assert(sizeof(int64_t) == sizeof(LONG64), "the owner word is a LONG64");

bool RegistryLock::Create(const std::string& event_name) {
  ORV_TRACE_NAME("RegistryLock::Create");
  Close();
  event_.Reset(CreateEventA(nullptr, FALSE, TRUE, event_name.c_str()));
  if (!event_) return false;

  // The name has a fixed length, so it fits whatever the event's name is.
  const std::string name = lock_owner::SegmentName(event_name);
  owner_mapping_.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          lock_owner::kSegmentSize, name.c_str()));
  void* view = owner_mapping_ ? MapViewOfFile(owner_mapping_.Get(), FILE_MAP_WRITE, 0, 0,
                                              lock_owner::kSegmentSize)
                              : nullptr;
  if (!view) {
    ORV_LOG(kTraceWarning, "[!P-RL-C!] owner segment failed,code = %u, no take-over",
            static_cast<unsigned>(GetLastError()));
    owner_mapping_.Reset();
    return true;
  }
  owner_view_.Reset(view, lock_owner::kSegmentSize, true);
  owner_ = static_cast<volatile int64_t*>(view);
  return true;
}

void RegistryLock::Close() {
  owner_ = nullptr;
  owner_view_.Reset();
  owner_mapping_.Reset();
  event_.Reset();
}

RegistryLock::Entry RegistryLock::Acquire(uint32_t timeout_ms) {
  if (!event_) return kFailed;
  const DWORD w = WaitForSingleObject(event_.Get(), timeout_ms);
  if (w == WAIT_OBJECT_0) {
    if (owner_) InterlockedExchange64(owner_, static_cast<LONG64>(OwnStamp()));
    return kEntered;
  }
  if (w != WAIT_TIMEOUT) return kFailed;
  return owner_ && TakeOverFromDeadOwner() ? kTakenOver : kTimedOut;
}

void RegistryLock::Release() {
  // Only our own stamp is cleared: a word that names someone else is theirs.
  if (owner_) InterlockedCompareExchange64(owner_, 0, static_cast<LONG64>(OwnStamp()));
  SetEvent(event_.Get());
}

bool RegistryLock::TakeOverFromDeadOwner() {
  ORV_TRACE_NAME("RegistryLock::Acquire");
  const LONG64 mine = static_cast<LONG64>(OwnStamp());
  // A compare-exchange that changes nothing: an atomic read on 32-bit too.
  const LONG64 seen = InterlockedCompareExchange64(owner_, 0, 0);
  if (seen == 0 || seen == mine) return false;
  if (StampAlive(static_cast<uint64_t>(seen))) return false;
  // Several waiters may have found the same dead stamp: one replaces it.
  if (InterlockedCompareExchange64(owner_, mine, seen) != seen) return false;
  ORV_LOG(kTraceWarning, "[!P-RL-A!] taken over,pid = %u",
          lock_owner::ProcessId(static_cast<uint64_t>(seen)));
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

bool RegistryLock::StampAlive(uint64_t stamp) {
  ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                   lock_owner::ProcessId(stamp)));
  // No process has that id any more; any other refusal is a doubt.
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
  if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) return false;
  FILETIME creation = {}, exit = {}, kernel = {}, user = {};
  if (!GetProcessTimes(process.Get(), &creation, &exit, &kernel, &user)) return true;
  return creation.dwLowDateTime == lock_owner::CreationTimeLow(stamp);
}

}  // namespace orv
