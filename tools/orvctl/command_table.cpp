#include "command_table.h"

#include <cstring>

#include "client_commands.h"
#include "registry_commands.h"
#include "web_commands.h"

namespace orv {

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
    {"set", "<name1> <name2> <value1> <value2> <value3> <text>",
     "SetLoginState2: record a login state", RunSetCommand},
    {"get", "[--long] <name1> <name2>",
     "GetLoginState2 (text), --long: GetLoginState3 (value, data, text)", RunGetCommand},
    {"delete", "<name1> <name2> [value]", "DelLoginState2", RunDeleteCommand},
    {"list", "[value]", "GetAccountList2: the accounts the service knows", RunListCommand},
    {"clientkey", "<name1> <name2>", "GetClientVKey", RunClientKeyCommand},
    {"gameinfo", "<value1> <value2> <value3> <value4> <name1> <name2>", "SetGameInfo",
     RunGameInfoCommand},
    {"windowgameinfo", "<value1> <value2> <value3> <flag>", "SetWindowGameInfo",
     RunWindowGameInfoCommand},
    {"windowhandle", "<value>", "UpdateWindowGameHandle", RunWindowHandleCommand},
    {"gameupdate", "<value1> <value2>", "UpdateGameInfo", RunGameUpdateCommand},
    {"alive", "", "IsServerAlive of the state client", RunAliveCommand},
    {"web-set", "<name1> <name2> <value1> <value2> <value3> <text>",
     "web SetLoginState", RunWebSetCommand},
    {"web-delete", "<name1> <name2> [value]", "web DelLoginState", RunWebDeleteCommand},
    {"web-list", "", "web GetAccountList", RunWebListCommand},
    {"web-get", "<name>", "web GetLoginState (value, data, text)", RunWebGetCommand},
    {"web-clientkey", "<name> [timeout-ms]", "web GetClientVKey (waits 2000 ms by default)",
     RunWebClientKeyCommand},
    {"web-alive", "", "IsServerAlive of the web client", RunWebAliveCommand},
    {"help", "", "this text", RunHelp},
};

}  // namespace

const Command* FindCommand(const std::string& name) {
  // The comparison is exact and case-sensitive. The pointer returned leads into the static table,
  // so it stays valid for the whole run and is not to be freed.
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
    // Long calls put their summary on a line of its own.
    if (call.size() > 24) call += "\n" + std::string(26, ' ');
    else call.append(26 - call.size(), ' ');
    text += call + command.summary + "\n";
  }
  text += "The group defaults to " + std::string(kDefaultGroup) + ".\n";
  text +=
      "The client commands load orvlumenclient.dll beside orvctl, make one call\n"
      "and print its answer; names and texts are UTF-8, numbers decimal or 0x hex.\n"
      "On failure the reason is the line the DLL logged for the call.\n";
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
  context.usage = std::string("usage: orvctl ") + command->name;
  if (*command->arguments) context.usage += std::string(" ") + command->arguments;
  for (int i = 2; i < argc; ++i) context.args.emplace_back(argv[i]);
  if (!command->run(context)) {
    *error = context.error.empty() ? "failed" : context.error;
    return 1;
  }
  *out = context.out;
  return 0;
}

}  // namespace orv
