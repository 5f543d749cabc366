/*
 * Follows one real window from creation to destruction, asking about its owner with matching,
 * foreign and zero ids.
 */
#include "process/window_owner.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

TEST(WindowOwner, ALiveWindowBelongsToItsOwnProcessOnly) {
  // A message-only window of a system class needs no class registration and never shows on screen.
  HWND window = CreateWindowExW(0, L"Message", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const uint32_t port = PortFromWindow(window);
  const uint32_t own = GetCurrentProcessId();
  EXPECT_TRUE(IsWindowOfProcess(port, own));
  // Neither value is zero here, so the owner comparison itself has to refuse.
  EXPECT_FALSE(IsWindowOfProcess(port, own + 4));
  EXPECT_FALSE(IsWindowOfProcess(port, 0));
  EXPECT_FALSE(IsWindowOfProcess(0, own));
  DestroyWindow(window);
  EXPECT_FALSE(IsWindowOfProcess(port, own)) << "a destroyed window";
}

}  // namespace

}  // namespace orv
