// Test support: what a window is.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

// Every window of process `pid`: its top-level windows and its message-only
// windows, which EnumWindows does not list.
inline std::vector<HWND> WindowsOfProcess(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
    void Consider(HWND window) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == pid) found.push_back(window);
    }
    static BOOL CALLBACK OnTopLevel(HWND window, LPARAM self) {
      reinterpret_cast<Search*>(self)->Consider(window);
      return TRUE;
    }
  } search{pid, {}};
  EnumWindows(&Search::OnTopLevel, reinterpret_cast<LPARAM>(&search));
  for (HWND found = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); found != nullptr;
       found = FindWindowExW(HWND_MESSAGE, found, nullptr, nullptr)) {
    search.Consider(found);
  }
  return search.found;
}

}  // namespace orv
