// Paths beside a module's file: "log.config" beside the library, a helper
// program or a DLL beside the running program. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace orv {

// The full path of `module`'s file (null: the running program's), however
// long; empty when the system cannot tell it.
std::string ModuleFilePath(HMODULE module);
std::wstring ModuleFilePathW(HMODULE module);

// The module's folder (its full file path cut before the last backslash), a
// backslash and `name`; a module path without a backslash is kept whole and
// gets the backslash and name appended. Empty when the module's path cannot be
// read or does not fit in MAX_PATH characters: a cut path would name some
// other folder.
std::string PathInModuleDir(HMODULE module, const char* name);

// `name` in the folder of the running program (a helper beside a test, the
// library beside orvctl); `name` may be empty for the folder itself, with its
// trailing backslash.
std::string PathBesideExe(const std::string& name);
std::wstring PathBesideExe(const std::wstring& name);

}  // namespace orv
