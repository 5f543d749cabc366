// Test fixture: one run of registry_test_helper.exe (found beside the test
// program). Waits for the helper's ready event; tells it to quit, or kills it,
// at the end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "process/scoped_handle.h"

class RegistryTestProcess {
 public:
  // Starts the helper with `command`, `group`, a ready event of its own and
  // `numbers`; suspended when asked (Resume starts it).
  RegistryTestProcess(const std::string& command, const std::string& group,
                      const std::vector<std::string>& numbers, bool suspended = false)
      : ready_name_("MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-TESTREADY-" +
                    std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial_)) {
    ready_.Reset(CreateEventA(nullptr, TRUE, FALSE, ready_name_.c_str()));
    quit_.Reset(CreateEventA(nullptr, TRUE, FALSE, (ready_name_ + "-quit").c_str()));
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path, length);
    exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "registry_test_helper.exe";
    std::string line = "\"" + exe + "\" " + command + " \"" + group + "\" " + ready_name_;
    for (const std::string& n : numbers) line += " " + n;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE,
                       suspended ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &info)) {
      process_.Reset(info.hProcess);
      thread_.Reset(info.hThread);
      pid_ = info.dwProcessId;
    }
  }
  ~RegistryTestProcess() {
    SetEvent(quit_.Get());
    if (process_ && WaitForSingleObject(process_.Get(), 10000) == WAIT_TIMEOUT)
      TerminateProcess(process_.Get(), 3);
  }

  DWORD Pid() const { return pid_; }
  // Stops and restarts its main thread (the one that runs the command).
  void Suspend() { SuspendThread(thread_.Get()); }
  void Resume() { ResumeThread(thread_.Get()); }
  // True when the helper did its work and is waiting to quit.
  bool WaitReady() {
    HANDLE both[2] = {ready_.Get(), process_.Get()};
    return process_ && WaitForMultipleObjects(2, both, FALSE, 20000) == WAIT_OBJECT_0;
  }
  // Lets the helper exit; its exit code (0 success), or 99 when it did not end.
  DWORD Quit() {
    SetEvent(quit_.Get());
    if (WaitForSingleObject(process_.Get(), 20000) != WAIT_OBJECT_0) return 99;
    DWORD code = 99;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
  }
  // Ends the helper wherever it is, as a crash would.
  void Kill() {
    TerminateProcess(process_.Get(), 9);
    WaitForSingleObject(process_.Get(), 20000);
  }

 private:
  static inline int serial_ = 0;
  std::string ready_name_;
  ScopedHandle ready_, quit_, process_, thread_;
  DWORD pid_ = 0;
};
