// Test helper: a process to protect and restart. It appends its process id to
// the file named by ORV_PROTEGE_HELPER_LOG (so a test can end every instance),
// then runs for the milliseconds given as its only argument or, when started
// without one (as a restart starts it), for ORV_PROTEGE_HELPER_MS; then exits
// with code 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  char value[64] = {};
  wchar_t log_path[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"ORV_PROTEGE_HELPER_LOG", log_path, MAX_PATH) - 1u < MAX_PATH - 1u) {
    if (FILE* log = _wfopen(log_path, L"a")) {
      std::fprintf(log, "%lu\n", GetCurrentProcessId());
      std::fclose(log);
    }
  }
  DWORD ms = 0;
  if (argc > 1) {
    ms = (DWORD)std::strtoul(argv[1], nullptr, 10);
  } else if (GetEnvironmentVariableA("ORV_PROTEGE_HELPER_MS", value, sizeof value) - 1u <
             sizeof value - 1u) {
    ms = (DWORD)std::strtoul(value, nullptr, 10);
  }
  Sleep(ms);
  return 0;
}
