// The two inputs of a block identifier that come from the system. The Windows
// build reads the multimedia millisecond clock and the thread id; the native
// build has stand-ins so the core can be tested there.
#pragma once

#include <cstdint>

namespace orv {

uint32_t block_clock_ms();
uint32_t block_clock_thread_id();

}  // namespace orv
