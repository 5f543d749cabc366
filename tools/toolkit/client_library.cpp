#include "toolkit/client_library.h"

#include "base/module_path.h"
#include "diag/string_convert.h"
#include "toolkit/load_failure.h"

namespace orv {

namespace {

template <typename T>
T Export(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

ClientLibrary::~ClientLibrary() {
  if (module_) FreeLibrary(module_);
}

std::wstring ClientLibrary::Path() { return PathBesideExe(std::wstring(L"orvlumenclient.dll")); }

bool ClientLibrary::Load(const std::wstring& path, std::string* error) {
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) {
    *error = ExplainLoadFailure(path, GetLastError());
    return false;
  }
  const char* missing = nullptr;
  create_state = Export<PFN_orvCreateStateClient>(module_, "orvCreateStateClient");
  if (!create_state) missing = "orvCreateStateClient";
  release_state = Export<PFN_orvReleaseStateClient>(module_, "orvReleaseStateClient");
  if (!release_state) missing = "orvReleaseStateClient";
  create_web = Export<PFN_orvCreateWebStateClient>(module_, "orvCreateWebStateClient");
  if (!create_web) missing = "orvCreateWebStateClient";
  release_web = Export<PFN_orvReleaseWebStateClient>(module_, "orvReleaseWebStateClient");
  if (!release_web) missing = "orvReleaseWebStateClient";
  if (missing) {
    *error = WideToUtf8(path.c_str()) + " has no export " + missing +
             ": it is not this project's orvlumenclient.dll";
    return false;
  }
  return true;
}

}  // namespace orv
