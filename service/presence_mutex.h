// The named mutex that shows the state service runs. The clients only open
// it and close it again; the service holds it from start to stop.
#pragma once

#include "process/scoped_handle.h"

namespace orv {

constexpr const wchar_t* kPresenceMutexName =
    L"MAROORV-KESTRELAGENT-8185D07A8E27401395E21B10678937D1-MUTEXNAME";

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
