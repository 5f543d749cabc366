// The process-wide request sequence counter. Every request of every client in
// the process draws from it, so an answer can be matched to exactly one
// request.
#pragma once

#include <cstdint>

namespace orv {

// Increments the counter and returns the new value: the first call of a
// process returns 1; after 0xffffffff it wraps to 0. Safe on any thread.
uint32_t NextSequence();

}  // namespace orv
