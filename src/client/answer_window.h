// The client's hidden window: a message-only window of the system class
// "Message", owned by the thread that creates it, which keeps the class's own
// procedure. It marks the thread that may wait for answers (the wait serves
// its queue); answers themselves reach the wait through the exchange's slot,
// never through this window, so no code of this module runs in it.
//
// Only the owning thread can destroy the window. Destroy on another thread
// (a client released elsewhere) hands the window to the system's default
// procedure and posts it WM_CLOSE, so that the default handling destroys it
// when the owner next runs its queue, or the system does when the owner ends.
#pragma once

#include <windows.h>

#include <atomic>

namespace orv {

class AnswerWindow {
 public:
  AnswerWindow() = default;
  ~AnswerWindow() { Destroy(); }
  AnswerWindow(const AnswerWindow&) = delete;
  AnswerWindow& operator=(const AnswerWindow&) = delete;

  // Owning thread: makes the window (replacing one made before); null when
  // the platform refuses, with its last error kept.
  HWND Create(const wchar_t* name);
  // Owning thread: destroys the window; returns what DestroyWindow returned
  // (false also for no window). Any other thread: the window is handed back
  // and closed as described above; true when the close request was posted.
  bool Destroy();
  HWND Get() const { return window_; }

 private:
  std::atomic<HWND> window_{nullptr};
};

}  // namespace orv
