// The process-wide request sequence counter. Every request of every client in
// the process draws from it, so an answer can be matched to exactly one
// request.
//
// The counter starts at an unpredictable value, drawn once per process from
// the system's cryptographic random source (sequence_seed.h), and increases
// by one per request: a local process that forges answers has to guess the
// number of a request in flight, which it never sees, among 2^32. Nothing
// relies on where it starts; the service echoes whatever a request carries.
#pragma once

#include <atomic>
#include <cstdint>

namespace orv {

// A counter that starts after `start`: the first Next returns start + 1;
// after 0xffffffff it wraps to 0. Safe on any thread.
class SequenceCounter {
 public:
  explicit SequenceCounter(uint32_t start) : value_(start) {}
  SequenceCounter(const SequenceCounter&) = delete;
  SequenceCounter& operator=(const SequenceCounter&) = delete;

  uint32_t Next() { return value_.fetch_add(1, std::memory_order_relaxed) + 1; }

 private:
  std::atomic<uint32_t> value_;
};

// The process's counter, seeded on its first use: consecutive calls return
// consecutive numbers. Safe on any thread.
uint32_t NextSequence();

}  // namespace orv
