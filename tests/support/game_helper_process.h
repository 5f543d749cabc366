// Test support: a game in a process of its own, game_helper.exe
// (tests/helpers/game_helper.cpp), with a client of the DLL of one kind,
// driven line by line from the test's thread. Test-only.
//
//   GameHelperProcess game(L"state");
//   ASSERT_TRUE(game.Ready());
//   EXPECT_EQ(game.Command("get ann"), "get 1 1 text");
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "support/child_process.h"

namespace orv {

class GameHelperProcess {
 public:
  // `kind` "state", "web" or "both".
  explicit GameHelperProcess(const wchar_t* kind) {
    if (!child_.Start(L"game_helper.exe", {kind}, ChildProcess::kPipeInputOutput)) return;
    unsigned long pid = 0, thread = 0;
    ready_ = std::sscanf(child_.ReadLine().c_str(), "ready %lu %lu", &pid, &thread) == 2;
    main_thread_ = thread;
  }
  ~GameHelperProcess() { child_.QuitOrTerminate("quit", 5000); }
  GameHelperProcess(const GameHelperProcess&) = delete;
  GameHelperProcess& operator=(const GameHelperProcess&) = delete;

  bool Ready() const { return ready_; }
  DWORD Pid() const { return child_.Pid(); }
  // The thread that made the client, and owns its answer window.
  DWORD MainThread() const { return main_thread_; }
  std::string Command(const std::string& command) { return child_.Command(command); }
  // The next line it prints (a command's second line, as "pump" has).
  std::string ReadLine() { return child_.ReadLine(); }
  // "running", or how it ended.
  std::string State() {
    if (child_.StillRunning()) return "running";
    DWORD code = 0;
    child_.GetExitCode(&code);
    char text[48];
    std::snprintf(text, sizeof text, "ended with code %08lx", code);
    return text;
  }
  // Quits and returns its exit code (-1 when it did not end).
  int Quit() {
    child_.Command("quit");
    if (!child_.WaitExit(10000)) return -1;
    DWORD code = 1;
    child_.GetExitCode(&code);
    return static_cast<int>(code);
  }

 private:
  ChildProcess child_;
  bool ready_ = false;
  DWORD main_thread_ = 0;
};

}  // namespace orv
