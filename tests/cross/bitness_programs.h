// Test support for the tests across the bitness boundary: the programs of
// both builds. These tests are 64-bit programs of the 64-bit build; the
// 32-bit build's program folder comes from the environment variable
// ORV_WIN32_BIN, which tests/cross/CMakeLists.txt sets. Programs of both
// builds run in one Wine prefix and so under one wineserver: they share
// windows, named kernel objects and shared memory as on Windows. Test-only.
#pragma once

#include <windows.h>

#include <string>

#include "base/module_path.h"
#include "diag/string_convert.h"
#include "support/child_process.h"

namespace orv {

static_assert(sizeof(void*) == 8, "the tests across the bitness boundary are 64-bit programs");

enum class Bitness { k32, k64 };

inline const char* BitnessName(Bitness bits) { return bits == Bitness::k32 ? "32-bit" : "64-bit"; }

// Full path of the program `name` of the build of that bitness; empty when
// the 32-bit build's folder is not named.
inline std::wstring ProgramOf(Bitness bits, const wchar_t* name) {
  if (bits == Bitness::k64) return PathBesideExe(name);
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"ORV_WIN32_BIN", folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(folder) + L"\\" + name;
}

// True when the program exists and is of that bitness, as the loader reads
// its header: a 32-bit folder holding 64-bit programs would prove nothing.
inline bool IsProgramOf(Bitness bits, const std::wstring& path) {
  DWORD type = 0;
  if (path.empty() || !GetBinaryTypeW(path.c_str(), &type)) return false;
  return type == (bits == Bitness::k32 ? SCS_32BIT_BINARY : SCS_64BIT_BINARY);
}

}  // namespace orv
