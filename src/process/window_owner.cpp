/*
 * Turns a port back into a window handle and compares the window's owning process with the given
 * id.
 */
#include "process/window_owner.h"

#include <windows.h>

#include "transport/msgwnd/window_port.h"

namespace orv {

bool IsWindowOfProcess(uint32_t port, uint32_t process_id) {
  if (port == 0 || process_id == 0) return false;
  HWND window = WindowFromPort(port);
  DWORD owner = 0;
  // A window destroyed after IsWindow makes the second call return 0, which also counts as no
  // match.
  if (!IsWindow(window) || GetWindowThreadProcessId(window, &owner) == 0) return false;
  return owner == process_id;
}

}  // namespace orv
