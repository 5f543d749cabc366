// Test support: another thread of this process holds the loader lock, inside
// the DllMain of loader_lock_helper.dll (tests/helpers/loader_lock_helper.cpp),
// until Release. While it does, a thread the test starts cannot begin to run.
// Test-only.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

#include "base/scoped_handle.h"

namespace orv {

class LoaderLockHolder {
 public:
  // Returns once the lock is held (Held() tells whether it came to that).
  LoaderLockHolder()
      : held_(CreateEventW(nullptr, TRUE, FALSE, Name(L"held").c_str())),
        release_(CreateEventW(nullptr, TRUE, FALSE, Name(L"release").c_str())) {
    loader_ = std::thread([this] { module_ = LoadLibraryW(L"loader_lock_helper.dll"); });
    is_held_ = WaitForSingleObject(held_.Get(), 10000) == WAIT_OBJECT_0;
  }
  ~LoaderLockHolder() {
    Release();
    loader_.join();
    if (module_ != nullptr) FreeLibrary(module_);
  }
  LoaderLockHolder(const LoaderLockHolder&) = delete;
  LoaderLockHolder& operator=(const LoaderLockHolder&) = delete;

  bool Held() const { return is_held_; }
  void Release() { SetEvent(release_.Get()); }

 private:
  static std::wstring Name(const wchar_t* what) {
    return std::wstring(L"orv-loader-lock-") + what + L"-" +
           std::to_wstring(GetCurrentProcessId());
  }

  ScopedHandle held_;
  ScopedHandle release_;
  std::thread loader_;
  HMODULE module_ = nullptr;
  bool is_held_ = false;
};

}  // namespace orv
