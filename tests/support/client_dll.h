// Test support: orvlumenclient.dll beside the test program, loaded as a game
// loads it (LoadLibrary, GetProcAddress by name), and the clients it makes.
// A client belongs to the thread that creates it; the DLL stays loaded while
// this object lives. Test-only.
//
//   ClientDll dll;
//   ASSERT_TRUE(dll.Loaded());
//   auto client = dll.State();      // released through the DLL at scope end
#pragma once

#include <windows.h>

#include <memory>

#include "orvlumenclient.h"

namespace orv {

class ClientDll {
 public:
  using StateClient = std::unique_ptr<IOrvStateClient, PFN_orvReleaseStateClient>;
  using WebClient = std::unique_ptr<IOrvWebStateClient, PFN_orvReleaseWebStateClient>;

  ClientDll() {
    dll_ = LoadLibraryW(L"orvlumenclient.dll");
    if (dll_ == nullptr) return;
    create_ = reinterpret_cast<PFN_orvCreateStateClient>(
        reinterpret_cast<void*>(GetProcAddress(dll_, "orvCreateStateClient")));
    release_ = reinterpret_cast<PFN_orvReleaseStateClient>(
        reinterpret_cast<void*>(GetProcAddress(dll_, "orvReleaseStateClient")));
    create_web_ = reinterpret_cast<PFN_orvCreateWebStateClient>(
        reinterpret_cast<void*>(GetProcAddress(dll_, "orvCreateWebStateClient")));
    release_web_ = reinterpret_cast<PFN_orvReleaseWebStateClient>(
        reinterpret_cast<void*>(GetProcAddress(dll_, "orvReleaseWebStateClient")));
  }
  ~ClientDll() { Free(); }
  ClientDll(const ClientDll&) = delete;
  ClientDll& operator=(const ClientDll&) = delete;

  bool Loaded() const { return create_ && release_ && create_web_ && release_web_; }
  // Gives this object's reference back now (FreeLibrary), as a program that
  // unloads the DLL does; clients made before and the functions taken stay
  // as they are.
  void Free() {
    if (dll_ != nullptr) FreeLibrary(dll_);
    dll_ = nullptr;
  }
  // True while the DLL is mapped into the process.
  static bool Mapped() { return GetModuleHandleW(L"orvlumenclient.dll") != nullptr; }
  // A new client (null when it could not start), released through the DLL.
  StateClient State() const { return {create_(), release_}; }
  WebClient Web() const { return {create_web_(), release_web_}; }
  // The release functions themselves, for a test that releases at a moment
  // of its choosing.
  void ReleaseState(IOrvStateClient* client) const { release_(client); }
  void ReleaseWeb(IOrvWebStateClient* client) const { release_web_(client); }

 private:
  HMODULE dll_ = nullptr;
  PFN_orvCreateStateClient create_ = nullptr;
  PFN_orvReleaseStateClient release_ = nullptr;
  PFN_orvCreateWebStateClient create_web_ = nullptr;
  PFN_orvReleaseWebStateClient release_web_ = nullptr;
};

}  // namespace orv
