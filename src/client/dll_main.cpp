// The DLL's entry point: on load, the tracer is set up beside the module.
// Nothing else runs until a factory is called. An unload (FreeLibrary) ends
// the process environment and closes the log files; at process exit nothing
// is done (the run-time library closes the files).
#include <windows.h>

#include "diag/load_setup.h"

// Runs on the loading or unloading thread, under the loader's lock. A null
// `reserved` on detach means FreeLibrary, not process exit.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) orv::RunLoadTimeSetup(module);
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) orv::RunUnloadTeardown();
  return TRUE;
}
