// orvctl: shows the shared-memory registries of this machine read-only.
#include <cstdio>
#include <string>

#include "command_table.h"

int main(int argc, char** argv) {
  std::string out;
  std::string error;
  const int code = RunCommandLine(argc, argv, &out, &error);
  if (code == 0) {
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else {
    std::fprintf(stderr, "orvctl: %s\n", error.c_str());
  }
  std::fflush(stdout);
  return code;
}
