// Test support: a helper program that lies beside the running test, started
// with pipes on its standard input and output as asked; the test reads its
// lines, writes it commands, and waits for it or ends it. Test-only.
//
//   ChildProcess child;
//   child.Start(L"msgwnd_peer.exe", L"--name x", ChildProcess::kPipeInput);
//   const std::string answer = child.Command("send 1");
#pragma once

#include <windows.h>

#include <string>

#include "process/scoped_handle.h"

namespace orv {

class ChildProcess {
 public:
  // Its standard output always comes to us through a pipe; its standard
  // input does when asked, otherwise it is ours.
  enum InputMode { kInheritInput, kPipeInput };

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Closes our handles; a process still running is left running.
  ~ChildProcess() = default;

  // Full path of `name` in the folder of the running executable.
  static std::wstring BesideThisExe(const wchar_t* name);
  // `exe` itself when it is a full path ("C:\..." or "\\..."; a program of
  // another build), otherwise BesideThisExe(exe).
  static std::wstring ProgramPath(const wchar_t* exe);

  // Starts `exe` (a name beside this executable, or a full path) with `arguments`; its
  // standard error is ours. `output_buffer` is the output pipe's size (0: the
  // system's), `creation_flags` go to CreateProcessW as they are. Only the
  // child holds the pipes' other ends, so a read ends when it exits.
  bool Start(const wchar_t* exe, const std::wstring& arguments, InputMode input,
             DWORD output_buffer = 0, DWORD creation_flags = 0);

  // The next line of its output without its line break ("\r" kept); what
  // came before the output ended, when it ended.
  std::string ReadLine();
  // Writes `command` and a line break, then reads the one-line answer.
  std::string Command(const std::string& command);

  // True when the process has ended within `wait_ms`.
  bool WaitExit(DWORD wait_ms);
  // Its exit code into `code` (STILL_ACTIVE while it runs); false when there
  // is no process to ask.
  bool GetExitCode(DWORD* code) const {
    return process_.Valid() && GetExitCodeProcess(process_.Get(), code);
  }
  // True while the process has not ended.
  bool StillRunning() {
    return process_.Valid() && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
  }
  // Ends it at once with `code` and waits up to `wait_ms`; true when it ended.
  bool Terminate(UINT code, DWORD wait_ms);
  // When it still runs: sends `quit_command` and, if it has not ended within
  // `wait_ms`, terminates it with code 1.
  void QuitOrTerminate(const std::string& quit_command, DWORD wait_ms);

  bool Started() const { return process_.Valid(); }
  HANDLE Handle() const { return process_.Get(); }
  // Our end of its standard output, for a reader of our own.
  HANDLE Output() const { return from_child_.Get(); }
  DWORD Pid() const { return pid_; }
  // Closes our handle on the process (it is not ended).
  void CloseProcess() { process_.Reset(); }

 private:
  ScopedHandle process_;
  ScopedHandle to_child_;
  ScopedHandle from_child_;
  DWORD pid_ = 0;
};

}  // namespace orv
