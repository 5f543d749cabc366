#include "client_commands.h"

#include <cstdint>
#include <string>

#include "answer_text.h"
#include "client_arguments.h"
#include "message/command_table.h"
#include "toolkit/client_session.h"

namespace orv {

namespace {

// Decides how a failed call is explained: for window messages, CallFailed looks for registered
// service nodes and not for a UDP port.
constexpr Network kNetwork = Network::kWindowMessages;

template <uint32_t command>
constexpr uint32_t TimeoutOf() {
  // A compile-time constant from the message table, which the help text also draws on. It is used
  // for the messages about a failure; it is not passed to the client call itself.
  return CommandTraits<command>::kAnswerTimeoutMs;
}

// A call that is not awaited: 1 means the request went out.
template <class Call>
bool NotAwaited(CommandContext& context, const char* operation, Call call) {
  // The time-out of 0 states that no answer is awaited. There is no presence check on this path,
  // so the request is sent even when no service runs, and SentOnly adds a note if no node is
  // registered.
  return Called(context, operation, kNetwork, 0, call) && SentOnly(context, operation);
}

}  // namespace

bool RunSetCommand(CommandContext& context) {
  uint32_t v1, v2, v3;
  if (!SetArguments(context, &v1, &v2, &v3)) return false;
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  if (!AwaitedCall(context, client, "SetLoginState2", kNetwork, TimeoutOf<kCmdSetLoginState2>(),
                   [&] {
                     return client->SetLoginState2(context.args[0].c_str(), context.args[1].c_str(),
                                                   v1, v2, v3, context.args[5].c_str());
                   })) {
    return false;
  }
  return ServiceAnswered(context, "SetLoginState2");
}

bool RunGetCommand(CommandContext& context) {
  const bool long_form = TakeOption(context, "--long");
  if (!ArgumentCount(context, 2, 2) || !NameArgument(context, 0, "name1") ||
      !NameArgument(context, 1, "name2")) {
    return false;
  }
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  const char* name1 = context.args[0].c_str();
  const char* name2 = context.args[1].c_str();
  LongQuery query;
  if (!long_form) {
    if (!AwaitedCall(
            context, client, "GetLoginState2", kNetwork, TimeoutOf<kCmdGetLoginState2>(),
            [&] { return client->GetLoginState2(name1, name2, query.text, &query.size); })) {
      return false;
    }
    context.out = "GetLoginState2" + NamesOf(context, 2) + " -> 1\ntext   " +
                  ShownText(query.text, query.size < kTextBytes ? query.size : kTextBytes) + "\n";
    return true;
  }
  if (!AwaitedCall(context, client, "GetLoginState3", kNetwork, TimeoutOf<kCmdGetLoginState3>(),
                   [&] {
                     return client->GetLoginState3(name1, name2, &query.value, query.data,
                                                   query.text, &query.size);
                   })) {
    return false;
  }
  context.out = query.Answer(context, "GetLoginState3", 2);
  return true;
}

bool RunDeleteCommand(CommandContext& context) {
  uint32_t value = 0;
  if (!DeleteArguments(context, &value)) return false;
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  if (!AwaitedCall(
          context, client, "DelLoginState2", kNetwork, TimeoutOf<kCmdDelLoginState2>(), [&] {
            return client->DelLoginState2(context.args[0].c_str(), context.args[1].c_str(), value);
          })) {
    return false;
  }
  return ServiceAnswered(context, "DelLoginState2");
}

bool RunListCommand(CommandContext& context) {
  uint32_t value = 0;
  if (!ArgumentCount(context, 0, 1)) return false;
  if (context.args.size() == 1 && !NumberArgument(context, 0, "value", &value)) return false;
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  AccountLists lists;
  unsigned int count = kListEntries;
  unsigned int size = kEntryBytes;
  if (!AwaitedCall(
          context, client, "GetAccountList2", kNetwork, TimeoutOf<kCmdGetAccountIdEntries2>(),
          [&] { return client->GetAccountList2(value, lists.pt, lists.id, &count, &size); })) {
    return false;
  }
  context.out = AccountListAnswer("GetAccountList2", lists, count, size);
  return true;
}

bool RunClientKeyCommand(CommandContext& context) {
  if (!ArgumentCount(context, 2, 2) || !NameArgument(context, 0, "name1") ||
      !NameArgument(context, 1, "name2")) {
    return false;
  }
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  LongQuery query;
  if (!AwaitedCall(context, client, "GetClientVKey", kNetwork, TimeoutOf<kCmdGetClientVKey>(), [&] {
        return client->GetClientVKey(context.args[0].c_str(), context.args[1].c_str(), &query.value,
                                     query.data, query.text, &query.size);
      })) {
    return false;
  }
  context.out = query.Answer(context, "GetClientVKey", 2);
  return true;
}

bool RunGameInfoCommand(CommandContext& context) {
  uint32_t v[4];
  if (!ArgumentCount(context, 6, 6) || !NumberArgument(context, 0, "value1", &v[0]) ||
      !NumberArgument(context, 1, "value2", &v[1]) ||
      !NumberArgument(context, 2, "value3", &v[2]) ||
      !NumberArgument(context, 3, "value4", &v[3]) || !NameArgument(context, 4, "name1") ||
      !NameArgument(context, 5, "name2")) {
    return false;
  }
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  return NotAwaited(context, "SetGameInfo", [&] {
    return client->SetGameInfo(v[0], v[1], v[2], v[3], context.args[4].c_str(),
                               context.args[5].c_str());
  });
}

bool RunWindowGameInfoCommand(CommandContext& context) {
  uint32_t v[4];
  if (!ArgumentCount(context, 4, 4) || !NumberArgument(context, 0, "value1", &v[0]) ||
      !NumberArgument(context, 1, "value2", &v[1]) ||
      !NumberArgument(context, 2, "value3", &v[2]) || !NumberArgument(context, 3, "flag", &v[3])) {
    return false;
  }
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  return NotAwaited(context, "SetWindowGameInfo", [&] {
    return client->SetWindowGameInfo(v[0], v[1], v[2], static_cast<int>(v[3]));
  });
}

bool RunWindowHandleCommand(CommandContext& context) {
  uint32_t value;
  if (!ArgumentCount(context, 1, 1) || !NumberArgument(context, 0, "value", &value)) return false;
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  return NotAwaited(context, "UpdateWindowGameHandle",
                    [&] { return client->UpdateWindowGameHandle(value); });
}

bool RunGameUpdateCommand(CommandContext& context) {
  uint32_t v1, v2;
  if (!ArgumentCount(context, 2, 2) || !NumberArgument(context, 0, "value1", &v1) ||
      !NumberArgument(context, 1, "value2", &v2)) {
    return false;
  }
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  return NotAwaited(context, "UpdateGameInfo", [&] { return client->UpdateGameInfo(v1, v2); });
}

bool RunAliveCommand(CommandContext& context) {
  if (!ArgumentCount(context, 0, 0)) return false;
  StateSession client;
  if (!OpenForCommand(client, context)) return false;
  return AliveAnswer(context, "IsServerAlive", client->IsServerAlive());
}

}  // namespace orv
