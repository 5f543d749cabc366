// Test helper: finds a whole tracer line by its level, function and message.
#pragma once

#include <string>
#include <vector>

#include "diag/trace_capture.h"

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

// The messages without the scope tracer's own lines (entry, exit and the
// slow-call line, which a loaded machine may add to any call).
inline std::vector<std::string> OwnMessages(const TraceCapture& cap) {
  std::vector<std::string> out;
  for (const std::string& message : cap.Messages()) {
    if (message.rfind("Entry function ", 0) == 0 || message.rfind("Exit function ", 0) == 0 ||
        message.rfind("Function ", 0) == 0) {
      continue;
    }
    out.push_back(message);
  }
  return out;
}
