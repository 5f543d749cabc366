// The hidden window that answers are posted to: a message-only window of the
// system class "Message", owned by the thread that creates it. Its procedure
// frees answer objects that reach it instead of a wait (dispatched by the
// thread's own message loop, or still queued when the window goes) and
// leaves everything else to the class's own procedure.
//
// The handle is read by the receiving thread when it posts and written by
// the owning thread; a lock keeps a post from landing after the last answers
// were cleared away, so every object either reaches the queue of a living
// window or stays with the poster.
//
// Only the owning thread can destroy the window. Destroy on another thread
// (a client released elsewhere) hands the window to the system's default
// procedure, frees the answers still queued for it and posts it WM_CLOSE, so
// that the default handling destroys it when the owner next runs its queue,
// or the system does when the owner ends: no window keeps code of this
// module as its procedure, so the module may be unloaded right after.
#pragma once

#include <windows.h>

#include <mutex>

namespace orv {

class INMessage;

class AnswerWindow {
 public:
  // The window message that carries an answer: wParam the object, lParam 0.
  static constexpr UINT kAnswerMessage = 5001;

  AnswerWindow() = default;
  ~AnswerWindow() { Destroy(); }
  AnswerWindow(const AnswerWindow&) = delete;
  AnswerWindow& operator=(const AnswerWindow&) = delete;

  // Owning thread: makes the window (replacing one made before); null when
  // the platform refuses, with its last error kept.
  HWND Create(const wchar_t* name);
  // No more posts, queued answers freed, window destroyed. Returns what
  // DestroyWindow returned (false also for no window). Any other thread:
  // the window is handed back and closed as described above; true when the
  // close request was posted.
  bool Destroy();
  HWND Get() const;

  // Any thread: posts `answer` as kAnswerMessage. False when there is no
  // window (error ERROR_INVALID_WINDOW_HANDLE) or the post fails; the answer
  // then stays the caller's.
  bool Post(INMessage* answer);

 private:
  // Another thread than the owner's: see the header comment.
  static bool _HandBack(HWND window);

  mutable std::mutex lock_;
  HWND window_ = nullptr;
};

}  // namespace orv
