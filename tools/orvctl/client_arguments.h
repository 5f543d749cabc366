// Argument checks and answer rendering shared by the client commands. Every
// check that fails leaves a one-line reason in the context, with the exit
// code kExitUsage, and returns false: nothing reaches the DLL that it would
// refuse.
#pragma once

#include <cstdint>
#include <string>

#include "command.h"
#include "failure_reason.h"
#include "message/record_fields.h"

namespace orv {

// Between `min` and `max` arguments, else the command's usage line.
bool ArgumentCount(CommandContext& context, size_t min, size_t max);
// Takes the option `name` out of the arguments; whether it was there.
bool TakeOption(CommandContext& context, const char* name);
// Argument `index`, a 32-bit number named `what` in the reason.
bool NumberArgument(CommandContext& context, size_t index, const char* what, uint32_t* value);
// Argument `index`, a name that travels as UTF-16: 64 units at most.
bool NameArgument(CommandContext& context, size_t index, const char* what);
// The 8-bit `text` of the set operations: 79 bytes at most plus its zero.
bool ShortTextArgument(CommandContext& context, size_t index);

// The arguments of both set commands, "name1 name2 value1 value2 value3 text".
bool SetArguments(CommandContext& context, uint32_t* value1, uint32_t* value2, uint32_t* value3);
// The arguments of both delete commands, "name1 name2 [value]"; `value` is
// left as it is when not given.
bool DeleteArguments(CommandContext& context, uint32_t* value);

// "(name1, name2)": the first `count` arguments, for an answer's first line.
std::string NamesOf(const CommandContext& context, size_t count);

// Before an awaited call: false with kExitNotRunning when `alive` (the
// client's IsServerAlive) is 0, unless --wait was given.
bool ServiceRunning(CommandContext& context, const char* operation, int alive, uint32_t timeout_ms);

// The system's millisecond clock, to time a call.
uint64_t NowMs();

// A client call that answered 0 after `elapsed_ms`: the reason from the call's
// time-out and what the registries show of the service.
bool CallFailed(CommandContext& context, const char* operation, Network network,
                uint32_t timeout_ms, uint64_t elapsed_ms);

// Runs `call` (a client operation, 1 or 0); on 0 fails the command with the
// reason.
template <class Call>
bool Called(CommandContext& context, const char* operation, Network network, uint32_t timeout_ms,
            Call call) {
  const uint64_t start = NowMs();
  if (call()) return true;
  return CallFailed(context, operation, network, timeout_ms, NowMs() - start);
}

// An awaited call of `client` (a ClientSession): the service's presence
// first, then the call.
template <class Session, class Call>
bool AwaitedCall(CommandContext& context, Session& client, const char* operation, Network network,
                 uint32_t timeout_ms, Call call) {
  return ServiceRunning(context, operation, client->IsServerAlive(), timeout_ms) &&
         Called(context, operation, network, timeout_ms, call);
}

// Opens a client session (toolkit/client_session.h) for a command: when the
// DLL does not load or its factory returns null, the command fails with that
// reason and the exit code kExitLibrary.
template <class Session>
bool OpenForCommand(Session& session, CommandContext& context) {
  std::string error;
  return session.Open(&error) || Fail(context, kExitLibrary, error);
}

// The answer of a call on two names that the service answered with 1.
bool ServiceAnswered(CommandContext& context, const char* operation);
// The answer of a call that is not awaited and answered 1.
bool SentOnly(CommandContext& context, const char* operation);
// The answer of `operation` (one of the clients' IsServerAlive) that gave `alive`.
bool AliveAnswer(CommandContext& context, const char* operation, int alive);

// An answer text for people; "(empty)" when it has no bytes.
std::string ShownText(const char* buffer, size_t size);

// The answer of the long queries (GetLoginState3, GetClientVKey, the web
// GetLoginState): `value`, the 1024-byte `data` and the 80-byte `text`.
std::string LongAnswer(const char* operation, uint32_t value, const char* data, const char* text,
                       uint32_t text_size);

// The text query buffers and the account list buffers the commands pass:
// the sizes the DLL's size queries report.
// (The header's size queries: 80-byte texts, 100 entries of 260 bytes.)
constexpr uint32_t kTextBytes = kShortTextBytes;
constexpr uint32_t kDataBytes = kLongTextBytes;
constexpr uint32_t kListEntries = kAccountEntryCount;
constexpr uint32_t kEntryBytes = 260;
// A name travels in a UTF-16 field whose last unit is its terminator.
constexpr size_t kNameUnits = kUtf16FieldUnits - 1;

// The buffers a long query fills, and its answer for `operation` named with
// the first `names` arguments.
struct LongQuery {
  unsigned int value = 0;
  char data[kDataBytes] = {};
  char text[kTextBytes] = {};
  unsigned int size = kTextBytes;
  std::string Answer(const CommandContext& context, const char* operation, size_t names) const;
};

// `count` accounts of the two parallel lists, each entry `size` bytes.
struct AccountLists {
  AccountLists();
  char* pt[kListEntries];
  char* id[kListEntries];
  char storage[2][kListEntries][kEntryBytes];
};
std::string AccountListAnswer(const char* operation, const AccountLists& lists, uint32_t count,
                              uint32_t size);

}  // namespace orv
