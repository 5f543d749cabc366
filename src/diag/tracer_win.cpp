// The Windows tracer: two log files per process and day in "logs" beside the
// module, and the mark file beside it touched on every error or fault line.
//
// Every path is built in a MAX_PATH (260) buffer. A path that would not fit is
// never cut (a cut path names some other file): the log files are then not
// opened, and the mark file is not created (reported like any other failure to
// create it, with ERROR_FILENAME_EXCED_RANGE).
#include <windows.h>
#include <mmsystem.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/scoped_handle.h"
#include "diag/string_convert.h"
#include "diag/trace_format.h"
#include "diag/tracer.h"

namespace orv {

namespace {

constexpr size_t kPathChars = MAX_PATH;
constexpr char kMarkFileName[] = "2048A269-AEA5-4c83-9F16-EB2B537286B4";

using PathBuffer = char[kPathChars];

// Level, module, streams and mark path are set by the load-time setup before
// any other thread logs; the level and the hook may change later in tests.
std::atomic<int> g_level{0};
HMODULE g_module = nullptr;
FILE* g_detailed = nullptr;
FILE* g_important = nullptr;
PathBuffer g_mark_path = {};
std::atomic<Tracer::LineHook> g_hook{nullptr};

bool Admits(int level) {
  const int configured = g_level.load(std::memory_order_relaxed);
  return configured > 0 && level <= configured;
}

// False, with an empty result, when the text would not fit.
bool FormatPath(PathBuffer& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, kPathChars, format, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= kPathChars) {
    out[0] = '\0';
    return false;
  }
  return true;
}

// The module's full path; 0 on success, else the error code.
DWORD ModuleFileName(PathBuffer& out) {
  const DWORD length = GetModuleFileNameA(g_module, out, kPathChars);
  if (length == 0) {
    out[0] = '\0';
    return GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;
  }
  if (length >= kPathChars) {  // cut to fit
    out[0] = '\0';
    return ERROR_FILENAME_EXCED_RANGE;
  }
  return 0;
}

DWORD BuildMarkPath(PathBuffer& out) {
  PathBuffer module;
  const DWORD error = ModuleFileName(module);
  if (error != 0) {
    out[0] = '\0';
    return error;
  }
  // "/.." drops the module's file name when the system resolves the path.
  return FormatPath(out, "%s/../%s", module, kMarkFileName)
             ? 0
             : static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE);
}

// Creates the folder when it is missing: not found, or something that is not
// a folder (creation then fails, and so does the later open). Any other error
// leaves it alone.
void EnsureFolder(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  const bool missing = attributes == INVALID_FILE_ATTRIBUTES
                           ? GetLastError() == ERROR_FILE_NOT_FOUND
                           : (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (missing) CreateDirectoryA(path, nullptr);
}

struct LogPaths {
  PathBuffer detailed;
  PathBuffer important;
};

bool BuildLogPaths(LogPaths& paths) {
  PathBuffer module;
  if (ModuleFileName(module) != 0) return false;
  const char* module_name = PathFindFileNameA(module);

  PathBuffer folder;
  if (!FormatPath(folder, "%s/../logs", module)) return false;
  EnsureFolder(folder);

  // The day is fixed here: a process running past midnight stays in the
  // folder of the day it started.
  char date[16];
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (local == nullptr || std::strftime(date, sizeof date, "%Y-%m-%d", local) == 0) {
    return false;
  }
  PathBuffer day;
  if (!FormatPath(day, "%s/%s", folder, date)) return false;
  EnsureFolder(day);

  const int pid = static_cast<int>(GetCurrentProcessId());
  return FormatPath(paths.detailed, "%s/%s_%d.log", day, module_name, pid) &&
         FormatPath(paths.important, "%s/%s_%d_imp.log", day, module_name, pid);
}

// One write call and a flush per file: the stream's own lock keeps lines of
// different threads whole. Write and flush failures are ignored.
void WriteLine(int level, const char* line) {
  if (Tracer::LineHook hook = g_hook.load()) hook(level, line);
  const size_t length = std::strlen(line);
  if (g_detailed) {
    std::fwrite(line, 1, length, g_detailed);
    std::fflush(g_detailed);
  }
  if (g_important && level <= kTraceWarning) {
    std::fwrite(line, 1, length, g_important);
    std::fflush(g_important);
  }
}

bool CloseLog(FILE*& file) {
  if (file == nullptr) return true;
  std::fflush(file);
  const bool closed = std::fclose(file) == 0;
  // The stream is gone even when closing reports a failure; never write to
  // it again.
  file = nullptr;
  return closed;
}

// True when the file was last written after this process started: by an
// earlier load of the module in this process, whose lines are kept. A file
// last written before that is an earlier process's with the same id, and is
// started afresh.
bool WrittenByThisProcess(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA file;
  FILETIME created, exited, kernel, user;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &file) ||
      !GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    return false;
  }
  return CompareFileTime(&file.ftLastWriteTime, &created) >= 0;
}

