// Both clients of the real DLL in a game process of their own
// (game_helper.exe), against the reference state service, off the
// happy path: another process posts forged timer messages to the game's
// windows, and the game releases its client on another thread and frees the
// DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/game_helper_process.h"
#include "support/state_service_process.h"
#include "support/window_probe.h"

namespace orv {

namespace {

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
void ExpectTheGameLivesAndAnswers(GameHelperProcess& game) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(game.Command("get ann"), "get 1 1 text") << round;
  }
  EXPECT_EQ(game.State(), "running");
}

class ClientProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.WaitReady()); }
  StateServiceProcess service_;
};

TEST_F(ClientProcessTest, ForgedTimersPostedToTheAnswerWindowAreNeverCalled) {
  for (const wchar_t* kind : kKinds) {
    SCOPED_TRACE(Narrow(kind));
    GameHelperProcess game(kind);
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
    GameHelperProcess game(kind);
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
    GameHelperProcess game(kind);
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
