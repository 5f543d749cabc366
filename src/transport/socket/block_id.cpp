#include "transport/socket/block_id.h"

#include <atomic>

#include "transport/socket/block_clock.h"

namespace orv {

namespace {
std::atomic<uint32_t> g_counter{0};
}  // namespace

uint64_t compose_block_id(uint32_t ms, uint32_t thread_id, uint32_t counter) {
  const uint64_t t = ms % 100000000u;
  const uint64_t h = thread_id % 10000u;
  return (t * 10000u + h) * 1000000u + counter;
}

uint32_t next_block_counter() {
  uint32_t current = g_counter.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = current + 1 >= kBlockCounterLimit ? 0 : current + 1;
  } while (!g_counter.compare_exchange_weak(current, next,
                                            std::memory_order_relaxed));
  return current;
}

uint64_t make_block_id() {
  return compose_block_id(block_clock_ms(), block_clock_thread_id(),
                          next_block_counter());
}

}  // namespace orv
