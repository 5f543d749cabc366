// The process environment: Windows Sockets started for the process, a handle
// to every desktop of its window station, and the banner lines that mark in
// every log where a process started, which program it was and when it ended.
// One per process, created on first use, destroyed by the module's unload
// (Destroy) or else by the C runtime's exit handlers at process exit.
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
  // Ends the environment now, closing banner first; the exit handlers then
  // find nothing left to do. For a module being unloaded, on the thread
  // that unloads it.
  static void Destroy();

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
