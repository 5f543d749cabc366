// Paths beside a module's file (Windows only).
#pragma once

#include <windows.h>

#include <string>

namespace orv {

// The module's folder (its full file path cut before the last backslash), a
// backslash and `name`; a module path without a backslash is kept whole and
// gets the backslash and name appended. Empty when the module's path cannot be
// read or does not fit in MAX_PATH characters: a cut path would name some
// other folder.
std::string PathInModuleDir(HMODULE module, const char* name);

}  // namespace orv
