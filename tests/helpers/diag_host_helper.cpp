// Test helper: loads the probe DLL named first on the command line, runs the
// actions named after it, and ends the process normally, so the DLL's exit
// handlers run as in a game that exits.
//   diag_host_helper <dll path> <action>...
#include <windows.h>

namespace orv {

using ProbeRunFn = int (*)(const char*);

int DiagHostHelperMain(int argc, char** argv) {
  if (argc < 2) return 2;
  HMODULE probe = LoadLibraryA(argv[1]);
  if (probe == nullptr) return 3;
  auto run = reinterpret_cast<ProbeRunFn>(
      reinterpret_cast<void*>(GetProcAddress(probe, "ProbeRun")));
  if (run == nullptr) return 4;
  for (int i = 2; i < argc; ++i) {
    if (!run(argv[i])) return 5;
  }
  return 0;  // the DLL stays loaded until the process ends
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::DiagHostHelperMain(argc, argv);
}
