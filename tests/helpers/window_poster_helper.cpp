// Test helper: another local process that posts window messages to a window
// of the test, as any process of the desktop can.
//   window_poster_helper <window> <what> <message> <wparam> <lparam> [...]
// <window> and the numbers are C literals (0x... for hex). Each group of four
// after the window is one post, in order:
//   post         PostMessageW to the window
//   post-thread  PostThreadMessageW to the thread that owns the window
// Exit code 0 when every post was accepted, 1 for bad arguments, 2 when a
// post failed.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace orv {

namespace {

uintptr_t Number(const char* text) {
  return static_cast<uintptr_t>(std::strtoull(text, nullptr, 0));
}

}  // namespace

int WindowPosterHelperMain(int argc, char** argv) {
  if (argc < 6 || (argc - 2) % 4 != 0) return 1;
  const HWND window = reinterpret_cast<HWND>(Number(argv[1]));
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  int code = 0;
  for (int i = 2; i + 3 < argc; i += 4) {
    const UINT message = static_cast<UINT>(Number(argv[i + 1]));
    const WPARAM wparam = static_cast<WPARAM>(Number(argv[i + 2]));
    const LPARAM lparam = static_cast<LPARAM>(Number(argv[i + 3]));
    BOOL posted = FALSE;
    if (std::strcmp(argv[i], "post") == 0) {
      posted = PostMessageW(window, message, wparam, lparam);
    } else if (std::strcmp(argv[i], "post-thread") == 0) {
      posted = thread != 0 && PostThreadMessageW(thread, message, wparam, lparam);
    } else {
      return 1;
    }
    if (!posted) code = 2;
  }
  return code;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::WindowPosterHelperMain(argc, argv);
}
