// orvlumenclient.dll loaded as a game loads it: LoadLibrary, then the four
// exports by name through the public header's pointer types. The DLL is
// taken by full path, from the program's own folder unless told otherwise,
// so that no other folder on the search path can supply it. Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "orvlumenclient.h"

namespace orv {

class ClientLibrary {
 public:
  ClientLibrary() = default;
  ~ClientLibrary();
  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;

  // The DLL beside the program (orvctl, the benchmark).
  static std::wstring Path();

  // False with a one-line reason when the DLL does not load (why, see
  // load_failure.h) or lacks one of its exports. Once only per object.
  bool Load(std::string* error) { return Load(Path(), error); }
  // The same for the DLL at `path`.
  bool Load(const std::wstring& path, std::string* error);

  PFN_orvCreateStateClient create_state = nullptr;
  PFN_orvReleaseStateClient release_state = nullptr;
  PFN_orvCreateWebStateClient create_web = nullptr;
  PFN_orvReleaseWebStateClient release_web = nullptr;

 private:
  HMODULE module_ = nullptr;
};

}  // namespace orv
