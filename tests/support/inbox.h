// Test support: what a receiving thread hands to the test's thread, guarded,
// so the test can wait for it. Platform-free.
//
//   Inbox<std::vector<uint8_t>> received;   // Add on the receiver thread
//   const auto all = received.WaitFor(2);   // on the test's thread
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace orv {

template <class Item>
class Inbox {
 public:
  // Any thread.
  void Add(Item item) {
    std::lock_guard<std::mutex> guard(lock_);
    items_.push_back(std::move(item));
    changed_.notify_all();
  }
  // Waits (at most `wait`) until `count` items are there; returns all items.
  std::vector<Item> WaitFor(size_t count,
                            std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, wait, [&] { return items_.size() >= count; });
    return items_;
  }
  // True when `count` items are there within `wait`.
  bool WaitCount(size_t count, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, wait, [&] { return items_.size() >= count; });
  }
  std::vector<Item> Now() {
    std::lock_guard<std::mutex> guard(lock_);
    return items_;
  }
  // Every item so far, which are then gone.
  std::vector<Item> Take() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Item> taken;
    taken.swap(items_);
    return taken;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Item> items_;
};

}  // namespace orv
