// Test support: what a window is.
#pragma once

#include <windows.h>

#include <string>

namespace orv {

inline std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// True when `window` is among the message-only windows of class "Message".
inline bool IsMessageOnly(HWND window) {
  for (HWND found = FindWindowExW(HWND_MESSAGE, nullptr, L"Message", nullptr); found != nullptr;
       found = FindWindowExW(HWND_MESSAGE, found, L"Message", nullptr)) {
    if (found == window) return true;
  }
  return false;
}

}  // namespace orv
