// Why orvlumenclient.dll did not load, in the user's terms: a file that is
// not there, a DLL it needs that is missing (and which), a DLL of the other
// bitness, or no DLL at all. Reads the DLL file's imports and looks for each
// one as the loader would. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace orv {

// `error` is what LoadLibrary left in GetLastError for `path`.
std::string ExplainLoadFailure(const std::wstring& path, DWORD error);

}  // namespace orv
