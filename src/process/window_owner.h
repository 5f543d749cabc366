// Whether a port of the window-message network (the handle value of a node's
// receiver window) still names a live window of a given process. Registry
// records and protection requests name both a port and a process id; this is
// the one test that the two belong together.
//
// Free of <windows.h>; any thread may call it.
#pragma once

#include <cstdint>

namespace orv {

// False for port or process id 0, for a handle that names no window, and for
// a window of any other process.
bool IsWindowOfProcess(uint32_t port, uint32_t process_id);

}  // namespace orv
