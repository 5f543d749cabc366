#include "diag/trace_format.h"

#include <cstdio>
#include <cwchar>

namespace orv {

namespace trace_format {
namespace {

struct LevelNames {
  const char* config;
  const char* printed;
  const wchar_t* printed_w;
};

constexpr LevelNames kLevels[] = {
    {"fault", "Fault", L"Fault"},       {"error", "Error", L"Error"},
    {"warning", "Warning", L"Warning"}, {"info", "Info", L"Info"},
    {"debug", "Debug", L"Debug"},       {"trace", "Trace", L"Trace"},
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (Lower(*a) != Lower(*b)) return false;
  }
  return *a == *b;
}

}  // namespace

const char* LevelName(int level) {
  return (level >= 1 && level <= 6) ? kLevels[level - 1].printed : "Off";
}

const wchar_t* LevelNameW(int level) {
  return (level >= 1 && level <= 6) ? kLevels[level - 1].printed_w : L"Off";
}

int LevelFromName(const char* name) {
  if (name == nullptr) return 0;
  for (int i = 0; i < 6; ++i) {
    if (EqualsIgnoreCase(name, kLevels[i].config)) return i + 1;
  }
  return 0;
}

void FormatLine(char* out, size_t size, int level, int32_t thread_id,
                uint32_t time_ms, const char* function, const char* message) {
  if (size == 0) return;
  size_t len = 0;
  while (message[len] != '\0') ++len;
  const bool has_break = len > 0 && message[len - 1] == '\n';
  const char* format =
      has_break ? "%s TH: %d TS: %u %s %s" : "%s TH: %d TS: %u %s %s\n";
  int n = std::snprintf(out, size, format, LevelName(level),
                        static_cast<int>(thread_id),
                        static_cast<unsigned>(time_ms), function, message);
  // A cut line still ends in its line break.
  if (n >= 0 && static_cast<size_t>(n) >= size && size >= 2) {
    out[size - 2] = '\n';
    out[size - 1] = '\0';
  }
}

void FormatLineW(wchar_t* out, size_t size, int level, int32_t thread_id,
                 uint32_t time_ms, const wchar_t* function,
                 const wchar_t* message) {
  if (size == 0) return;
  size_t len = std::wcslen(message);
  const bool has_break = len > 0 && message[len - 1] == L'\n';
  // %ls means a wide string in every C runtime's wide printf.
  const wchar_t* format =
      has_break ? L"%ls TH: %d TS: %u %ls %ls" : L"%ls TH: %d TS: %u %ls %ls\n";
  int n = std::swprintf(out, size, format, LevelNameW(level),
                        static_cast<int>(thread_id),
                        static_cast<unsigned>(time_ms), function, message);
  // A cut is reported as -1 by some runtimes and as the full length by
  // others; either way keep what fits and end the line.
  out[size - 1] = L'\0';
  if (size >= 2 && (n >= 0 ? static_cast<size_t>(n) >= size
                           : std::wcslen(out) >= size - 1)) {
    out[size - 2] = L'\n';
  }
}

}  // namespace trace_format

}  // namespace orv
