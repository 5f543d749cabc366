#include "registry/registry_lock.h"

#include <windows.h>

#include "base/kernel_object_names.h"

namespace orv {

namespace {

// What is left of `timeout_ms` since `start`.
DWORD Remaining(DWORD timeout_ms, DWORD start) {
  if (timeout_ms == INFINITE) return INFINITE;
  const DWORD elapsed = GetTickCount() - start;
  return elapsed >= timeout_ms ? 0 : timeout_ms - elapsed;
}

}  // namespace

std::string RegistryLock::HolderName(const std::string& event_name) {
  return std::string(kRegistryNamePrefix) + "LOCKHOLDER-" + event_name;
}

std::string RegistryLock::EntryName(const std::string& event_name) {
  return std::string(kRegistryNamePrefix) + "LOCKENTRY-" + event_name;
}

bool RegistryLock::Create(const std::string& event_name) {
  Close();
  event_.Reset(CreateEventA(nullptr, FALSE, TRUE, event_name.c_str()));
  if (!event_) return false;
  holder_.Reset(CreateMutexA(nullptr, FALSE, HolderName(event_name).c_str()));
  entry_.Reset(CreateMutexA(nullptr, FALSE, EntryName(event_name).c_str()));
  return true;
}

void RegistryLock::Close() {
  entry_.Reset();
  holder_.Reset();
  event_.Reset();
}

RegistryLock::Entry RegistryLock::Acquire(uint32_t timeout_ms, bool* holds_holder) {
  *holds_holder = false;
  if (!event_) return kFailed;
  const DWORD start = GetTickCount();

  bool entry_held = false;
  bool entry_abandoned = false;
  if (entry_) {
    const DWORD r = WaitForSingleObject(entry_.Get(), timeout_ms);
    if (r == WAIT_TIMEOUT) return kTimedOut;
    entry_held = (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED);
    entry_abandoned = (r == WAIT_ABANDONED);
  }

  Entry result = kFailed;
  const DWORD w = WaitForSingleObject(event_.Get(), Remaining(timeout_ms, start));
  if (w == WAIT_OBJECT_0) {
    result = kEntered;
    if (holder_) {
      const DWORD h = WaitForSingleObject(holder_.Get(), 0);
      *holds_holder = (h == WAIT_OBJECT_0 || h == WAIT_ABANDONED);
    }
  } else if (w == WAIT_TIMEOUT) {
    result = kTimedOut;
    if (holder_ && entry_held) {
      const DWORD h = WaitForSingleObject(holder_.Get(), 0);
      if (h == WAIT_ABANDONED && !entry_abandoned) {
        // The holder died inside the lock; the event it consumed is ours now.
        *holds_holder = true;
        result = kEntered;
      } else if (h == WAIT_OBJECT_0 || h == WAIT_ABANDONED) {
        ReleaseMutex(holder_.Get());
      }
    }
  }
  if (entry_held) ReleaseMutex(entry_.Get());
  return result;
}

void RegistryLock::Release(bool holds_holder) {
  if (holds_holder) ReleaseMutex(holder_.Get());
  SetEvent(event_.Get());
}

}  // namespace orv
