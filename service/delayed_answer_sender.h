// Sends every answer a fixed time after it was handed over, on a thread of
// its own, so that a late answer never holds up the receiving thread (nor the
// requests that arrive meanwhile). Answers leave in the order they came.
// Platform-free.
#pragma once

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "answer_sender.h"

namespace orv {

class DelayedAnswerSender : public IAnswerSender {
 public:
  // Requests come from anyone on the machine: a flood during a long delay
  // must not grow the queue without bound. Beyond this, answers are dropped.
  static constexpr size_t kMaxPending = 1024;

  // `next` must outlive this sender.
  DelayedAnswerSender(IAnswerSender* next, uint32_t delay_ms);
  // Stop(), if not done.
  ~DelayedAnswerSender() override;
  DelayedAnswerSender(const DelayedAnswerSender&) = delete;
  DelayedAnswerSender& operator=(const DelayedAnswerSender&) = delete;

  // Any thread: queues the answer for `next` after the delay; drops it when
  // kMaxPending wait already.
  void SendAnswer(const std::vector<uint8_t>& image, uint32_t target_id,
                  uint32_t target_module) override;
  // Owner's thread: ends the delay thread; answers still waiting are dropped.
  void Stop();
  // Answers waiting now.
  size_t PendingCount();

 private:
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::vector<uint8_t> image;
    uint32_t target_id;
    uint32_t target_module;
  };

  // The delay thread: sends each answer when it is due.
  void Run();

  IAnswerSender* next_;
  std::chrono::milliseconds delay_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Pending> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orv
