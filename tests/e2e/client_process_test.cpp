// Both clients of the real DLL in a game process of their own
// (game_helper.exe), against the reference state service, off the
// happy path: another process posts forged timer messages to the game's
// windows, the game releases its client on another thread and frees the
// DLL, and the game frees the DLL while its clients live.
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

// Every message-only window of process `pid`.
std::vector<HWND> MessageOnlyWindowsOf(DWORD pid) {
  std::vector<HWND> windows;
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == pid) windows.push_back(window);
  }
  return windows;
}

// What any local process can hand a window, posted and then sent (up to a
// second each): the responder's timer ids as callers give them (1001 to
// 1004) and as its window runs them (2001 to 2004: the heartbeat,
// protection, group keep-alive and node clean-up handlers run at once
// instead of at their periods), WM_COPYDATA with bytes that are no frame and
// WM_USER+1. A window whose procedure or thread runs unmapped code ends the
// process at the first of them.
void PostAndSendEverything(const std::vector<HWND>& windows) {
  std::vector<WPARAM> timers;
  for (WPARAM id = 1001; id <= 1004; ++id) timers.insert(timers.end(), {id, id + 1000});
  char bytes[16] = "no frame here";
  COPYDATASTRUCT copy = {0, sizeof bytes, bytes};
  for (HWND window : windows) {
    for (WPARAM id : timers) PostMessageW(window, WM_TIMER, id, 0);
    PostMessageW(window, WM_COPYDATA, 0, 0);  // refused: only a send carries data
    PostMessageW(window, WM_USER + 1, 0, 0);
  }
  for (HWND window : windows) {
    DWORD_PTR result = 0;
    for (WPARAM id : timers) {
      SendMessageTimeoutW(window, WM_TIMER, id, 0, SMTO_NORMAL, 1000, &result);
    }
    SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, 1000,
                        &result);
    SendMessageTimeoutW(window, WM_USER + 1, 0, 0, SMTO_NORMAL, 1000, &result);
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
    // Released on another thread than its owner's, the client keeps the DLL
    // loaded for the rest of the process.
    EXPECT_EQ(game.Command("mapped"), "mapped 1");
    EXPECT_EQ(game.Quit(), 0);
  }
}

// The game frees the DLL while both its clients live, or only once it has
// released them. Either way its windows take whatever comes, the clients go
// on answering until they are released, and the last of the two, release
// and FreeLibrary, unmaps the DLL.
TEST_F(ClientProcessTest, FreeLibraryWithClientsAliveUnloadsNothingUntilTheirRelease) {
  for (const bool free_first : {true, false}) {
    SCOPED_TRACE(free_first ? "FreeLibrary, then the release" : "the release, then FreeLibrary");
    GameHelperProcess game(L"both");
    ASSERT_TRUE(game.Ready());
    ASSERT_EQ(game.Command("set ann text"), "set 1");
    if (free_first) {
      EXPECT_EQ(game.Command("free-library"), "freed 1");
    }
    // Two answer windows on the game's thread, the state client's receiver
    // window and the web client's socket server window.
    const std::vector<HWND> windows = MessageOnlyWindowsOf(game.Pid());
    EXPECT_EQ(windows.size(), 4u);
    // The game's thread runs its queue meanwhile, so that what is posted and
    // sent to its answer windows reaches them too.
    ASSERT_EQ(game.Command("pump 3000"), "pumping");
    PostAndSendEverything(windows);
    EXPECT_EQ(game.ReadLine(), "pumped");
    EXPECT_EQ(game.State(), "running");
    ExpectTheGameLivesAndAnswers(game);
    // The release ends the DLL's last reference when FreeLibrary came first;
    // otherwise the game's own FreeLibrary does, right after it.
    EXPECT_EQ(game.Command("release"), "released 0");
    EXPECT_EQ(game.State(), "running");
    EXPECT_EQ(game.Quit(), 0);
  }
}

}  // namespace

}  // namespace orv
