/*
 * Wraps a Windows slim reader/writer lock in scope guards whose constructors acquire it, or try
 * to, and whose destructors release it.
 */
#include "registry/view_lock.h"

#include <windows.h>

namespace orv {

namespace {

// Srw reinterprets a plain pointer member as the lock, so the sizes must match.
static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");

PSRWLOCK Srw(void*& storage) { return reinterpret_cast<PSRWLOCK>(&storage); }

}  // namespace

ViewLock::Shared::Shared(ViewLock& lock) : lock_(lock) {
  AcquireSRWLockShared(Srw(lock_.srw_));
}

ViewLock::Shared::~Shared() { ReleaseSRWLockShared(Srw(lock_.srw_)); }

ViewLock::TryShared::TryShared(ViewLock& lock)
    : lock_(lock), held_(TryAcquireSRWLockShared(Srw(lock_.srw_)) != 0) {}

ViewLock::TryShared::~TryShared() {
  // An SRWLOCK must not be released without being held, so a failed try skips this.
  if (held_) ReleaseSRWLockShared(Srw(lock_.srw_));
}

ViewLock::Exclusive::Exclusive(ViewLock& lock) : lock_(lock) {
  AcquireSRWLockExclusive(Srw(lock_.srw_));
}

ViewLock::Exclusive::~Exclusive() { ReleaseSRWLockExclusive(Srw(lock_.srw_)); }

}  // namespace orv
