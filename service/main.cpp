// orv-state-service.exe: the reference state service (see README.md).
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "diag/load_setup.h"
#include "diag/string_convert.h"
#include "state_service_app.h"

int main() {
  orv::RunLoadTimeSetup(GetModuleHandleW(nullptr));
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  // Index 0 is the program name; if the split failed, the service starts with no arguments.
  for (int i = 1; argv != nullptr && i < count; ++i) args.push_back(orv::WideToUtf8(argv[i]));
  // CommandLineToArgvW returns one block, which its caller releases with LocalFree.
  if (argv != nullptr) LocalFree(argv);
  return orv::RunStateService(args);
}
