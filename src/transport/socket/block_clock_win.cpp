#include <windows.h>
#include <mmsystem.h>

#include "transport/socket/block_clock.h"

namespace orv {

uint32_t block_clock_ms() { return timeGetTime(); }
uint32_t block_clock_thread_id() { return GetCurrentThreadId(); }

}  // namespace orv
