// The folder of the running executable, with its trailing separator: where
// orvctl finds orvlumenclient.dll, and where the DLL writes its logs.
#pragma once

#include <string>

namespace orv {

std::wstring ExeFolder();

}  // namespace orv
