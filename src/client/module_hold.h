// ModuleHold: the loader reference by which a client keeps orvlumenclient.dll
// loaded from its factory to its release, so that a FreeLibrary of the
// program's own reference while clients live unmaps nothing their threads,
// windows and timers still run.
//
// The reference has to be let go by code that does not return into the DLL:
// the release ends with a tail call of FreeLibrary (client/tail_free_library.h),
// which unmaps the DLL only when that was its last reference and then returns
// straight to the program. A release on another thread than the one that made
// the client keeps the reference for the rest of the process: the owner thread
// may still be running the DLL's code for that client (its window procedure, a
// call), and nothing can tell when it has left it.
//
// Threads: Take on the factory's thread (the client's owner); Give once, on
// the releasing thread, as the client is destroyed. In a program that links
// the client in (a test) there is no DLL to hold, and neither does anything.
#pragma once

#include <windows.h>

namespace orv {

class ModuleHold {
 public:
  // The calling thread becomes the owner.
  ModuleHold();
  ~ModuleHold() = default;
  ModuleHold(const ModuleHold&) = delete;
  ModuleHold& operator=(const ModuleHold&) = delete;

  // One more loader reference on the module that holds this code, unless it
  // is the program itself. False when the loader refuses (its error kept).
  bool Take();
  // The module whose reference the caller lets go of once it has left the
  // DLL's code; null when none is held or the release runs on another thread
  // than the owner's (the reference is then kept). Once.
  HMODULE Give();

 private:
  HMODULE module_ = nullptr;
  const DWORD owner_thread_;
};

}  // namespace orv
