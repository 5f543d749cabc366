// Placeholder Windows tracer: level test and hook only. Replaced by the full
// implementation (files, mark file, code page 936).
#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "diag/trace_format.h"
#include "diag/tracer.h"

namespace {
volatile LONG g_level = 0;
Tracer::LineHook volatile g_hook = nullptr;
}  // namespace

bool Tracer::Init(int level) { g_level = level; return true; }
void Tracer::SetModule(void*) {}
int Tracer::Level() { return g_level; }
void Tracer::SetLineHook(LineHook hook) { g_hook = hook; }
void Tracer::MarkSendLog() {}
int Tracer::LevelFromName(const char* name) { return trace_format::LevelFromName(name); }

void Tracer::Log(const char*, const char* function, int, const char*, int level,
                 const char* format, ...) {
  if (level > g_level) return;
  char message[trace_format::kBufferChars];
  va_list args;
  va_start(args, format);
  _vsnprintf(message, sizeof message - 1, format, args);
  message[sizeof message - 1] = '\0';
  va_end(args);
  char line[trace_format::kBufferChars];
  trace_format::FormatLine(line, sizeof line, level, (int32_t)GetCurrentThreadId(),
                           GetTickCount(), function, message);
  if (g_hook) g_hook(level, line);
}

void Tracer::LogW(const char*, const char*, int, const char*, int, const wchar_t*, ...) {}

FunctionTracer::FunctionTracer(const char* file, const char* function, int line)
    : file_(file), function_(function), line_(line), start_(GetTickCount()) {}
FunctionTracer::~FunctionTracer() {}
