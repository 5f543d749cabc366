// Both clients of the real DLL in a game process of their own
// (lumen_client_helper.exe), against the reference state service, off the
// happy path: another process posts forged timer messages to the game's
// windows, and the game releases its client on another thread and frees the
// DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/state_service_process.h"
#include "client/window_probe.h"
#include "testsupport/child_process.h"

namespace orv {

namespace {

// lumen_client_helper.exe with a client of one kind, driven line by line.
class GameProcess {
 public:
  explicit GameProcess(const wchar_t* kind) {
    if (!child_.Start(L"lumen_client_helper.exe", kind, ChildProcess::kPipeInput)) return;
    unsigned long pid = 0, thread = 0;
    ready_ = std::sscanf(child_.ReadLine().c_str(), "ready %lu %lu", &pid, &thread) == 2;
    main_thread_ = thread;
  }
  ~GameProcess() { child_.QuitOrTerminate("quit", 5000); }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  bool Ready() const { return ready_; }
  DWORD Pid() const { return child_.Pid(); }
  // The thread that made the client, and owns its answer window.
  DWORD MainThread() const { return main_thread_; }
  std::string Command(const std::string& command) { return child_.Command(command); }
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

const wchar_t* const kKinds[] = {L"state", L"web"};

std::string Narrow(const wchar_t* text) { return std::string(text, text + wcslen(text)); }

// WM_TIMER and WM_SYSTIMER (0x0118) whose lParam names ExitProcess, which
// lies at the same address in every process of the session: a loop that
// dispatches one ends the process.
void PostForgedTimers(const std::vector<HWND>& windows) {
  const LPARAM exit_process = reinterpret_cast<LPARAM>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ExitProcess")));
  ASSERT_NE(exit_process, 0);
  for (HWND window : windows) {
    EXPECT_TRUE(PostMessageW(window, WM_TIMER, 1, exit_process));
    EXPECT_TRUE(PostMessageW(window, 0x0118, 1, exit_process));
  }
}

// The game's client, once its windows hold forged timers, keeps answering.
void ExpectTheGameLivesAndAnswers(GameProcess& game) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(game.Command("get ann"), "get 1 1 text") << round;
  }
  EXPECT_EQ(game.State(), "running");
}

class ClientProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.Ready()); }
  StateServiceProcess service_;
};

TEST_F(ClientProcessTest, ForgedTimersPostedToTheAnswerWindowAreNeverCalled) {
  for (const wchar_t* kind : kKinds) {
    SCOPED_TRACE(Narrow(kind));
    GameProcess game(kind);
    ASSERT_TRUE(game.Ready());
    ASSERT_EQ(game.Command("set ann text"), "set 1");
    // The game's thread has no window but the client's answer window.
    std::vector<HWND> answer_windows;
    for (HWND window : WindowsOfProcess(game.Pid())) {
      if (GetWindowThreadProcessId(window, nullptr) == game.MainThread() &&
          ClassOf(window) == L"Message") {
        answer_windows.push_back(window);
      }
    }
    ASSERT_EQ(answer_windows.size(), 1u);
    PostForgedTimers(answer_windows);
    // Each wait pumps the answer window's queue.
    ExpectTheGameLivesAndAnswers(game);
    EXPECT_EQ(game.Quit(), 0);
  }
}

TEST_F(ClientProcessTest, ForgedTimersPostedToEveryWindowOfAClientProcessAreNeverCalled) {
  for (const wchar_t* kind : kKinds) {
    SCOPED_TRACE(Narrow(kind));
    GameProcess game(kind);
    ASSERT_TRUE(game.Ready());
    ASSERT_EQ(game.Command("set ann text"), "set 1");
    // The answer window and the receiving thread's window at least.
    const std::vector<HWND> windows = WindowsOfProcess(game.Pid());
    ASSERT_GE(windows.size(), 2u);
    PostForgedTimers(windows);
    ExpectTheGameLivesAndAnswers(game);
    EXPECT_EQ(game.Quit(), 0);
  }
}

TEST_F(ClientProcessTest, AReleaseOnAnotherThreadThenFreeLibraryLeavesNoWindowBehind) {
  for (const wchar_t* kind : kKinds) {
    SCOPED_TRACE(Narrow(kind));
    GameProcess game(kind);
    ASSERT_TRUE(game.Ready());
    ASSERT_EQ(game.Command("set ann text"), "set 1");
    // Released and the DLL freed elsewhere; then the game's thread runs its
    // queue, which holds a message for each window: none may reach DLL code.
    EXPECT_EQ(game.Command("release-elsewhere"), "released 0");
    EXPECT_EQ(game.State(), "running");
    EXPECT_EQ(game.Quit(), 0);
  }
}

}  // namespace

}  // namespace orv
