// The named mutex that shows the state service runs. The clients only open
// it and close it again; the service holds it from start to stop.
#pragma once

#include "base/kernel_object_names.h"
#include "base/scoped_handle.h"

namespace orv {

class PresenceMutex {
 public:
  enum class Outcome { kHeld, kAlreadyExists, kFailed };

  // Creates the mutex. When it exists already, another service (or something
  // posing as one) runs: the handle is let go again and kAlreadyExists says so.
  Outcome Create();
  void Release() { handle_.Reset(); }

 private:
  ScopedHandle handle_;
};

}  // namespace orv
