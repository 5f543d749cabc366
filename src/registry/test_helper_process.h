// Test support: starts a helper program that lies beside the running test
// executable, and waits for it or ends it. Test-only.
#pragma once

#include <windows.h>

#include <string>

#include "base/module_path.h"
#include "base/scoped_handle.h"

namespace orv {

class TestHelperProcess {
 public:
  // Starts `exe` (a name beside this executable) with `arguments`.
  bool Start(const wchar_t* exe, const std::wstring& arguments) {
    const std::wstring path = PathBesideExe(exe);
    std::wstring command = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &info)) {
      return false;
    }
    process_.Reset(info.hProcess);
    CloseHandle(info.hThread);
    pid_ = info.dwProcessId;
    return true;
  }

  // Exit code, or -1 when it did not end within `timeout_ms`.
  int Wait(DWORD timeout_ms) {
    if (WaitForSingleObject(process_.Get(), timeout_ms) != WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.Get(), &code);
    return static_cast<int>(code);
  }

  void Terminate() {
    if (!process_) return;
    TerminateProcess(process_.Get(), 9);
    WaitForSingleObject(process_.Get(), 5000);
  }

  DWORD Pid() const { return pid_; }

  // Starts, waits up to 20 s and gives the exit code (-1 on failure).
  static int Run(const wchar_t* exe, const std::wstring& arguments) {
    TestHelperProcess helper;
    return helper.Start(exe, arguments) ? helper.Wait(20000) : -1;
  }

 private:
  ScopedHandle process_;
  DWORD pid_ = 0;
};

}  // namespace orv
