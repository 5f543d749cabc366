// Test support: a process held still, as a hung one is: every thread of
// the process (found in a thread snapshot) is suspended for the object's
// lifetime and resumed when it goes. Threads the process starts meanwhile
// are not held. Runs on the caller's thread; owns its handles on the
// threads. Test-only.
//
//   {
//     SuspendedProcess hung(service.Pid());
//     ASSERT_GT(hung.Threads(), 0u);
//     ... the service answers nothing ...
//   }  // runs again
#pragma once

#include <windows.h>

#include <vector>

#include "base/scoped_handle.h"

namespace orv {

class SuspendedProcess {
 public:
  explicit SuspendedProcess(DWORD pid);
  ~SuspendedProcess() { Resume(); }
  SuspendedProcess(const SuspendedProcess&) = delete;
  SuspendedProcess& operator=(const SuspendedProcess&) = delete;

  // How many threads were suspended.
  size_t Threads() const { return threads_.size(); }
  // Lets them run again (once).
  void Resume();

 private:
  std::vector<ScopedHandle> threads_;
};

}  // namespace orv
