/*
 * Finds the folder part of the running program's own path, enlarging its buffer until the whole
 * path fits.
 */
#include "exe_folder.h"

#include <windows.h>

#include <vector>

namespace orv {

std::wstring ExeFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return L"";
    // A length equal to the buffer's size means the path was cut, so only a smaller one is
    // accepted.
    if (length < path.size()) {
      const std::wstring full(path.data(), length);
      return full.substr(0, full.find_last_of(L"\\/") + 1);
    }
    path.resize(path.size() * 2);  // cut: try a larger buffer
  }
}

}  // namespace orv
