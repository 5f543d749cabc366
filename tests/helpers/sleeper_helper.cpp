// Test helper: a process that runs for the number of milliseconds given as its
// only argument (0 = exits at once), then exits with code 7.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  DWORD ms = argc > 1 ? (DWORD)std::strtoul(argv[1], nullptr, 10) : 0;
  Sleep(ms);
  return 7;
}
