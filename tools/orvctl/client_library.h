// orvlumenclient.dll loaded as a game loads it: LoadLibrary, then the four
// exports by name through the public header's pointer types. The DLL is
// taken from orvctl's own folder by full path, so that no other folder on
// the search path can supply it.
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

  // The DLL beside orvctl.
  static std::wstring Path();

  // False with a one-line reason when the DLL does not load (why, see
  // load_failure.h) or lacks one of its exports.
  bool Load(std::string* error);

  PFN_orvCreateStateClient create_state = nullptr;
  PFN_orvReleaseStateClient release_state = nullptr;
  PFN_orvCreateWebStateClient create_web = nullptr;
  PFN_orvReleaseWebStateClient release_web = nullptr;

 private:
  HMODULE module_ = nullptr;
};

}  // namespace orv
