// Test support: window_poster.exe (beside the test, src/transport/
// window_poster.cpp) posts window messages to one of the test's windows from
// a process of its own, as any local process can. Test-only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <initializer_list>
#include <string>

#include "testsupport/child_process.h"

namespace orv {

struct ForeignPost {
  // "post" (to the window) or "post-thread" (to the thread that owns it).
  const wchar_t* how;
  UINT message;
  uintptr_t wparam;
  uintptr_t lparam;
};

// Runs window_poster for `window` with `posts`, in order, and waits for it to
// end; its exit code (0: every post was accepted), -1 when it did not run or
// did not end within 10 s. The posts are in the window's queue afterwards.
inline int PostFromAnotherProcess(HWND window, std::initializer_list<ForeignPost> posts) {
  auto hex = [](uintptr_t value) {
    wchar_t text[24];
    std::swprintf(text, 24, L"0x%llx", static_cast<unsigned long long>(value));
    return std::wstring(text);
  };
  std::wstring arguments = hex(reinterpret_cast<uintptr_t>(window));
  for (const ForeignPost& post : posts) {
    arguments += std::wstring(L" ") + post.how + L" " + hex(post.message) + L" " +
                 hex(post.wparam) + L" " + hex(post.lparam);
  }
  ChildProcess poster;
  if (!poster.Start(L"window_poster.exe", arguments, ChildProcess::kInheritInput)) return -1;
  if (!poster.WaitExit(10000)) {
    poster.Terminate(1, 1000);
    return -1;
  }
  DWORD code = 0;
  return poster.GetExitCode(&code) ? static_cast<int>(code) : -1;
}

}  // namespace orv
