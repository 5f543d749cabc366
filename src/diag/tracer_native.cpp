// Tracer for the native build of the platform-free core: no files, lines are
// formatted exactly as the Windows build writes them and handed to the hook.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "diag/trace_format.h"
#include "diag/tracer.h"

namespace orv {

namespace {

std::atomic<int> g_level{0};
std::atomic<Tracer::LineHook> g_hook{nullptr};

uint32_t NowMs() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

int32_t ThreadId() { return static_cast<int32_t>(syscall(SYS_gettid)); }

void Emit(int level, const char* line) {
  Tracer::LineHook hook = g_hook.load();
  if (hook) hook(level, line);
}

}  // namespace

bool Tracer::Init(int level) {
  g_level = level;
  return true;
}

void Tracer::SetModule(void*) {}
int Tracer::Level() { return g_level; }
void Tracer::SetLineHook(LineHook hook) { g_hook = hook; }
void Tracer::MarkSendLog() {}
void Tracer::PrepareMarkPath() {}
int Tracer::LevelFromName(const char* name) { return trace_format::LevelFromName(name); }

void Tracer::Log(const char*, const char* function, int, const char*, int level,
                 const char* format, ...) {
  if (level > g_level) return;
  char message[trace_format::kBufferChars];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  char line[trace_format::kBufferChars];
  trace_format::FormatLine(line, sizeof line, level, ThreadId(), NowMs(),
                           function, message);
  Emit(level, line);
}

void Tracer::LogW(const char*, const char* function, int, const char*, int level,
                  const wchar_t* format, ...) {
  if (level > g_level) return;
  wchar_t message[trace_format::kBufferChars];
  va_list args;
  va_start(args, format);
  if (std::vswprintf(message, trace_format::kBufferChars, format, args) < 0) {
    message[trace_format::kBufferChars - 1] = L'\0';
  }
  va_end(args);
  char narrow[trace_format::kBufferChars];
  size_t i = 0;
  for (; message[i] != L'\0' && i + 1 < sizeof narrow; ++i) {
    narrow[i] = message[i] < 0x80 ? static_cast<char>(message[i]) : '?';
  }
  narrow[i] = '\0';
  char line[trace_format::kBufferChars];
  trace_format::FormatLine(line, sizeof line, level, ThreadId(), NowMs(),
                           function, narrow);
  Emit(level, line);
}

uint32_t Tracer::ClockMs() { return NowMs(); }

}  // namespace orv
