#include "orvctl_command_table.h"

#include "client_commands.h"
#include "doctor.h"
#include "message/command_table.h"
#include "orv_version.h"
#include "registry_commands.h"
#include "web_commands.h"

namespace orv {

namespace {

bool RunHelp(CommandContext& context);

template <uint32_t command>
constexpr uint32_t Waits() {
  return CommandTraits<command>::kAnswerTimeoutMs;
}

const Command kCommands[] = {
    {"nodes", "[group]", "the nodes registered in a group",
     "Shows the node registry of the group read-only, without taking its lock: slot, node id,\n"
     "module, process id, port, state, and whether the process still runs.",
     "orvctl nodes GROUPQUICK200", 0, RunNodesCommand},
    {"groups", "", "the group directory of the three segments",
     "Shows the group names of the three directory segments read-only, with the time each was\n"
     "last active.",
     "orvctl groups", 0, RunGroupsCommand},
    {"userdata", "[group]", "the user data of a group",
     "Shows the key/value items of the group's user-data registry read-only.", "orvctl userdata", 0,
     RunUserDataCommand},
    {"csport", "[group]", "the state service's UDP port of a group",
     "Shows the UDP port that the state service recorded in the group's client-server registry.",
     "orvctl csport", 0, RunCsPortCommand},
    {"doctor", "[path]", "checks and explains what a game needs to reach the service",
     "One line per check, each FAIL with what to do. PATH is the game's program or its folder\n"
     "(default: orvctl's own): the orvlumenclient.dll there (present, of the programs' bitness,\n"
     "its imports found, loaded when it is of orvctl's), the service's presence mutex, its node\n"
     "record and whether its window is alive, its recorded UDP port (someone listens there, and\n"
     "a web GetLoginState of the name orvctl-doctor is answered), node slots marked live whose\n"
     "process has ended, whether each registry lock can be taken within the clients' time-out,\n"
     "the log.config there, and whether the logs folder there can be written.\n"
     "Exit code 0 when no check finds a problem, 1 otherwise.",
     "orvctl doctor C:\\Games\\MyGame\\game.exe", 0, RunDoctorCommand},
    {"set", "<name1> <name2> <value1> <value2> <value3> <text>",
     "SetLoginState2: record a login state",
     "Calls the state client's SetLoginState2 (command 0x20001023). The names are UTF-8, at most\n"
     "64 UTF-16 units each; the text at most 79 bytes.",
     "orvctl set alice north 1 2 0x10 online", Waits<kCmdSetLoginState2>(), RunSetCommand},
    {"get", "[--long] <name1> <name2>",
     "GetLoginState2 (text), --long: GetLoginState3 (value, data, text)",
     "Calls the state client's GetLoginState2 (0x20001021), or with --long GetLoginState3\n"
     "(0x20001029), and shows the answer.",
     "orvctl get --long alice north", Waits<kCmdGetLoginState2>(), RunGetCommand},
    {"delete", "<name1> <name2> [value]", "DelLoginState2",
     "Calls the state client's DelLoginState2 (0x20001025); the value defaults to 0.",
     "orvctl delete alice north", Waits<kCmdDelLoginState2>(), RunDeleteCommand},
    {"list", "[value]", "GetAccountList2: the accounts the service knows",
     "Calls the state client's GetAccountList2 (0x20001017, then 0x20001019) with room for 100\n"
     "accounts; the value (default 0) is passed on to the service.",
     "orvctl list", Waits<kCmdGetAccountIdEntries2>(), RunListCommand},
    {"clientkey", "<name1> <name2>", "GetClientVKey",
     "Calls the state client's GetClientVKey (0x20001035) and shows the answer.",
     "orvctl clientkey alice north", Waits<kCmdGetClientVKey>(), RunClientKeyCommand},
    {"gameinfo", "<value1> <value2> <value3> <value4> <name1> <name2>", "SetGameInfo",
     "Calls the state client's SetGameInfo (0x20001027), which does not wait for an answer.",
     "orvctl gameinfo 1 2 3 4 game window", 0, RunGameInfoCommand},
    {"windowgameinfo", "<value1> <value2> <value3> <flag>", "SetWindowGameInfo",
     "Calls the state client's SetWindowGameInfo (0x20001031), which does not wait; the low byte\n"
     "of the flag travels.",
     "orvctl windowgameinfo 1 2 3 1", 0, RunWindowGameInfoCommand},
    {"windowhandle", "<value>", "UpdateWindowGameHandle",
     "Calls the state client's UpdateWindowGameHandle (0x20001033), which does not wait.",
     "orvctl windowhandle 0x1a2b", 0, RunWindowHandleCommand},
    {"gameupdate", "<value1> <value2>", "UpdateGameInfo",
     "Calls the state client's UpdateGameInfo (0x20001041), which does not wait.",
     "orvctl gameupdate 1 2", 0, RunGameUpdateCommand},
    {"alive", "", "IsServerAlive of the state client",
     "Calls the state client's IsServerAlive: whether the state service's host program runs\n"
     "(its presence mutex exists). Exit code 4 when it does not.",
     "orvctl alive", 0, RunAliveCommand},
    {"web-set", "<name1> <name2> <value1> <value2> <value3> <text>", "web SetLoginState",
     "Calls the web client's SetLoginState (0x20002001) over UDP; limits as for set.",
     "orvctl web-set alice north 1 2 3 online", Waits<kCmdWebSetLoginState>(), RunWebSetCommand},
    {"web-delete", "<name1> <name2> [value]", "web DelLoginState",
     "Calls the web client's DelLoginState (0x20002003) over UDP.", "orvctl web-delete alice north",
     Waits<kCmdWebDelLoginState>(), RunWebDeleteCommand},
    {"web-list", "", "web GetAccountList",
     "Calls the web client's GetAccountList (0x20002005, then 0x20002007) over UDP.",
     "orvctl web-list", Waits<kCmdWebGetAccountIdEntries>(), RunWebListCommand},
    {"web-get", "<name>", "web GetLoginState (value, data, text)",
     "Calls the web client's GetLoginState (0x20002009) over UDP; the name is at most 64 UTF-16\n"
     "units.",
     "orvctl web-get alice", Waits<kCmdWebGetLoginState>(), RunWebGetCommand},
    {"web-clientkey", "<name> [timeout-ms]", "web GetClientVKey",
     "Calls the web client's GetClientVKey (0x20011) over UDP; it waits timeout-ms for the\n"
     "answer, 2000 unless given.",
     "orvctl web-clientkey alice 5000", kDefaultWebKeyTimeoutMs, RunWebClientKeyCommand},
    {"web-alive", "", "IsServerAlive of the web client",
     "Calls the web client's IsServerAlive. Exit code 4 when the service does not run.",
     "orvctl web-alive", 0, RunWebAliveCommand},
    {"help", "[command]", "this text, or one command's",
     "Shows every command, or the usage, details and an example of one.", "orvctl help get", 0,
     RunHelp},
};

const char kVersionLine[] = "orvctl " ORV_VERSION_STRING "\n";

bool RunHelp(CommandContext& context) {
  if (context.args.empty()) {
    context.out = UsageText();
    return true;
  }
  if (context.args.size() > 1) return Fail(context, kExitUsage, context.usage);
  const Command* command = FindCommand(context.args[0]);
  if (!command) {
    return Fail(context, kExitUsage,
                "help: no command '" + context.args[0] + "' (see: orvctl --help)");
  }
  context.out = CommandHelp(*command);
  return true;
}

std::string UsageLine(const Command& command) {
  std::string usage = std::string("usage: orvctl ") + command.name;
  if (command.answer_ms) usage += " [--wait]";
  if (*command.arguments) usage += std::string(" ") + command.arguments;
  return usage;
}

}  // namespace

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

std::string UsageText() {
  std::string text = "usage: orvctl <command> [arguments]   (orvctl help <command>: its details)\n";
  for (const Command& command : kCommands) {
    std::string call = std::string("  ") + command.name;
    if (*command.arguments) call += std::string(" ") + command.arguments;
    // Long calls put their summary on a line of its own.
    if (call.size() > 24)
      call += "\n" + std::string(26, ' ');
    else
      call.append(26 - call.size(), ' ');
    text += call + command.summary + "\n";
  }
  text += "  --version               orvctl's version\n";
  text += "The group defaults to " + std::string(kDefaultGroup) + ".\n";
  text += "The client commands load orvlumenclient.dll beside orvctl, make one call and print its\n"
          "answer; names and texts are UTF-8, numbers decimal or 0x hex. Arguments are checked\n"
          "before the DLL is called. A command that waits for the service first asks whether it\n"
          "runs and stops at once when it does not; --wait calls anyway.\n"
          "Exit codes: 0 done; 1 the call answered 0, a registry is missing, or doctor found a\n"
          "problem; 2 a wrong command line; 3 orvlumenclient.dll cannot be loaded or its client\n"
          "cannot start; 4 the state service is not running.\n";
  return text;
}

std::string CommandHelp(const Command& command) {
  std::string text = UsageLine(command) + "\n" + command.summary + "\n\n" + command.details + "\n";
  if (command.answer_ms) {
    text += "It waits up to " + std::to_string(command.answer_ms) +
            " ms for the answer. When the state service is not running it stops at once\n"
            "with exit code 4; --wait calls anyway.\n";
  }
  text += "\nexample: " + std::string(command.example) + "\n";
  return text;
}

int RunCommandLine(int argc, const char* const* argv, std::string* out, std::string* error) {
  if (argc < 2) {
    *error = "no command given (see: orvctl --help)";
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "/?") {
    *out = UsageText();
    return kExitOk;
  }
  if (first == "--version") {
    *out = kVersionLine;
    return kExitOk;
  }
  const Command* command = FindCommand(first);
  if (!command) {
    *error = "unknown command '" + first + "' (see: orvctl --help)";
    return kExitUsage;
  }
  CommandContext context;
  context.usage = UsageLine(*command);
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      *out = CommandHelp(*command);
      return kExitOk;
    }
    if (argument == "--wait" && command->answer_ms) {
      context.wait = true;
      continue;
    }
    context.args.push_back(argument);
  }
  const bool done = command->run(context);
  *out = context.out;
  if (done) return kExitOk;
  *error = context.error.empty() ? "failed" : context.error;
  return context.code;
}

}  // namespace orv
