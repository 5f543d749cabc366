// Owner of one window: destroys it when it goes out of scope. A window can only
// be destroyed by the thread that created it, so the owner lives on that thread.
#pragma once

#include <windows.h>

namespace orv {

class ScopedWindow {
 public:
  explicit ScopedWindow(HWND window) : window_(window) {}
  ~ScopedWindow() { Reset(); }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;

  HWND Get() const { return window_; }
  explicit operator bool() const { return window_ != nullptr; }
  void Reset() {
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
  }

 private:
  HWND window_;
};

}  // namespace orv
