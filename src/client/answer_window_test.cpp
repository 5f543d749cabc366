// The hidden answer window: answers that no wait takes are freed, and none is
// posted once the window is going.
#include "client/answer_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "client/posted_answers.h"
#include "message/command_table.h"
#include "support/window_probe.h"

namespace orv {

namespace {

int g_alive = 0;

// An answer object that counts its living instances.
struct CountedAnswer : CommandTraits<kCmdSetLoginState2>::Response {
  CountedAnswer() { ++g_alive; }
  ~CountedAnswer() override { --g_alive; }
};

TEST(AnswerWindow, IsAMessageOnlyWindowOfTheSystemClassOnTheCreatingThread) {
  AnswerWindow window;
  const HWND handle = window.Create(L"LumenClientWnd");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ClassOf(handle), L"Message");
  EXPECT_TRUE(IsMessageOnly(handle));
  EXPECT_EQ(GetWindowThreadProcessId(handle, nullptr), GetCurrentThreadId());
  EXPECT_TRUE(window.Destroy());
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(window.Get(), nullptr);
  EXPECT_FALSE(window.Destroy());
}

TEST(AnswerWindow, AnswersDispatchedByAnOrdinaryLoopOrLeftInTheQueueAreFreed) {
  AnswerWindow window;
  ASSERT_NE(window.Create(L"LumenClientWnd"), nullptr);
  ASSERT_TRUE(window.Post(new CountedAnswer));
  ASSERT_TRUE(window.Post(new CountedAnswer));
  EXPECT_EQ(g_alive, 2);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, window.Get(), 0, 0, PM_REMOVE));
  DispatchMessageW(&message);  // the game's own loop
  EXPECT_EQ(g_alive, 1);
  window.Destroy();  // one still queued
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(PostedAnswers::InFlight(), 0u);
}

TEST(AnswerWindow, WithoutAWindowNothingIsPostedAndTheAnswerStaysTheCallers) {
  AnswerWindow window;
  CountedAnswer answer;
  EXPECT_FALSE(window.Post(&answer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  ASSERT_NE(window.Create(L"LumenClientWnd"), nullptr);
  window.Destroy();
  EXPECT_FALSE(window.Post(&answer));
  EXPECT_EQ(PostedAnswers::InFlight(), 0u);
  // Not posted to the thread either.
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
}

TEST(AnswerWindow, DestroyOnAnotherThreadFreesTheQueuedAnswersAndTheOwnerClosesTheWindow) {
  AnswerWindow window;
  const HWND handle = window.Create(L"LumenClientWnd");
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(window.Post(new CountedAnswer));
  ASSERT_TRUE(window.Post(new CountedAnswer));
  bool destroyed = false;
  std::thread([&] { destroyed = window.Destroy(); }).join();
  EXPECT_TRUE(destroyed);
  // Freed at once, without this thread's queue; nothing more is posted.
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(PostedAnswers::InFlight(), 0u);
  CountedAnswer late;
  EXPECT_FALSE(window.Post(&late));
  // The window still lives on its owner's thread, no longer with our
  // procedure: the owner's next run of its queue closes it.
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(g_alive, 1);  // only `late`, which stayed ours
}

TEST(AnswerWindow, DestroyAfterTheOwnerThreadEndedFreesItsAnswers) {
  AnswerWindow window;
  HWND handle = nullptr;
  std::thread([&] {
    handle = window.Create(L"LumenClientWnd");
    window.Post(new CountedAnswer);
  }).join();
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(IsWindow(handle));  // gone with its thread
  EXPECT_EQ(g_alive, 1);
  window.Destroy();
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(PostedAnswers::InFlight(), 0u);
}

}  // namespace

}  // namespace orv
