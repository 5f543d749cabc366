// The DLL's entry point: on load, the tracer is set up beside the module.
// Nothing else runs until a factory is called; nothing is done on detach (the
// run-time library closes the log files at process exit).
#include <windows.h>

#include "diag/load_setup.h"

// Runs on the loading thread, under the loader's lock.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) orv::RunLoadTimeSetup(module);
  return TRUE;
}
