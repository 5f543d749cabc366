#include "client_arguments.h"

#include <windows.h>

#include <algorithm>

#include "answer_text.h"
#include "argument_number.h"
#include "base/meeting_point.h"
#include "diag/string_convert.h"
#include "segment_text.h"
#include "service_state.h"
#include "text_table.h"

namespace orv {

bool ArgumentCount(CommandContext& context, size_t min, size_t max) {
  if (context.args.size() >= min && context.args.size() <= max) return true;
  return Fail(context, kExitUsage, context.usage);
}

bool TakeOption(CommandContext& context, const char* name) {
  auto at = std::find(context.args.begin(), context.args.end(), name);
  if (at == context.args.end()) return false;
  // Later arguments move down by one, so this has to happen before any of them is addressed by
  // index. Only the first match goes; a repeated option stays behind and is counted as an ordinary
  // argument.
  context.args.erase(at);
  return true;
}

bool NumberArgument(CommandContext& context, size_t index, const char* what,
                    uint32_t* value) {
  if (ParseU32(context.args[index], value)) return true;
  return Fail(context, kExitUsage,
              std::string(what) + ": '" + AnswerText(context.args[index].c_str(), 64) +
                  "' is not a 32-bit number (decimal or 0x hexadecimal)");
}

bool NameArgument(CommandContext& context, size_t index, const char* what) {
  // The limit applies to UTF-16 units, not to bytes or characters: a character outside the basic
  // plane takes four bytes in UTF-8 but two units here.
  const size_t units = Utf8ToWide(context.args[index].c_str()).size();
  if (units <= kNameUnits) return true;
  return Fail(context, kExitUsage,
              std::string(what) + ": at most " + std::to_string(kNameUnits) +
                  " UTF-16 units (this one has " + std::to_string(units) + ")");
}

bool ShortTextArgument(CommandContext& context, size_t index) {
  const size_t length = context.args[index].size();
  // Strictly less, because the terminating zero needs the last byte: with 80 bytes, a text of 79
  // passes and one of 80 fails.
  if (length < kTextBytes) return true;
  return Fail(context, kExitUsage,
              "text: at most " + std::to_string(kTextBytes - 1) + " bytes (this one has " +
                  std::to_string(length) + ")");
}

bool SetArguments(CommandContext& context, uint32_t* value1, uint32_t* value2, uint32_t* value3) {
  // The count check makes indexes 0 to 5 valid for the rest of the chain. The outputs are written
  // one by one, so after a false return some may still be unset and none should be read.
  return ArgumentCount(context, 6, 6) && NameArgument(context, 0, "name1") &&
         NameArgument(context, 1, "name2") && NumberArgument(context, 2, "value1", value1) &&
         NumberArgument(context, 3, "value2", value2) &&
         NumberArgument(context, 4, "value3", value3) && ShortTextArgument(context, 5);
}

bool DeleteArguments(CommandContext& context, uint32_t* value) {
  if (!ArgumentCount(context, 2, 3) || !NameArgument(context, 0, "name1") ||
      !NameArgument(context, 1, "name2")) {
    return false;
  }
  // With two arguments this is true without touching the value; with three, the result is that of
  // the number check.
  return context.args.size() != 3 || NumberArgument(context, 2, "value", value);
}

std::string NamesOf(const CommandContext& context, size_t count) {
  std::string names = "(";
  // The second bound lets a caller ask for more names than there are arguments; a count of 0 gives
  // "()".
  for (size_t i = 0; i < count && i < context.args.size(); ++i) {
    if (i) names += ", ";
    names += AnswerText(context.args[i].c_str(), context.args[i].size());
  }
  return names + ")";
}

bool ServiceRunning(CommandContext& context, const char* operation, int alive,
                    uint32_t timeout_ms) {
  // Waiting was asked for explicitly, so the call may go ahead even though nothing answers yet.
  if (alive || context.wait) return true;
  return Fail(context, kExitNotRunning,
              "the state service is not running (no process holds its presence mutex); with "
              "--wait orvctl calls " + std::string(operation) + " anyway, which then waits up to " +
                  std::to_string(timeout_ms) + " ms");
}

uint64_t NowMs() { return GetTickCount64(); }

bool CallFailed(CommandContext& context, const char* operation, Network network,
                uint32_t timeout_ms, uint64_t elapsed_ms) {
  const std::string group = kServiceGroupName;
  const ServiceView view = ReadServiceView(group);
  CallOutcome outcome;
  outcome.network = network;
  outcome.timeout_ms = timeout_ms;
  outcome.elapsed_ms = elapsed_ms;
  outcome.service_reachable = network == Network::kDatagrams ? view.udp_port != 0
                                                             : !view.service_nodes.empty();
  outcome.udp_port = view.udp_port;
  return Fail(context, kExitFailed,
              std::string(operation) + " -> 0: " + FailureReason(outcome, group));
}

bool ServiceAnswered(CommandContext& context, const char* operation) {
  // Takes the first two arguments as the names, so it suits only commands whose names come first.
  context.out = operation + NamesOf(context, 2) + " -> 1 (the service answered)\n";
  return true;
}

// A 1 means a service node took the request (one that reached no one is 0).
bool SentOnly(CommandContext& context, const char* operation) {
  context.out = std::string(operation) + " -> 1 (sent; the client awaits no answer)\n";
  return true;
}

bool AliveAnswer(CommandContext& context, const char* operation, int alive) {
  if (!alive) {
    return Fail(context, kExitNotRunning,
                std::string(operation) + " -> 0: the state service's host program is not running");
  }
  context.out = std::string(operation) + " -> 1: the state service's host program is running\n";
  return true;
}

std::string ShownText(const char* buffer, size_t size) {
  const std::string text = AnswerText(buffer, size);
  return text.empty() ? "(empty)" : text;
}

std::string LongAnswer(const char* operation, uint32_t value, const char* data,
                       const char* text, uint32_t text_size) {
  // The text size comes back from the call and is capped at the buffer's size, so a larger report
  // cannot lead to reading past the end. The data has no reported size and is passed with its
  // whole length, so the buffer must really hold kDataBytes.
  return std::string(operation) + " -> 1\n" +
         "value  " + std::to_string(value) + " (" + Hex32(value) + ")\n" +
         "data   " + ShownText(data, kDataBytes) + "\n" +
         "text   " + ShownText(text, std::min(text_size, kTextBytes)) + "\n";
}

std::string LongQuery::Answer(const CommandContext& context, const char* operation,
                              size_t names) const {
  // The joined string is a temporary that lives until the full expression ends, so its pointer
  // stays valid throughout the call.
  return LongAnswer((operation + NamesOf(context, names)).c_str(), value, data, text, size);
}

// Storage starts zeroed, so entries that the call leaves alone read as empty. The pointers lead
// into this same object, which therefore has to stay in place while they are in use.
AccountLists::AccountLists() : storage{} {
  for (uint32_t i = 0; i < kListEntries; ++i) {
    pt[i] = storage[0][i];
    id[i] = storage[1][i];
  }
}

std::string AccountListAnswer(const char* operation, const AccountLists& lists,
                              uint32_t count, uint32_t size) {
  // Both come back from the DLL: never trust them beyond the buffers given.
  const uint32_t shown = std::min(count, kListEntries);
  const uint32_t entry = std::min(size, kEntryBytes);
  TextTable table({"#", "id", "pt"});
  for (uint32_t i = 0; i < shown; ++i) {
    table.AddRow({std::to_string(i), AnswerText(lists.id[i], entry),
                  AnswerText(lists.pt[i], entry)});
  }
  // The heading gives the count as reported, while the rows stop at the buffers' capacity: with
  // room for 100, a count of 150 prints "150 accounts" above 100 rows. A count of 0 prints no
  // table.
  std::string out = std::string(operation) + " -> 1: " + std::to_string(count) +
                    (count == 1 ? " account\n" : " accounts\n");
  if (shown > 0) out += table.Render();
  return out;
}

}  // namespace orv
