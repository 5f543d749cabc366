#include "client_commands.h"

#include <cstdint>
#include <string>

#include "answer_text.h"
#include "client_arguments.h"
#include "client_session.h"
#include "dll_log_tail.h"

namespace orv {

namespace {

// Commands whose answer is not awaited: 1 means the request went out.
bool SentOnly(CommandContext& context, const char* operation, int result,
              const DllLogTail& log) {
  if (!result) return CallFailed(context, operation, log);
  context.out = std::string(operation) + " -> 1 (sent; the client awaits no answer)\n";
  return true;
}

}  // namespace

bool RunSetCommand(CommandContext& context) {
  uint32_t v1, v2, v3;
  if (!SetArguments(context, &v1, &v2, &v3)) return false;
  StateSession client;
  if (!client.Open(&context.error)) return false;
  DllLogTail log;
  if (!client->SetLoginState2(context.args[0].c_str(), context.args[1].c_str(), v1, v2, v3,
                              context.args[5].c_str())) {
    return CallFailed(context, "SetLoginState2", log);
  }
  return ServiceAnswered(context, "SetLoginState2");
}

bool RunGetCommand(CommandContext& context) {
  const bool long_form = TakeOption(context, "--long");
  if (!ArgumentCount(context, 2, 2)) return false;
  StateSession client;
  if (!client.Open(&context.error)) return false;
  const char* name1 = context.args[0].c_str();
  const char* name2 = context.args[1].c_str();
  LongQuery query;
  DllLogTail log;
  if (!long_form) {
    if (!client->GetLoginState2(name1, name2, query.text, &query.size))
      return CallFailed(context, "GetLoginState2", log);
    context.out = "GetLoginState2" + NamesOf(context, 2) + " -> 1\ntext   " +
                  ShownText(query.text, query.size < kTextBytes ? query.size : kTextBytes) + "\n";
    return true;
  }
  if (!client->GetLoginState3(name1, name2, &query.value, query.data, query.text, &query.size))
    return CallFailed(context, "GetLoginState3", log);
  context.out = query.Answer(context, "GetLoginState3", 2);
  return true;
}

bool RunDeleteCommand(CommandContext& context) {
  uint32_t value = 0;
  if (!DeleteArguments(context, &value)) return false;
  StateSession client;
  if (!client.Open(&context.error)) return false;
  DllLogTail log;
  if (!client->DelLoginState2(context.args[0].c_str(), context.args[1].c_str(), value))
    return CallFailed(context, "DelLoginState2", log);
  return ServiceAnswered(context, "DelLoginState2");
}

bool RunListCommand(CommandContext& context) {
  uint32_t value = 0;
  if (!ArgumentCount(context, 0, 1)) return false;
  if (context.args.size() == 1 && !NumberArgument(context, 0, "value", &value)) return false;
  StateSession client;
  if (!client.Open(&context.error)) return false;
  AccountLists lists;
  unsigned int count = kListEntries;
  unsigned int size = kEntryBytes;
  DllLogTail log;
  if (!client->GetAccountList2(value, lists.pt, lists.id, &count, &size))
    return CallFailed(context, "GetAccountList2", log);
  context.out = AccountListAnswer("GetAccountList2", lists, count, size);
  return true;
}

bool RunClientKeyCommand(CommandContext& context) {
  if (!ArgumentCount(context, 2, 2)) return false;
  StateSession client;
  if (!client.Open(&context.error)) return false;
  LongQuery query;
  DllLogTail log;
  if (!client->GetClientVKey(context.args[0].c_str(), context.args[1].c_str(), &query.value,
                             query.data, query.text, &query.size)) {
    return CallFailed(context, "GetClientVKey", log);
  }
  context.out = query.Answer(context, "GetClientVKey", 2);
  return true;
}

bool RunGameInfoCommand(CommandContext& context) {
  uint32_t v[4];
  if (!ArgumentCount(context, 6, 6) || !NumberArgument(context, 0, "value1", &v[0]) ||
      !NumberArgument(context, 1, "value2", &v[1]) || !NumberArgument(context, 2, "value3", &v[2]) ||
      !NumberArgument(context, 3, "value4", &v[3])) {
    return false;
  }
  StateSession client;
  if (!client.Open(&context.error)) return false;
  DllLogTail log;
  return SentOnly(context, "SetGameInfo",
                  client->SetGameInfo(v[0], v[1], v[2], v[3], context.args[4].c_str(),
                                      context.args[5].c_str()),
                  log);
}

bool RunWindowGameInfoCommand(CommandContext& context) {
  uint32_t v[4];
  if (!ArgumentCount(context, 4, 4) || !NumberArgument(context, 0, "value1", &v[0]) ||
      !NumberArgument(context, 1, "value2", &v[1]) || !NumberArgument(context, 2, "value3", &v[2]) ||
      !NumberArgument(context, 3, "flag", &v[3])) {
    return false;
  }
  StateSession client;
  if (!client.Open(&context.error)) return false;
  DllLogTail log;
  return SentOnly(context, "SetWindowGameInfo",
                  client->SetWindowGameInfo(v[0], v[1], v[2], static_cast<int>(v[3])), log);
}

bool RunWindowHandleCommand(CommandContext& context) {
  uint32_t value;
  if (!ArgumentCount(context, 1, 1) || !NumberArgument(context, 0, "value", &value)) return false;
  StateSession client;
  if (!client.Open(&context.error)) return false;
  DllLogTail log;
  return SentOnly(context, "UpdateWindowGameHandle", client->UpdateWindowGameHandle(value), log);
}

bool RunGameUpdateCommand(CommandContext& context) {
  uint32_t v1, v2;
  if (!ArgumentCount(context, 2, 2) || !NumberArgument(context, 0, "value1", &v1) ||
      !NumberArgument(context, 1, "value2", &v2)) {
    return false;
  }
  StateSession client;
  if (!client.Open(&context.error)) return false;
  DllLogTail log;
  return SentOnly(context, "UpdateGameInfo", client->UpdateGameInfo(v1, v2), log);
}

bool RunAliveCommand(CommandContext& context) {
  if (!ArgumentCount(context, 0, 0)) return false;
  StateSession client;
  if (!client.Open(&context.error)) return false;
  return AliveAnswer(context, "IsServerAlive", client->IsServerAlive());
}

}  // namespace orv
