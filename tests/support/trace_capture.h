// Test support: collects the tracer's lines while it lives. Platform-free.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "diag/tracer.h"

namespace orv {

class TraceCapture {
 public:
  explicit TraceCapture(int level = kTraceTrace);
  ~TraceCapture();

  // Lines so far, each with its line break.
  std::vector<std::string> Lines() const;
  // The lines' messages: the text after "<level> TH: n TS: n <function> ".
  std::vector<std::string> Messages() const;
  // The messages without the scope tracer's own lines (entry, exit and the
  // slow-call line, which a loaded machine may add to any call).
  std::vector<std::string> OwnMessages() const;
  // True when some line's message equals `message` exactly (line break included).
  bool Has(const std::string& message) const;
  void Clear();

 private:
  static void OnLine(int level, const char* line);  // runs on the logging thread
  int previous_level_;
};

}  // namespace orv
