/*
 * Collects tracer lines through a static hook, which has no object to write to, so the list and
 * its lock are global and one capture may live at a time. The hook appends on whichever thread
 * logs; the readers copy the list under the lock and filter the copy.
 */
#include "support/trace_capture.h"

#include <algorithm>

namespace orv {

namespace {

std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
std::vector<std::string>* g_lines = nullptr;

struct SpinGuard {
  // Not recursive: a method that holds the guard must not call Lines(), or it spins forever.
  SpinGuard() { while (g_lock.test_and_set(std::memory_order_acquire)) {} }
  ~SpinGuard() { g_lock.clear(std::memory_order_release); }
};

// "<level> TH: <tid> TS: <ms> <function> <message>": the message starts after
// the fifth blank.
std::string MessageOf(const std::string& line) {
  size_t pos = 0;
  // Stops at the sixth blank, the one after the function: level, "TH:", thread id, "TS:", time and
  // function each end with one.
  for (int blanks = 0; blanks < 6 && pos != std::string::npos; ++blanks) {
    pos = line.find(' ', pos == 0 && blanks == 0 ? 0 : pos + 1);
  }
  return pos == std::string::npos ? std::string() : line.substr(pos + 1);
}

}  // namespace

TraceCapture::TraceCapture(int level) : previous_level_(Tracer::Level()) {
  {
    SpinGuard guard;
    g_lines = new std::vector<std::string>();
  }
  // Hooked only after the list exists, so no line is lost in between.
  Tracer::SetLineHook(&TraceCapture::OnLine);
  Tracer::Init(level);
}

TraceCapture::~TraceCapture() {
  Tracer::SetLineHook(nullptr);
  Tracer::Init(previous_level_);
  SpinGuard guard;
  delete g_lines;
  g_lines = nullptr;
}

void TraceCapture::OnLine(int, const char* line) {
  SpinGuard guard;
  // A thread may already be in here when the destructor removes the hook; it then finds null.
  if (g_lines) g_lines->push_back(line);
}

std::vector<std::string> TraceCapture::Lines() const {
  SpinGuard guard;
  return *g_lines;
}

std::vector<std::string> TraceCapture::Messages() const {
  std::vector<std::string> out;
  for (const std::string& line : Lines()) out.push_back(MessageOf(line));
  return out;
}

std::vector<std::string> TraceCapture::OwnMessages() const {
  std::vector<std::string> out;
  for (const std::string& message : Messages()) {
    // Goes by the text alone, so any other message with such a beginning is dropped too.
    if (message.rfind("Entry function ", 0) == 0 || message.rfind("Exit function ", 0) == 0 ||
        message.rfind("Function ", 0) == 0) {
      continue;
    }
    out.push_back(message);
  }
  return out;
}

bool TraceCapture::Has(const std::string& message) const {
  std::vector<std::string> messages = Messages();
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

void TraceCapture::Clear() {
  SpinGuard guard;
  g_lines->clear();
}

}  // namespace orv
