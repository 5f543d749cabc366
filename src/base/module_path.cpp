#include "base/module_path.h"

#include <vector>

#include "base/path_text.h"

namespace orv {

namespace {

DWORD ModuleFileName(HMODULE module, char* out, DWORD size) {
  return GetModuleFileNameA(module, out, size);
}
DWORD ModuleFileName(HMODULE module, wchar_t* out, DWORD size) {
  return GetModuleFileNameW(module, out, size);
}

template <class Char>
std::basic_string<Char> FilePath(HMODULE module) {
  std::vector<Char> path(MAX_PATH);
  for (;;) {
    const DWORD length = ModuleFileName(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length of the whole buffer means the path was cut to fit.
    if (length < path.size()) return std::basic_string<Char>(path.data(), length);
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string ModuleFilePath(HMODULE module) { return FilePath<char>(module); }
std::wstring ModuleFilePathW(HMODULE module) { return FilePath<wchar_t>(module); }

std::string PathInModuleDir(HMODULE module, const char* name) {
  const std::string path = ModuleFilePath(module);
  if (path.empty() || path.size() >= MAX_PATH) return std::string();
  return PathBesideFile(path, name ? name : "");
}

std::string PathBesideExe(const std::string& name) {
  return PathBesideFile(ModuleFilePath(nullptr), name);
}

std::wstring PathBesideExe(const std::wstring& name) {
  return PathBesideFile(ModuleFilePathW(nullptr), name);
}

}  // namespace orv
