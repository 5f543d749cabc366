// Test support: one run of node_registry_helper.exe (beside the test
// program), a second process on a node registry's segment and lock. Waits
// for the helper's ready event; tells it to quit, or ends it, when it goes.
// Runs on the test's thread. Test-only.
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

class NodeRegistryHelperProcess {
 public:
  // Starts the helper with `command`, `group`, a ready event of its own and
  // `numbers`; suspended when asked (Resume starts it).
  NodeRegistryHelperProcess(const std::string& command, const std::string& group,
                            const std::vector<std::string>& numbers, bool suspended = false)
      : ready_name_(std::string(kRegistryNamePrefix) + "TESTREADY-" +
                    std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial_)) {
    ready_.Reset(CreateEventA(nullptr, TRUE, FALSE, ready_name_.c_str()));
    quit_.Reset(CreateEventA(nullptr, TRUE, FALSE, (ready_name_ + "-quit").c_str()));
    std::vector<std::wstring> arguments = {WideFromAnsi(command), WideFromAnsi(group),
                                           WideFromAnsi(ready_name_)};
    for (const std::string& n : numbers) arguments.push_back(WideFromAnsi(n));
    child_.Start(L"node_registry_helper.exe", arguments, ChildProcess::kNoPipes, 0,
                 suspended ? CREATE_SUSPENDED : 0);
  }
  ~NodeRegistryHelperProcess() {
    SetEvent(quit_.Get());
    if (child_.Started() && !child_.WaitExit(10000)) child_.Terminate(3, 0);
  }
  NodeRegistryHelperProcess(const NodeRegistryHelperProcess&) = delete;
  NodeRegistryHelperProcess& operator=(const NodeRegistryHelperProcess&) = delete;

  DWORD Pid() const { return child_.Pid(); }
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

}  // namespace orv
