// Test support: the one launcher of other programs in the tests and
// benchmarks. Starts a program that lies beside the running executable (or
// another build's, by its full path) with its arguments quoted
// (base/command_line.h) and, as asked, pipes on its standard input, output and
// error; the caller reads its lines, writes it commands, and waits for it or
// ends it. Runs on the caller's thread; the object owns our handles on the
// process and on our ends of the pipes. Test-only.
//
//   ChildProcess child;
//   child.Start(L"msgwnd_peer_helper.exe", {L"raw", L"0001a2b4"},
//               ChildProcess::kPipeInputOutput);
//   const std::string answer = child.Command("listen");
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/scoped_handle.h"

namespace orv {

class ChildProcess {
 public:
  // Which of its standard streams come to us through pipes; those that do
  // not it shares with us. Without any pipe it inherits no handle of ours.
  enum Pipes : unsigned {
    kNoPipes = 0,
    kPipeInput = 1,
    kPipeOutput = 2,
    kPipeError = 4,
    kPipeInputOutput = kPipeInput | kPipeOutput,
  };

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Closes our handles; a process still running is left running.
  ~ChildProcess() = default;

  // `exe` itself when it is a full path ("C:\..." or "\\..."; a program of
  // another build), otherwise `exe` beside the running executable
  // (PathBesideExe).
  static std::wstring ProgramPath(const wchar_t* exe);

  // Starts `exe` (a name beside this executable, or a full path) with
  // `arguments`, each quoted. `pipe_buffer` is the size of the output and
  // error pipes (0: the system's); `creation_flags` go to CreateProcessW as
  // they are (CREATE_SUSPENDED: Resume starts it). Only the child holds the
  // pipes' other ends, so a read ends when it exits.
  bool Start(const wchar_t* exe, const std::vector<std::wstring>& arguments,
             unsigned pipes = kNoPipes, DWORD pipe_buffer = 0, DWORD creation_flags = 0);
  // The same with the text after the program's name given as it stands, for
  // tests of a program's own command-line parsing.
  bool StartWithCommandLine(const wchar_t* exe, const std::wstring& command_tail,
                            unsigned pipes = kNoPipes, DWORD pipe_buffer = 0,
                            DWORD creation_flags = 0);

  // Starts `exe` without pipes and waits up to `wait_ms`: its exit code, -1
  // when it did not start or not end in time (it is then ended).
  static int Run(const wchar_t* exe, const std::vector<std::wstring>& arguments,
                 DWORD wait_ms = 20000);

  // The next line of its output without its line break ("\r" kept); what
  // came before the output ended, when it ended.
  std::string ReadLine();
  // Writes `line` and a line break; false when it cannot be written.
  bool WriteLine(const std::string& line);
  // Writes `command` and a line break, then reads the one-line answer.
  std::string Command(const std::string& command);

  // True when the process has ended within `wait_ms`.
  bool WaitExit(DWORD wait_ms);
  // Its exit code once it ended within `wait_ms`; -1 when it did not.
  int ExitCodeAfter(DWORD wait_ms);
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
  // Lets a process started with CREATE_SUSPENDED run, or its main thread
  // after Suspend.
  void Resume() { ResumeThread(thread_.Get()); }
  // Stops its main thread (SuspendThread).
  void Suspend() { SuspendThread(thread_.Get()); }

  bool Started() const { return process_.Valid(); }
  HANDLE Handle() const { return process_.Get(); }
  // Our ends of its standard output and error, for a reader of our own.
  HANDLE Output() const { return from_child_.Get(); }
  HANDLE Error() const { return error_from_child_.Get(); }
  DWORD Pid() const { return pid_; }
  // Closes our handles on the process (it is not ended).
  void CloseProcess() {
    process_.Reset();
    thread_.Reset();
  }

 private:
  bool Launch(const std::wstring& path, std::wstring command_line, unsigned pipes,
              DWORD pipe_buffer, DWORD creation_flags);

  ScopedHandle process_;
  ScopedHandle thread_;
  ScopedHandle to_child_;
  ScopedHandle from_child_;
  ScopedHandle error_from_child_;
  DWORD pid_ = 0;
};

// An argument held as 8-bit text in the system's code page (what the A calls
// give) as ChildProcess takes it.
std::wstring WideFromAnsi(const std::string& text);

}  // namespace orv
