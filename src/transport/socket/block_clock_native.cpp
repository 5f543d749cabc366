#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "transport/socket/block_clock.h"

namespace orv {

uint32_t block_clock_ms() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

uint32_t block_clock_thread_id() {
  return static_cast<uint32_t>(syscall(SYS_gettid));
}

}  // namespace orv
