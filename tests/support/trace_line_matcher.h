// Test helper: finds a whole tracer line by its level, function and message.
#pragma once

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

// The messages without the scope tracer's own lines.
inline std::vector<std::string> OwnMessages(const TraceCapture& cap) { return cap.OwnMessages(); }

}  // namespace orv
