// Test support: one run of a helper program that does its work, sets a ready
// event we name on its command line and then waits (up to a minute) for
// "<ready event>-quit" before it exits: the test side (ReadyHelperProcess)
// and the helper side (ReadyThenAwaitQuit) of that exchange. The helpers that
// speak it are node_registry_helper and registry_lock_helper
// (support/node_registry_helper_process.h, support/registry_lock_helper_process.h).
// Runs on the caller's thread. Test-only.
//
//   NodeRegistryHelperProcess holder("lock", kGroup, {});
//   ASSERT_TRUE(holder.WaitReady());      // it holds the lock now
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/kernel_object_names.h"
#include "base/scoped_handle.h"
#include "support/child_process.h"

namespace orv {

class ReadyHelperProcess {
 public:
  // Starts `exe` with `command`, `name`, a ready event of its own and
  // `arguments`; suspended when asked (Resume starts it).
  ReadyHelperProcess(const wchar_t* exe, const std::string& command, const std::string& name,
                     const std::vector<std::string>& arguments, bool suspended)
      : ready_name_(std::string(kRegistryNamePrefix) + "TESTREADY-" +
                    std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial_)) {
    ready_.Reset(CreateEventA(nullptr, TRUE, FALSE, ready_name_.c_str()));
    quit_.Reset(CreateEventA(nullptr, TRUE, FALSE, (ready_name_ + "-quit").c_str()));
    std::vector<std::wstring> wide = {WideFromAnsi(command), WideFromAnsi(name),
                                      WideFromAnsi(ready_name_)};
    for (const std::string& a : arguments) wide.push_back(WideFromAnsi(a));
    child_.Start(exe, wide, ChildProcess::kNoPipes, 0, suspended ? CREATE_SUSPENDED : 0);
  }
  ~ReadyHelperProcess() {
    SetEvent(quit_.Get());
    if (child_.Started() && !child_.WaitExit(10000)) child_.Terminate(3, 0);
  }
  ReadyHelperProcess(const ReadyHelperProcess&) = delete;
  ReadyHelperProcess& operator=(const ReadyHelperProcess&) = delete;

  DWORD Pid() const { return child_.Pid(); }
  // Stops and restarts its main thread (the one that runs the command).
  void Suspend() { child_.Suspend(); }
  void Resume() { child_.Resume(); }
  // True when the helper did its work and is waiting to quit.
  bool WaitReady() {
    HANDLE both[2] = {ready_.Get(), child_.Handle()};
    return child_.Started() && WaitForMultipleObjects(2, both, FALSE, 20000) == WAIT_OBJECT_0;
  }
  // Lets the helper exit; its exit code (0 success), or 99 when it did not end.
  DWORD Quit() {
    SetEvent(quit_.Get());
    const int code = child_.ExitCodeAfter(20000);
    return code == -1 ? 99 : static_cast<DWORD>(code);
  }
  // Ends the helper wherever it is, as a crash would.
  void Kill() { child_.Terminate(9, 20000); }

 private:
  static inline int serial_ = 0;
  std::string ready_name_;
  ScopedHandle ready_, quit_;
  ChildProcess child_;
};

// The helper's side: sets the event named `ready`, waits up to a minute for
// "<ready>-quit" and returns `code` (the helper's exit code).
int ReadyThenAwaitQuit(const char* ready, int code);

}  // namespace orv
