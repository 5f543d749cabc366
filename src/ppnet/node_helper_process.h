// Test support: runs ppnet_node_helper.exe (beside the test program) as a
// node in its own process, talks to it through its standard input and output,
// and ends it when it goes if it still runs. Test-only.
//
//   NodeHelperProcess helper(L"--group ORVTNODE1 --module 7102");
//   ASSERT_TRUE(helper.Started());         // read its "node ..." line
//   helper.Command("send 0 7101 ORVTNODE1");
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "process/scoped_handle.h"

class NodeHelperProcess {
 public:
  // `restart_arguments`, when given, goes into ORV_PPNET_HELPER_ARGS of the
  // helper's environment: what a copy of it restarted without a command line
  // runs with.
  explicit NodeHelperProcess(const std::wstring& arguments,
                             const std::wstring& restart_arguments = std::wstring()) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe(path, length);
    exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"ppnet_node_helper.exe";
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
    if (!restart_arguments.empty())
      SetEnvironmentVariableW(L"ORV_PPNET_HELPER_ARGS", restart_arguments.c_str());
    const BOOL created = CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info);
    if (!restart_arguments.empty()) SetEnvironmentVariableW(L"ORV_PPNET_HELPER_ARGS", nullptr);
    if (!created) return;
    process_.Reset(info.hProcess);
    CloseHandle(info.hThread);
    pid_ = info.dwProcessId;
    const std::string line = ReadLine();
    unsigned id = 0, port = 0;
    unsigned long pid = 0;
    if (std::sscanf(line.c_str(), "node %u %x %lu", &id, &port, &pid) == 3) {
      node_id_ = id;
      port_ = port;
    }
  }

  ~NodeHelperProcess() {
    if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
      Command("quit");
      if (WaitForSingleObject(process_.Get(), 5000) != WAIT_OBJECT_0)
        TerminateProcess(process_.Get(), 1);
    }
  }
  NodeHelperProcess(const NodeHelperProcess&) = delete;
  NodeHelperProcess& operator=(const NodeHelperProcess&) = delete;

  // True when the helper runs and announced its node.
  bool Started() const { return process_.Valid() && port_ != 0; }
  DWORD Pid() const { return pid_; }
  uint32_t NodeId() const { return node_id_; }
  uint32_t Port() const { return port_; }
  HANDLE Handle() const { return process_.Get(); }

  // One command line; the helper answers each with one line (without its
  // line break here).
  std::string Command(const std::string& command) {
    const std::string line = command + "\n";
    DWORD written = 0;
    if (!WriteFile(to_child_.Get(), line.data(), (DWORD)line.size(), &written, nullptr))
      return std::string();
    return ReadLine();
  }

  // Stops the node and waits for the process to end.
  bool Quit() {
    Command("quit");
    return WaitForSingleObject(process_.Get(), 10000) == WAIT_OBJECT_0;
  }

  // Ends the process at once, leaving its node record behind.
  bool Kill() {
    TerminateProcess(process_.Get(), 1);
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
  uint32_t node_id_ = 0;
  uint32_t port_ = 0;
};
