// orvctl: shows the shared-memory registries of this machine read-only,
// calls the state service through orvlumenclient.dll as a game does, and
// checks what a game needs to reach the service (orvctl doctor).
#include <cstdio>
#include <string>
#include <vector>

#include "orvctl_command_table.h"
#include "utf8_arguments.h"

int main() {
  // Names may hold any character: take the command line as UTF-8.
  const std::vector<std::string> arguments = orv::Utf8Arguments();
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::string out;
  std::string error;
  const int code = orv::RunCommandLine(static_cast<int>(argv.size()), argv.data(), &out, &error);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  if (code != 0) std::fprintf(stderr, "orvctl: %s\n", error.c_str());
  return code;
}
