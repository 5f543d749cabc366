// Owner of one window: destroys it when reset or when it goes out of scope.
// A window can only be destroyed by the thread that created it, so the owner
// lives and dies on that thread.
#pragma once

#include <windows.h>

namespace orv {

class UniqueWindow {
 public:
  UniqueWindow() = default;
  ~UniqueWindow() { Reset(); }
  UniqueWindow(const UniqueWindow&) = delete;
  UniqueWindow& operator=(const UniqueWindow&) = delete;

  HWND Get() const { return window_; }
  void Reset(HWND window = nullptr) {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = window;
  }

 private:
  HWND window_ = nullptr;
};

}  // namespace orv
