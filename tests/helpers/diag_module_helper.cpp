// Test helper: a DLL that sets itself up at load time exactly as the library
// does, and logs on request, so tests see the files a real module writes.
#include <windows.h>

#include <cstring>

#include "diag/load_setup.h"
#include "diag/process_env.h"
#include "diag/tracer.h"

namespace orv {

// Runs one named action; 0 for an unknown name.
int RunProbeAction(const char* action) {
  if (std::strcmp(action, "levels") == 0) {
    for (int level = 1; level <= 7; ++level) {
      ORV_LOG_AS("Probe::Levels", level, "level %d", level);
    }
  } else if (std::strcmp(action, "breaks") == 0) {
    ORV_LOG_AS("Probe::Breaks", kTraceWarning, "with break\n");
    ORV_LOG_AS("Probe::Breaks", kTraceWarning, "without break");
    ORV_LOG_AS("Probe::Breaks", kTraceWarning, "%s", "");
  } else if (std::strcmp(action, "error") == 0) {
    ORV_LOG_AS("Probe::Error", kTraceError, "failed\n");
  } else if (std::strcmp(action, "warning") == 0) {
    ORV_LOG_AS("Probe::Warning", kTraceWarning, "careful\n");
  } else if (std::strcmp(action, "wide") == 0) {
    Tracer::LogW(__FILE__, "Probe::Wide", __LINE__, "root", kTraceWarning,
                 L"wide %s\n", L"\u4e2d\u0e01x");
  } else if (std::strcmp(action, "env") == 0) {
    CProcessEnv::Instance();
  } else {
    return 0;
  }
  return 1;
}

}  // namespace orv

// Runs on the loading or unloading thread, under the loader's lock.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) orv::RunLoadTimeSetup(module);
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) orv::RunUnloadTeardown();
  return TRUE;
}

extern "C" __declspec(dllexport) int ProbeRun(const char* action) {
  return orv::RunProbeAction(action);
}
