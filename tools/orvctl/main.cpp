// orvctl: shows the shared-memory registries of this machine read-only, and
// calls the state service through orvlumenclient.dll as a game does.
#include <cstdio>
#include <string>
#include <vector>

#include "command_table.h"
#include "utf8_arguments.h"

int main() {
  // Names may hold any character: take the command line as UTF-8.
  const std::vector<std::string> arguments = orv::Utf8Arguments();
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::string out;
  std::string error;
  const int code = orv::RunCommandLine(static_cast<int>(argv.size()), argv.data(), &out, &error);
  if (code == 0) {
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else {
    std::fprintf(stderr, "orvctl: %s\n", error.c_str());
  }
  std::fflush(stdout);
  return code;
}
