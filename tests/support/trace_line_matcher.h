// Test support: finds a whole tracer line by its level, function and message,
// or a message with an address in it. Platform-free.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "support/trace_capture.h"

namespace orv {

// True when `cap` holds "<level> TH: n TS: n <function> <message>" exactly;
// `message` includes its line break.
inline bool HasLine(const TraceCapture& cap, const std::string& level, const std::string& function,
                    const std::string& message) {
  const std::string tail = " " + function + " " + message;
  for (const std::string& line : cap.Lines()) {
    if (line.compare(0, level.size() + 5, level + " TH: ") == 0 && line.size() >= tail.size() &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
      return true;
    }
  }
  return false;
}

// True when some message equals `before` + eight hex digits + `after` (an
// address, which differs from run to run).
inline bool HasWithAnyAddress(const TraceCapture& cap, const std::string& before,
                              const std::string& after) {
  for (const std::string& message : cap.Messages()) {
    if (message.size() != before.size() + 8 + after.size()) continue;
    if (message.compare(0, before.size(), before) != 0) continue;
    if (message.compare(before.size() + 8, after.size(), after) != 0) continue;
    bool hex = true;
    for (size_t i = before.size(); i < before.size() + 8; ++i)
      hex = hex && std::isxdigit(static_cast<unsigned char>(message[i]));
    if (hex) return true;
  }
  return false;
}

// The messages without the scope tracer's own lines.
inline std::vector<std::string> OwnMessages(const TraceCapture& cap) { return cap.OwnMessages(); }

}  // namespace orv
