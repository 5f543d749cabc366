// Owner of one desktop handle (HDESK), closed with CloseDesktop. Windows only.
#pragma once

#include <windows.h>

namespace orv {

class DesktopHandle {
 public:
  explicit DesktopHandle(HDESK desktop = nullptr) : desktop_(desktop) {}
  ~DesktopHandle() { Reset(); }
  // The source is left null, so its destructor closes nothing and the handle has one owner.
  DesktopHandle(DesktopHandle&& other) noexcept : desktop_(other.desktop_) {
    other.desktop_ = nullptr;
  }
  DesktopHandle& operator=(DesktopHandle&& other) noexcept {
    // Without this check a self-move would close the handle and end up null.
    if (this != &other) {
      Reset();
      desktop_ = other.desktop_;
      other.desktop_ = nullptr;
    }
    return *this;
  }
  DesktopHandle(const DesktopHandle&) = delete;
  DesktopHandle& operator=(const DesktopHandle&) = delete;

  HDESK Get() const { return desktop_; }
  void Reset() {
    // Null means nothing is owned, so a second Reset does nothing.
    if (desktop_) CloseDesktop(desktop_);
    desktop_ = nullptr;
  }

 private:
  HDESK desktop_;
};

}  // namespace orv
