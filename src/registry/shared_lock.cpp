/*
 * Turns the result of one Acquire into a flag and a Win32 wait code. The destructor releases only
 * if the flag is set, so a guard that timed out leaves the holder's lock alone.
 */
#include "registry/shared_lock.h"

#include <windows.h>

#include "registry/shared_manager_base.h"

namespace orv {

SharedLock::SharedLock(CSharedManagerBase& manager) : manager_(manager) {
  switch (manager_.lock_.Acquire(manager_.lock_timeout_)) {
    case RegistryLock::kEntered:
    case RegistryLock::kTakenOver:
      entered_ = true;
      wait_result_ = WAIT_OBJECT_0;
      break;
    case RegistryLock::kTimedOut:
      wait_result_ = WAIT_TIMEOUT;
      break;
    case RegistryLock::kFailed:
      wait_result_ = WAIT_FAILED;
      break;
  }
}

SharedLock::~SharedLock() {
  if (entered_) manager_.lock_.Release();
}

}  // namespace orv
