// Test support: window_poster_helper.exe (tests/helpers/window_poster_helper.cpp)
// posts window messages to one of the test's windows from a process of its
// own, as any local process can. Test-only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace orv {

struct ForeignPost {
  // "post" (to the window) or "post-thread" (to the thread that owns it).
  const wchar_t* how;
  UINT message;
  uintptr_t wparam;
  uintptr_t lparam;
};

// Runs the helper for `window` with `posts`, in order, and waits for it to
// end; its exit code (0: every post was accepted), -1 when it did not run or
// did not end in time. The posts are in the window's queue afterwards.
inline int PostFromAnotherProcess(HWND window, std::initializer_list<ForeignPost> posts) {
  auto hex = [](uintptr_t value) {
    wchar_t text[24];
    std::swprintf(text, 24, L"0x%llx", static_cast<unsigned long long>(value));
    return std::wstring(text);
  };
  std::vector<std::wstring> arguments = {hex(reinterpret_cast<uintptr_t>(window))};
  for (const ForeignPost& post : posts) {
    arguments.insert(arguments.end(),
                     {post.how, hex(post.message), hex(post.wparam), hex(post.lparam)});
  }
  return ChildProcess::Run(L"window_poster_helper.exe", arguments, 10000);
}

}  // namespace orv
