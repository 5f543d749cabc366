// The process environment: Windows Sockets started for the process, a handle
// to every desktop of its window station, and the banner lines that mark in
// every log where a process started, which program it was and when it ended.
// One per process, created on first use, destroyed by the C runtime's exit
// handlers (process exit, or unloading of the module that created it).
// Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/scoped_handle.h"

namespace orv {

class CProcessEnv {
 public:
  // Creates the environment on the first call (any thread); callers usually
  // want only that side effect.
  static CProcessEnv* Instance();

  ~CProcessEnv();
  CProcessEnv(const CProcessEnv&) = delete;
  CProcessEnv& operator=(const CProcessEnv&) = delete;

  // Desktops opened, null entries included.
  size_t DesktopCount() const { return desktops_.size(); }

  // Local time as the banners print it: "2015/12/16 9:05:07:042".
  static std::string LocalTimeText();

 private:
  CProcessEnv();
  // Runs on the constructing thread, inside EnumDesktopsW.
  static BOOL CALLBACK _OnDesktop(LPWSTR name, LPARAM param);

  std::vector<ScopedDesktop> desktops_;
};

}  // namespace orv
