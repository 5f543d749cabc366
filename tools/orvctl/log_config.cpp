#include "log_config.h"

#include <cctype>

#include "diag/trace_format.h"
#include "diag/tracer.h"
#include "segment_text.h"

namespace orv {

namespace {

// The DLL reads at most 64 characters in text mode (CR LF becomes LF, a
// Ctrl-Z ends the file), keeps 63 of them and takes the text up to its first
// zero.
std::string AsTheDllReadsIt(const std::string& content) {
  std::string text;
  for (size_t i = 0; i < content.size() && text.size() < 64; ++i) {
    const char c = content[i];
    if (c == '\x1a') break;
    if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
    text.push_back(c);
  }
  if (text.size() > 63) text.resize(63);
  return text.substr(0, text.find('\0'));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Shown(const std::string& text) {
  return "\"" + PrintableText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 40) +
         "\"";
}

}  // namespace

LogConfigVerdict JudgeLogConfig(const std::string* content) {
  LogConfigVerdict verdict;
  if (content == nullptr) {
    verdict.kind = LogConfigVerdict::kAbsent;
    verdict.level = kTraceWarning;
    return verdict;
  }
  const std::string text = AsTheDllReadsIt(*content);
  verdict.level = trace_format::LevelFromName(text.c_str());
  if (verdict.level > 0) {
    verdict.kind = LogConfigVerdict::kLevel;
    verdict.name = Lower(text);
    return verdict;
  }
  verdict.level = 0;
  if (content->empty()) {
    verdict.kind = LogConfigVerdict::kEmpty;
    return verdict;
  }
  // What the user probably meant, to say what is in the way.
  std::string bare = *content;
  const bool bom = bare.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (bom) bare.erase(0, 3);
  const size_t end = bare.find_last_not_of(" \t\r\n");
  const std::string tail = end == std::string::npos ? bare : bare.substr(end + 1);
  bare = end == std::string::npos ? "" : bare.substr(0, end + 1);
  if (trace_format::LevelFromName(bare.c_str()) > 0 && bare.find('\0') == std::string::npos) {
    verdict.name = Lower(bare);
    if (bom) {
      verdict.kind = LogConfigVerdict::kByteOrder;
    } else {
      verdict.kind = LogConfigVerdict::kTrailing;
      verdict.line_break = tail.find_first_of("\r\n") != std::string::npos;
    }
    return verdict;
  }
  verdict.kind = LogConfigVerdict::kUnknown;
  return verdict;
}

std::string LogConfigText(const LogConfigVerdict& verdict, const std::string* content) {
  const std::string nothing = "the DLL logs nothing at all";
  switch (verdict.kind) {
    case LogConfigVerdict::kAbsent:
      return "none: the DLL logs warnings, errors and faults (the default)";
    case LogConfigVerdict::kLevel:
      return Shown(verdict.name) + ": the DLL logs " + trace_format::LevelName(verdict.level) +
             " lines and everything more severe";
    case LogConfigVerdict::kTrailing:
      return Shown(verdict.name) + " followed by " +
             (verdict.line_break ? "a line break" : "blanks") + ": " + nothing +
             "; the file must hold the name alone (printf " + verdict.name +
             " > log.config, not echo)";
    case LogConfigVerdict::kByteOrder:
      return Shown(verdict.name) + " behind a byte-order mark: " + nothing +
             "; save it without one";
    case LogConfigVerdict::kEmpty:
      return "empty: " + nothing + "; write one level name into it, or remove it for the default";
    case LogConfigVerdict::kUnknown:
      break;
  }
  return Shown(content ? *content : "") +
         " is no level name (trace, debug, info, warning, error, fault): " + nothing +
         "; write one of them alone, or remove the file for the default";
}

}  // namespace orv
