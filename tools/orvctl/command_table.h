// The commands orvctl knows and the dispatch from a command line to one of
// them. A new command is one entry in the table (command_table.cpp).
#pragma once

#include <string>

#include "command.h"

namespace orv {

// Null when no command has that name.
const Command* FindCommand(const std::string& name);
std::string UsageText();
// Runs the command line (argv[0] is the program); returns the exit code,
// 0 with the result in `out`, or 1 with a one-line reason in `error`.
int RunCommandLine(int argc, const char* const* argv, std::string* out,
                   std::string* error);

}  // namespace orv
