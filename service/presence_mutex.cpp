/*
 * Creates the named mutex and keeps its handle only when the name was new.
 */
#include "presence_mutex.h"

#include <utility>

namespace orv {

PresenceMutex::Outcome PresenceMutex::Create() {
  ScopedHandle handle(CreateMutexW(nullptr, FALSE, kServiceMutexName));
  if (!handle.Valid()) return Outcome::kFailed;
  // CreateMutexW also returns a handle for an existing name; only the last error tells the two
  // apart.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return Outcome::kAlreadyExists;
  handle_ = std::move(handle);
  return Outcome::kHeld;
}

}  // namespace orv
