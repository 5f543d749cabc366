// Test helper: runs msgwnd_peer.exe (found beside the test program) with the
// given arguments, talks to it through its standard input and output, and
// terminates it at the end if it is still running.
#pragma once

#include <windows.h>

#include <string>

#include "process/scoped_handle.h"

class PeerProcess {
 public:
  explicit PeerProcess(const std::wstring& arguments) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe(path, length);
    exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"msgwnd_peer.exe";
    std::wstring command = L"\"" + exe + L"\" " + arguments;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr, our_in = nullptr, our_out = nullptr;
    if (!CreatePipe(&child_in, &our_out, &inherit, 0)) return;
    ScopedHandle child_in_owner(child_in);
    to_child_.Reset(our_out);
    if (!CreatePipe(&our_in, &child_out, &inherit, 0)) return;
    ScopedHandle child_out_owner(child_out);
    from_child_.Reset(our_in);
    SetHandleInformation(our_out, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(our_in, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info))
      return;
    process_.Reset(info.hProcess);
    CloseHandle(info.hThread);
    pid_ = info.dwProcessId;
  }

  ~PeerProcess() {
    if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
      Command("quit");
      if (WaitForSingleObject(process_.Get(), 5000) != WAIT_OBJECT_0)
        TerminateProcess(process_.Get(), 1);
    }
  }

  bool Running() const { return process_.Valid(); }
  DWORD Pid() const { return pid_; }

  // The port the peer announced ("port <hex>"), 0 when it announced none.
  uint32_t WaitPort() {
    std::string line = ReadLine();
    if (line.rfind("port ", 0) != 0) return 0;
    return static_cast<uint32_t>(std::stoul(line.substr(5), nullptr, 16));
  }

  // One command line; the peer answers each with one line.
  std::string Command(const std::string& command) {
    std::string line = command + "\n";
    DWORD written = 0;
    if (!WriteFile(to_child_.Get(), line.data(), (DWORD)line.size(), &written, nullptr))
      return std::string();
    return ReadLine();
  }

  // Ends the peer and waits for it: its window is gone afterwards.
  bool Quit() {
    Command("quit");
    return WaitForSingleObject(process_.Get(), 10000) == WAIT_OBJECT_0;
  }

 private:
  std::string ReadLine() {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(from_child_.Get(), &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    return line;
  }

  ScopedHandle process_;
  ScopedHandle to_child_;
  ScopedHandle from_child_;
  DWORD pid_ = 0;
};
