// One orvctl command: its name, how it is called, its help, and the function
// that runs it. A command writes its result into `out` and returns true, or
// puts a one-line reason into `error`, sets `code` and returns false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// orvctl's exit codes (its help lists them).
enum ExitCode : int {
  kExitOk = 0,          // done; a client call answered 1
  kExitFailed = 1,      // a call answered 0, a registry is missing, doctor found a problem
  kExitUsage = 2,       // the command line is wrong; nothing was called
  kExitLibrary = 3,     // orvlumenclient.dll cannot be loaded, or its client cannot start
  kExitNotRunning = 4,  // the state service is not running
};

struct CommandContext {
  std::vector<std::string> args;  // after the command's name, options taken out
  std::string usage;              // "usage: orvctl <name> <arguments>"
  bool wait = false;              // --wait: call even when the service is not running
  std::string out;
  std::string error;
  int code = kExitFailed;         // the exit code when the command fails
};

using CommandRun = bool (*)(CommandContext& context);

struct Command {
  const char* name;
  const char* arguments;  // for the usage text, e.g. "[group]"
  const char* summary;    // one line for the command list
  const char* details;    // for "orvctl help <name>": what it calls and how long it may wait
  const char* example;    // a whole command line
  // The call's answer time-out in ms when it waits for the service (then the
  // command takes --wait); 0 when it does not.
  uint32_t answer_ms;
  CommandRun run;
};

// Fails the command with `reason` and exit code `code`.
inline bool Fail(CommandContext& context, int code, std::string reason) {
  context.code = code;
  context.error = std::move(reason);
  return false;
}

}  // namespace orv
