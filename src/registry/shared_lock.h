// Scoped cross-process lock of a registry: construction waits on the
// manager's lock for at most its time-out; destruction leaves the lock when
// it was entered (or taken over from a holder that died inside it or while
// leaving it: see registry/registry_lock.h).
#pragma once

#include <cstdint>

namespace orv {

class CSharedManagerBase;

class SharedLock {
 public:
  explicit SharedLock(CSharedManagerBase& manager);
  ~SharedLock();
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

  // True when the lock was not entered: the wait timed out, or the manager
  // has no lock to wait on. Then the segment must not be touched.
  bool IsTimeout() const { return !entered_; }
  // WAIT_OBJECT_0 (0) when entered, WAIT_TIMEOUT (258), or WAIT_FAILED.
  uint32_t WaitResult() const { return wait_result_; }

 private:
  CSharedManagerBase& manager_;
  bool entered_ = false;
  uint32_t wait_result_ = 0;
};

}  // namespace orv
