#include "diag/module_path.h"

namespace orv {

std::string PathInModuleDir(HMODULE module, const char* name) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  // length == MAX_PATH means the path was cut to fit.
  if (length == 0 || length >= MAX_PATH) return std::string();
  std::string out(path, length);
  const size_t slash = out.rfind('\\');
  if (slash != std::string::npos) out.resize(slash);
  out += '\\';
  out += name ? name : "";
  return out;
}

}  // namespace orv
