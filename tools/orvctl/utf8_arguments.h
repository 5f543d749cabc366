// The command line as UTF-8 texts. The narrow argv of the C runtime is in the
// system code page and loses every character outside it; the wide command
// line (GetCommandLineW) keeps them all, and the DLL takes names as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace orv {

// argv[0] first; empty when the command line cannot be split.
std::vector<std::string> Utf8Arguments();

}  // namespace orv
