#include "message/next_sequence.h"

#include <atomic>

namespace orv {

namespace {
std::atomic<uint32_t> g_sequence{0};
}  // namespace

uint32_t NextSequence() {
  return g_sequence.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace orv
