// The commands orvctl knows, its help, and the dispatch from a command line
// to one of them. A new command is one entry in the table (command_table.cpp).
#pragma once

#include <string>

#include "command.h"

namespace orv {

// Null when no command has that name.
const Command* FindCommand(const std::string& name);
// The whole help: every command, the options, the exit codes.
std::string UsageText();
// One command's help: its usage, what it calls and an example.
std::string CommandHelp(const Command& command);
// Runs the command line (argv[0] is the program); returns the exit code,
// kExitOk with the result in `out`, or another code with a one-line reason in
// `error` (and, for the doctor, its report in `out`).
int RunCommandLine(int argc, const char* const* argv, std::string* out, std::string* error);

}  // namespace orv
