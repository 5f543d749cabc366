#include "command_table.h"

#include <cstring>

#include "registry_commands.h"

namespace {

bool RunHelp(CommandContext& context) {
  context.out = UsageText();
  return true;
}

const Command kCommands[] = {
    {"nodes", "[group]", "the nodes registered in a group", RunNodesCommand},
    {"groups", "", "the group directory of the three segments", RunGroupsCommand},
    {"userdata", "[group]", "the user data of a group", RunUserDataCommand},
    {"csport", "[group]", "the state service's UDP port of a group",
     RunCsPortCommand},
    {"help", "", "this text", RunHelp},
};

}  // namespace

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

std::string UsageText() {
  std::string text = "usage: orvctl <command> [arguments]\n";
  for (const Command& command : kCommands) {
    std::string call = std::string("  ") + command.name;
    if (*command.arguments) call += std::string(" ") + command.arguments;
    if (call.size() < 20) call.append(20 - call.size(), ' ');
    text += call + "  " + command.summary + "\n";
  }
  text += "The group defaults to " + std::string(kDefaultGroup) + ".\n";
  return text;
}

int RunCommandLine(int argc, const char* const* argv, std::string* out,
                   std::string* error) {
  if (argc < 2) {
    *error = "no command given (see: orvctl help)";
    return 1;
  }
  const Command* command = FindCommand(argv[1]);
  if (!command) {
    *error = std::string("unknown command '") + argv[1] + "' (see: orvctl help)";
    return 1;
  }
  CommandContext context;
  for (int i = 2; i < argc; ++i) context.args.emplace_back(argv[i]);
  if (!command->run(context)) {
    *error = context.error.empty() ? "failed" : context.error;
    return 1;
  }
  *out = context.out;
  return 0;
}
