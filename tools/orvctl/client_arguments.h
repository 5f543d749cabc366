// Argument checks and answer rendering shared by the client commands. Every
// check that fails leaves a one-line reason in the context and returns false.
#pragma once

#include <cstdint>
#include <string>

#include "command.h"
#include "dll_log_tail.h"

namespace orv {

// Between `min` and `max` arguments, else the command's usage line.
bool ArgumentCount(CommandContext& context, size_t min, size_t max);
// Takes the option `name` out of the arguments; whether it was there.
bool TakeOption(CommandContext& context, const char* name);
// Argument `index`, a 32-bit number named `what` in the reason.
bool NumberArgument(CommandContext& context, size_t index, const char* what,
                    uint32_t* value);
// The 8-bit `text` of the set operations: 79 bytes at most plus its zero.
bool ShortTextArgument(CommandContext& context, size_t index);

// The arguments of both set commands, "name1 name2 value1 value2 value3 text".
bool SetArguments(CommandContext& context, uint32_t* value1, uint32_t* value2, uint32_t* value3);
// The arguments of both delete commands, "name1 name2 [value]"; `value` is
// left as it is when not given.
bool DeleteArguments(CommandContext& context, uint32_t* value);

// "(name1, name2)": the first `count` arguments, for an answer's first line.
std::string NamesOf(const CommandContext& context, size_t count);

// A client call that answered 0: the reason is the line the DLL logged for
// it, if it logged one.
bool CallFailed(CommandContext& context, const char* operation, const DllLogTail& log);

// The answer of a call on two names that the service answered with 1.
bool ServiceAnswered(CommandContext& context, const char* operation);
// The answer of `operation` (one of the clients' IsServerAlive) that gave `alive`.
bool AliveAnswer(CommandContext& context, const char* operation, int alive);

// An answer text for people; "(empty)" when it has no bytes.
std::string ShownText(const char* buffer, size_t size);

// The answer of the long queries (GetLoginState3, GetClientVKey, the web
// GetLoginState): `value`, the 1024-byte `data` and the 80-byte `text`.
std::string LongAnswer(const char* operation, uint32_t value, const char* data,
                       const char* text, uint32_t text_size);

// The text query buffers and the account list buffers the commands pass.
constexpr uint32_t kTextBytes = 80;
constexpr uint32_t kDataBytes = 1024;
constexpr uint32_t kListEntries = 100;
constexpr uint32_t kEntryBytes = 260;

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
std::string AccountListAnswer(const char* operation, const AccountLists& lists,
                              uint32_t count, uint32_t size);

}  // namespace orv
