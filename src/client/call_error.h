// The reason a caller gets for a failed call, the Windows way: each slot of
// both interfaces ends by setting the thread's last error (SetLastError) to
// what the operation recorded, ERROR_SUCCESS when it succeeded. The codes
// and their meaning are the error table of the public header.
//
// Recording and setting are apart because the scope traces and log writes
// that run after the operation decided may change the last error: a
// CallError made first in a slot (destroyed last) sets it after them. Calls
// nest on one thread (an operation started by a window procedure during a
// wait), and each slot reports its own.
//
// Threads: per thread; nothing is shared.
#pragma once

#include <windows.h>

namespace orv {

class CallError {
 public:
  CallError();
  // Sets the thread's last error to what was recorded under this call.
  ~CallError();
  CallError(const CallError&) = delete;
  CallError& operator=(const CallError&) = delete;

  // Records the reason of the call in progress on this thread.
  static void Record(DWORD code);
  // Record(code), and the failure result 0, for `return Fail(...)`.
  static int Fail(DWORD code) {
    Record(code);
    return 0;
  }

 private:
  DWORD outer_;
};

}  // namespace orv
