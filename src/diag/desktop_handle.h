// Owner of one desktop handle (HDESK), closed with CloseDesktop. Windows only.
#pragma once

#include <windows.h>

namespace orv {

class CDesktopHandle {
 public:
  explicit CDesktopHandle(HDESK desktop = nullptr) : desktop_(desktop) {}
  ~CDesktopHandle() { Reset(); }
  CDesktopHandle(CDesktopHandle&& other) noexcept : desktop_(other.desktop_) {
    other.desktop_ = nullptr;
  }
  CDesktopHandle& operator=(CDesktopHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      desktop_ = other.desktop_;
      other.desktop_ = nullptr;
    }
    return *this;
  }
  CDesktopHandle(const CDesktopHandle&) = delete;
  CDesktopHandle& operator=(const CDesktopHandle&) = delete;

  HDESK get() const { return desktop_; }
  void Reset() {
    if (desktop_) CloseDesktop(desktop_);
    desktop_ = nullptr;
  }

 private:
  HDESK desktop_;
};

}  // namespace orv
