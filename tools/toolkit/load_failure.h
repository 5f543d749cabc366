// Why orvlumenclient.dll does not load, in the user's terms: a file that is
// not there, a DLL it needs that is missing (and which), a DLL of the other
// bitness, or no DLL at all. Reads the DLL file's imports and looks for each
// one as the loader would; orvctl's load failures and its doctor (which
// judges a DLL beside a game without loading it) use it. Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "toolkit/pe_imports.h"

namespace orv {

// `error` is what LoadLibrary left in GetLastError for `path`.
std::string ExplainLoadFailure(const std::wstring& path, DWORD error);

// The machine and imports of the PE file at `path` (a DLL or a program);
// false when it cannot be read or is no PE image (`out` then holds what was
// read, the machine say).
bool ReadPeFile(const std::wstring& path, PeImports* out);

// The chain of imports from the DLL at `path` down to the first the loader
// would not find ("a.dll, which needs b.dll"), looking in the DLL's own
// folder first; empty when every import is found.
std::string MissingImport(const std::wstring& path);

// The machine of this program: 0x14c (32-bit x86) or 0x8664 (x86-64).
constexpr uint16_t kOwnMachine = sizeof(void*) == 8 ? 0x8664 : 0x14c;

}  // namespace orv
