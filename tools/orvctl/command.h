// One orvctl command: its name, how it is called, and the function that runs
// it. A command writes its result into `out` and returns true, or puts a
// one-line reason into `error` and returns false (exit code 1).
#pragma once

#include <string>
#include <vector>

namespace orv {

struct CommandContext {
  std::vector<std::string> args;  // after the command's name
  std::string usage;              // "usage: orvctl <name> <arguments>"
  std::string out;
  std::string error;
};

using CommandRun = bool (*)(CommandContext& context);

struct Command {
  const char* name;
  const char* arguments;  // for the usage text, e.g. "[group]"
  const char* summary;
  CommandRun run;
};

}  // namespace orv
