#include "client_library.h"

#include "base/module_path.h"
#include "diag/string_convert.h"

namespace orv {

namespace {

template <typename T>
T Export(HMODULE module, const char* name) {
  // The step through void* avoids a direct cast between unrelated function types; a null result
  // stays null for the caller's test.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

ClientLibrary::~ClientLibrary() {
  if (module_) FreeLibrary(module_);
}

bool ClientLibrary::Load(std::string* error) {
  const std::wstring path = PathBesideExe(L"orvlumenclient.dll");
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) {
    *error = "cannot load " + WideToUtf8(path) + " (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  create_state = Export<PFN_orvCreateStateClient>(module_, "orvCreateStateClient");
  release_state = Export<PFN_orvReleaseStateClient>(module_, "orvReleaseStateClient");
  create_web = Export<PFN_orvCreateWebStateClient>(module_, "orvCreateWebStateClient");
  release_web = Export<PFN_orvReleaseWebStateClient>(module_, "orvReleaseWebStateClient");
  if (!create_state || !release_state || !create_web || !release_web) {
    *error = "orvlumenclient.dll lacks one of its four exports";
    return false;
  }
  return true;
}

}  // namespace orv