bool OpenLog(FILE*& file, const char* path) {
  // Text mode: CR LF.
  if (file == nullptr) file = std::fopen(path, WrittenByThisProcess(path) ? "a" : "w");
  return file != nullptr;
}

}  // namespace

bool Tracer::Init(int level) {
  g_level = level;
  if (level <= 0) {
    return CloseLog(g_detailed) && CloseLog(g_important);
  }
  LogPaths paths;
  if (!BuildLogPaths(paths)) return false;
  return OpenLog(g_detailed, paths.detailed) &&
         OpenLog(g_important, paths.important);
}

void Tracer::SetModule(void* module) { g_module = static_cast<HMODULE>(module); }
int Tracer::Level() { return g_level; }
void Tracer::SetLineHook(LineHook hook) { g_hook = hook; }
int Tracer::LevelFromName(const char* name) { return trace_format::LevelFromName(name); }

void Tracer::PrepareMarkPath() {
  if (g_mark_path[0] == '\0') BuildMarkPath(g_mark_path);
}

void Tracer::MarkSendLog() {
  // Without a prepared path each call builds its own copy, so that threads
  // logging at once never write a shared buffer.
  PathBuffer local;
  const char* path = g_mark_path;
  DWORD error = 0;
  if (path[0] == '\0') {
    error = BuildMarkPath(local);
    path = local;
  }
  if (error == 0) {
    ScopedHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) return;
    error = GetLastError();
  }
  // A warning, so it does not come back here.
  Tracer::LogW(__FILE__, "Tracer::MarkSendLog", __LINE__, "root", kTraceWarning,
               L"Create mark file failed. errorcode[%d]", static_cast<int>(error));
}

void Tracer::Log(const char*, const char* function, int, const char*, int level,
                 const char* format, ...) {
  if (!Admits(level)) return;
  if (level <= kTraceError) MarkSendLog();
  char message[trace_format::kBufferChars];
  va_list args;
  va_start(args, format);
  // The C99 formatter, as the format check in tracer.h assumes; it always
  // ends a cut message.
  __mingw_vsnprintf(message, sizeof message, format, args);
  va_end(args);
  char line[trace_format::kBufferChars];
  trace_format::FormatLine(line, sizeof line, level,
                           static_cast<int32_t>(GetCurrentThreadId()),
                           timeGetTime(), function ? function : "", message);
  WriteLine(level, line);
}

void Tracer::LogW(const char*, const char* function, int, const char*, int level,
                  const wchar_t* format, ...) {
  if (!Admits(level)) return;
  if (level <= kTraceError) MarkSendLog();
  wchar_t message[trace_format::kBufferChars];
  va_list args;
  va_start(args, format);
  // The system C runtime's wide printf, where %s takes a UTF-16 string (the
  // C99 one that mingw can substitute takes an 8-bit string). It leaves a cut
  // message unterminated.
  _vsnwprintf(message, trace_format::kBufferChars - 1, format, args);
  va_end(args);
  message[trace_format::kBufferChars - 1] = L'\0';
  const std::wstring wide_function = GbkToWide(function);
  wchar_t line[trace_format::kBufferChars];
  trace_format::FormatLineW(line, trace_format::kBufferChars, level,
                            static_cast<int32_t>(GetCurrentThreadId()),
                            timeGetTime(), wide_function.c_str(), message);
  WriteLine(level, WideToGbk(line).c_str());
}

uint32_t Tracer::ClockMs() { return static_cast<uint32_t>(timeGetTime()); }

}  // namespace orv
