// Platform-free pieces of the tracer: level names and the line layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

namespace trace_format {

constexpr size_t kBufferChars = 1024;  // message and line buffers

const char* LevelName(int level);       // "Fault" .. "Trace", else "Off"
const wchar_t* LevelNameW(int level);
int LevelFromName(const char* name);    // whole-string, case-insensitive

// Lays out one line: "<level> TH: <tid> TS: <ms> <function> <message>" with
// exactly one line break at the end. Cuts at size - 1 characters.
void FormatLine(char* out, size_t size, int level, int32_t thread_id,
                uint32_t time_ms, const char* function, const char* message);
void FormatLineW(wchar_t* out, size_t size, int level, int32_t thread_id,
                 uint32_t time_ms, const wchar_t* function,
                 const wchar_t* message);

}  // namespace trace_format

}  // namespace orv
