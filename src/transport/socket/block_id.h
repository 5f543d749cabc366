// Block identifiers for outgoing frames: decimal digit groups of the
// millisecond clock, the thread id and a process-wide counter. Platform-free;
// the clock and thread id come from block_clock.h.
#pragma once

#include <cstdint>

namespace orv {

constexpr uint32_t kBlockCounterLimit = 1000000;  // the counter runs 0 .. 999999

// ((ms mod 10^8) * 10^4 + (thread_id mod 10^4)) * 10^6 + counter, in unsigned
// 64-bit arithmetic; always below 10^18.
uint64_t compose_block_id(uint32_t ms, uint32_t thread_id, uint32_t counter);

// Reads and advances the process-wide counter atomically (any thread).
uint32_t next_block_counter();

// An identifier for a new frame, from the clock, the calling thread and the counter.
uint64_t make_block_id();

}  // namespace orv
