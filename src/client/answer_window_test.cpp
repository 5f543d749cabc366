// The client's hidden window: a message-only window of the system class that
// keeps no procedure of this module, destroyed by its owner or, from another
// thread, closed through the owner's queue.
#include "client/answer_window.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <thread>

#include "support/window_probe.h"

namespace orv {

namespace {

TEST(AnswerWindow, IsAMessageOnlyWindowOfTheSystemClassOnTheCreatingThread) {
  AnswerWindow window;
  const HWND handle = window.Create(L"LumenClientWnd");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ClassOf(handle), L"Message");
  EXPECT_TRUE(IsMessageOnly(handle));
  EXPECT_EQ(GetWindowThreadProcessId(handle, nullptr), GetCurrentThreadId());
  // The class's own procedure: nothing of this module runs in the window.
  WNDCLASSEXW info = {sizeof info};
  ASSERT_TRUE(GetClassInfoExW(nullptr, L"Message", &info));
  EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(info.lpfnWndProc));
  EXPECT_TRUE(window.Destroy());
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(window.Get(), nullptr);
  EXPECT_FALSE(window.Destroy());
}

TEST(AnswerWindow, DestroyOnAnotherThreadLetsTheOwnersQueueCloseTheWindow) {
  AnswerWindow window;
  const HWND handle = window.Create(L"LumenClientWnd");
  ASSERT_NE(handle, nullptr);
  bool destroyed = false;
  std::thread([&] { destroyed = window.Destroy(); }).join();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(window.Get(), nullptr);
  // The window still lives on its owner's thread, with the system's default
  // procedure: the owner's next run of its queue closes it.
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_FALSE(IsWindow(handle));
}

TEST(AnswerWindow, DestroyAfterTheOwnerThreadEndedIsHarmless) {
  AnswerWindow window;
  HWND handle = nullptr;
  std::thread([&] { handle = window.Create(L"LumenClientWnd"); }).join();
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(IsWindow(handle));  // gone with its thread
  window.Destroy();
  EXPECT_EQ(window.Get(), nullptr);
}

}  // namespace

}  // namespace orv
