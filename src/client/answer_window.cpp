#include "client/answer_window.h"

namespace orv {

HWND AnswerWindow::Create(const wchar_t* name) {
  Destroy();
  HWND window =
      CreateWindowExW(0, L"Message", name, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  window_ = window;
  return window;
}

bool AnswerWindow::Destroy() {
  const HWND window = window_.exchange(nullptr);
  if (window != nullptr && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    // The default procedure lives in the system; the class's own procedure
    // would leave WM_CLOSE unhandled on some systems.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
    return PostMessageW(window, WM_CLOSE, 0, 0) != FALSE;
  }
  // A null handle goes to the platform too, which refuses it.
  return DestroyWindow(window) != FALSE;
}

}  // namespace orv
