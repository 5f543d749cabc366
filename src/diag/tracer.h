// The library's one diagnostic facility: leveled lines into two log files per
// process and day, plus a mark file touched on every error. Process-wide, no
// instances. This header needs no <windows.h>, so platform-free code logs
// through it too; the native build links a recording implementation.
#pragma once

#include <cstdint>

namespace orv {

// Format checking that matches the formatter Tracer::Log uses: on MinGW that
// is the C99 one (%zu, %lld), not the system runtime's.
#if defined(__MINGW32__)
#define ORV_TRACE_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
#define ORV_TRACE_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define ORV_TRACE_PRINTF_FORMAT(f, a)
#endif

enum TraceLevel : int {
  kTraceOff = 0,
  kTraceFault = 1,
  kTraceError = 2,
  kTraceWarning = 3,
  kTraceInfo = 4,
  kTraceDebug = 5,
  kTraceTrace = 6,
};

class Tracer {
 public:
  // Stores the level; for 1 or more opens the two log files, for 0 or less
  // closes them. Called once by the load-time setup.
  static bool Init(int level);

  // The library's (or program's) module handle, an HMODULE; set before Init.
  static void SetModule(void* module);

  static void Log(const char* file, const char* function, int line,
                  const char* logger, int level, const char* format, ...)
      ORV_TRACE_PRINTF_FORMAT(6, 7);
  static void LogW(const char* file, const char* function, int line,
                   const char* logger, int level, const wchar_t* format, ...);

  // Creates or truncates the empty mark file beside the module.
  static void MarkSendLog();
  // Builds the mark file's path once for the stored module (load time, before
  // other threads log); MarkSendLog builds it itself when this was not called.
  static void PrepareMarkPath();
  static int LevelFromName(const char* name);
  static int Level();
  // The millisecond clock of the lines and the scope tracer (timeGetTime on
  // Windows).
  static uint32_t ClockMs();

  // Test seam: every line that passes the level test is also handed to the
  // hook, already formatted as it is written (8-bit, with its line break).
  // Runs on the logging thread.
  using LineHook = void (*)(int level, const char* line);
  static void SetLineHook(LineHook hook);
};

// Scope tracer: entry and exit lines at Trace, a slow-call line above 20 ms.
class FunctionTracer {
 public:
  FunctionTracer(const char* file, const char* function, int line);
  ~FunctionTracer();
  FunctionTracer(const FunctionTracer&) = delete;
  FunctionTracer& operator=(const FunctionTracer&) = delete;

 private:
  const char* file_;
  const char* function_;
  int line_;
  uint32_t start_;
};

// Opens a scope under a qualified name ("CNodeDataManager::Insert"); later
// ORV_LOG calls in the same scope log under that name.
#define ORV_TRACE_SCOPE(name)                              \
  const char* const orv_trace_function = (name);           \
  ::orv::FunctionTracer orv_function_tracer(__FILE__, orv_trace_function, __LINE__)

// Names the function for ORV_LOG without opening a scope (no entry/exit lines).
#define ORV_TRACE_NAME(name) const char* const orv_trace_function = (name)

#define ORV_LOG(level, ...) \
  ::orv::Tracer::Log(__FILE__, orv_trace_function, __LINE__, "root", (level), __VA_ARGS__)
#define ORV_LOGW(level, ...) \
  ::orv::Tracer::LogW(__FILE__, orv_trace_function, __LINE__, "root", (level), __VA_ARGS__)
#define ORV_LOG_AS(function, level, ...) \
  ::orv::Tracer::Log(__FILE__, (function), __LINE__, "root", (level), __VA_ARGS__)
#define ORV_LOGW_AS(function, level, ...) \
  ::orv::Tracer::LogW(__FILE__, (function), __LINE__, "root", (level), __VA_ARGS__)

}  // namespace orv
