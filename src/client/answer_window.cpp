#include "client/answer_window.h"

#include "client/posted_answers.h"
#include "message/in_message.h"

namespace orv {

namespace {

// Owning thread. Answers that no wait took end here and are freed; the rest
// goes to the class's own procedure, kept in the window's user data.
LRESULT CALLBACK AnswerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == AnswerWindow::kAnswerMessage) {
    delete PostedAnswers::Take(wparam);
    return 0;
  }
  const WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (original == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return CallWindowProcW(original, window, message, wparam, lparam);
}

}  // namespace

HWND AnswerWindow::Create(const wchar_t* name) {
  Destroy();
  HWND window = CreateWindowExW(0, L"Message", name, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
  if (window == nullptr) return nullptr;
  const LONG_PTR original = GetWindowLongPtrW(window, GWLP_WNDPROC);
  SetWindowLongPtrW(window, GWLP_USERDATA, original);
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AnswerWindowProc));
  std::lock_guard<std::mutex> guard(lock_);
  window_ = window;
  return window;
}

bool AnswerWindow::Destroy() {
  HWND window;
  {
    std::lock_guard<std::mutex> guard(lock_);
    window = window_;
    window_ = nullptr;
  }
  // From here on nothing is posted to the window; what is queued is freed.
  if (window != nullptr && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    return _HandBack(window);
  }
  MSG message;
  if (window != nullptr) {
    while (PeekMessageW(&message, window, kAnswerMessage, kAnswerMessage, PM_REMOVE)) {
      delete PostedAnswers::Take(message.wParam);
    }
  }
  // A null handle goes to the platform too, which refuses it.
  return DestroyWindow(window) != FALSE;
}

bool AnswerWindow::_HandBack(HWND window) {
  // The default procedure lives in the system; the class's own procedure
  // would leave WM_CLOSE unhandled on some systems.
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  // Their messages stay queued as bare values, which the default procedure
  // ignores. A window whose thread has ended is gone, and its answers are
  // freed here too.
  PostedAnswers::DiscardPostedTo(window);
  return PostMessageW(window, WM_CLOSE, 0, 0) != FALSE;
}

HWND AnswerWindow::Get() const {
  std::lock_guard<std::mutex> guard(lock_);
  return window_;
}

bool AnswerWindow::Post(INMessage* answer) {
  std::lock_guard<std::mutex> guard(lock_);
  if (window_ == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return PostedAnswers::Post(window_, kAnswerMessage, answer);
}

}  // namespace orv
