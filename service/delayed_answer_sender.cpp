/*
 * Holds answers in a queue guarded by lock_ until their delay has passed. SendAnswer appends and
 * wakes the thread in Run, which sleeps until the front entry is due, takes it out and hands it to
 * next_ unlocked. Stop sets stopping_, empties the queue and joins; answers handed over later are
 * ignored.
 */
#include "delayed_answer_sender.h"

#include "diag/tracer.h"

namespace orv {

// thread_ is declared last, so the queue, lock and flag exist before Run starts to use them.
DelayedAnswerSender::DelayedAnswerSender(IAnswerSender* next, uint32_t delay_ms)
    : next_(next), delay_(delay_ms), thread_([this] { Run(); }) {}

DelayedAnswerSender::~DelayedAnswerSender() { Stop(); }

void DelayedAnswerSender::SendAnswer(const std::vector<uint8_t>& image, uint32_t target_id,
                                     uint32_t target_module) {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopping_) return;
  if (pending_.size() >= kMaxPending) {
    // The log keeps the name it has always had.
    ORV_LOG_AS("CDelayedAnswerSender::SendAnswer", kTraceWarning,
               "[!SVC-DAS-SA!] queue full, answer to %u dropped\n", (unsigned)target_id);
    return;
  }
  // One delay for all keeps due times in queue order, so Run need look only at the front.
  pending_.push_back(
      Pending{std::chrono::steady_clock::now() + delay_, image, target_id, target_module});
  changed_.notify_one();
}

void DelayedAnswerSender::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    pending_.clear();
    changed_.notify_one();
  }
  // Joined outside the lock, which Run must take again to see stopping_; an answer already taken
  // out is still sent first.
  if (thread_.joinable()) thread_.join();
}

size_t DelayedAnswerSender::PendingCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return pending_.size();
}

void DelayedAnswerSender::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stopping_) {
    if (pending_.empty()) {
      changed_.wait(guard);
      continue;
    }
    // A copy: Stop may empty the queue while this thread waits.
    const std::chrono::steady_clock::time_point due_at = pending_.front().due;
    if (std::chrono::steady_clock::now() < due_at) {
      changed_.wait_until(guard, due_at);
      continue;
    }
    Pending due = std::move(pending_.front());
    pending_.pop_front();
    // Sent without the lock: a slow receiver must not block SendAnswer.
    guard.unlock();
    next_->SendAnswer(due.image, due.target_id, due.target_module);
    guard.lock();
  }
}

}  // namespace orv
