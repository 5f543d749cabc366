// The folder of the running executable, with its trailing separator: where
// orvctl finds orvlumenclient.dll, and where the DLL writes its logs.
#pragma once

#include <string>

std::wstring ExeFolder();
