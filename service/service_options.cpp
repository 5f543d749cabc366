#include "service_options.h"

#include <cerrno>
#include <cstdlib>

#include "message/command_table.h"
#include "message/record_fields.h"

namespace orv {

namespace {

// Digits only, in the given base, within 32 bits.
bool ParseNumber(std::string text, int base, uint32_t* value) {
  // A bare "0x" keeps its prefix and is then refused at the x.
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text = text.substr(2);
  // Ten characters are enough for 4294967295, and ten hexadecimal digits are 40 bits, so strtoull
  // below cannot overflow.
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    // strtoull alone would accept a sign, leading blanks and trailing text: "12ab" would give 12.
    if (!digit && !(base == 16 && hex)) return false;
  }
  errno = 0;
  const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, base);
  // 4294967296 also has ten digits, so the length check lets it through and this one refuses it.
  if (errno != 0 || parsed > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// The answer stays false when ForCommand finds no traits for the command, so unknown commands and
// those without a response are refused alike.
bool IsAnsweredCommand(uint32_t command) {
  bool answered = false;
  ForCommand(command, [&](auto traits) { answered = decltype(traits)::kHasResponse; });
  return answered;
}

}  // namespace

bool ParseServiceOptions(const std::vector<std::string>& args, ServiceOptions* options,
                         std::string* error) {
  *options = ServiceOptions();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--journal" || a == "--no-answer" || a == "--delay" || a == "--stop" ||
        a == "--full-data") {
      if (!has_value) {
        *error = a + " needs a value";
        return false;
      }
      const std::string& value = args[++i];
      if (a == "--journal") {
        if (value.empty()) {
          *error = "--journal needs a file name";
          return false;
        }
        options->journal_path = value;
      } else if (a == "--no-answer") {
        uint32_t command = 0;
        if (!ParseNumber(value, 16, &command) || !IsAnsweredCommand(command)) {
          *error = "--no-answer " + value + ": not a command that is answered";
          return false;
        }
        options->answers.withheld_commands.insert(command);
      } else if (a == "--full-data") {
        // An account name is ASCII here: the benchmark's.
        std::u16string name(value.begin(), value.end());
        if (value.empty() || value.size() >= kUtf16FieldUnits) {
          *error = "--full-data needs an account name of 1 to " +
                   std::to_string(kUtf16FieldUnits - 1) + " characters";
          return false;
        }
        options->answers.full_data_name = name;
      } else if (a == "--delay") {
        if (!ParseNumber(value, 10, &options->delay_ms) ||
            options->delay_ms > kMaxAnswerDelayMs) {
          *error = "--delay " + value + ": not a number of milliseconds up to 600000";
          return false;
        }
      } else {
        if (!ParseNumber(value, 10, &options->stop_pid) || options->stop_pid == 0) {
          *error = "--stop " + value + ": not a process id";
          return false;
        }
      }
    } else if (a == "--wrong-sequence-first") {
      options->answers.wrong_sequence_first = true;
    } else if (a == "--answer-twice") {
      options->answers.answer_twice = true;
    } else if (a == "--no-mutex") {
      options->use_mutex = false;
    } else if (a == "--help" || a == "-h" || a == "/?") {
      options->help = true;
    } else if (a == "--version") {
      options->version = true;
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

const char* ServiceUsage() {
  return "usage: orv-state-service [options]      run the reference state service\n"
         "       orv-state-service --stop PID     stop the service of that process\n"
         "       orv-state-service --version      print its version\n"
         "Once it serves it prints \"ready node <id> port <port> pid <pid> udp <port>\". It stops\n"
         "on Ctrl-C, on --stop PID, or when the event \"orv-state-service-stop-<pid>\" is set.\n"
         "Recording:\n"
         "  --journal FILE          write one line per received message to FILE\n"
         "Faults, to try a game against a slow or broken service (on both networks):\n"
         "  --delay MS              a slow service: every answer MS milliseconds late (past\n"
         "                          the call's wait the game's call returns 0)\n"
         "  --no-answer CMD         a service that never answers command CMD (hexadecimal,\n"
         "                          repeatable): the call waits out its whole time-out\n"
         "  --wrong-sequence-first  each answer first under a wrong sequence number, then\n"
         "                          the right one: the client must skip the stray answer\n"
         "  --answer-twice          each answer twice: the second must change nothing\n"
         "  --no-mutex              serve without the presence mutex: IsServerAlive answers\n"
         "                          0 although the service answers\n"
         "For benchmarks:\n"
         "  --full-data NAME        fill the Data text of answers about account NAME to\n"
         "                          its 1023 bytes (full-size answers)\n";
}

}  // namespace orv
