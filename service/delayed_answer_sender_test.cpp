// Late answers leave in order, not before their delay, from another thread;
// Stop drops those still waiting.
#include "delayed_answer_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orv {

namespace {

// Notes each answer's arguments, arrival time and thread under a lock, since the delay thread
// writes while the test waits.
class RecordingSender : public IAnswerSender {
 public:
  // The delay thread.
  void SendAnswer(const std::vector<uint8_t>& image, uint32_t target_id,
                  uint32_t target_module) override {
    std::lock_guard<std::mutex> guard(lock);
    ids.push_back(target_id);
    modules.push_back(target_module);
    sizes.push_back(image.size());
    at.push_back(std::chrono::steady_clock::now());
    threads.push_back(std::this_thread::get_id());
    changed.notify_all();
  }
  // False if fewer than `count` answers came within ten seconds, so a lost answer fails the test
  // instead of hanging it.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return ids.size() >= count; });
  }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<uint32_t> ids, modules;
  std::vector<size_t> sizes;
  std::vector<std::chrono::steady_clock::time_point> at;
  std::vector<std::thread::id> threads;
};

TEST(DelayedAnswerSenderTest, SendsInOrderAfterTheDelay) {
  RecordingSender next;
  DelayedAnswerSender delayed(&next, 150);
  const auto start = std::chrono::steady_clock::now();
  delayed.SendAnswer(std::vector<uint8_t>(32), 1, 0x20001);
  delayed.SendAnswer(std::vector<uint8_t>(108), 2, 0x20002);
  // Once both have arrived nothing more is queued, so the vectors can be read below without the
  // lock.
  ASSERT_TRUE(next.WaitFor(2));
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), next.ids);
  EXPECT_EQ((std::vector<uint32_t>{0x20001, 0x20002}), next.modules);
  EXPECT_EQ((std::vector<size_t>{32, 108}), next.sizes);
  // `start` was taken before the first call, so that answer falls due no earlier than start + 150
  // ms.
  EXPECT_GE(next.at[0] - start, std::chrono::milliseconds(150));
  EXPECT_NE(std::this_thread::get_id(), next.threads[0]);
}

TEST(DelayedAnswerSenderTest, QueueIsBoundedAndStopDropsWaitingAnswers) {
  RecordingSender next;
  {
    // A one-minute delay, so that no answer falls due while the queue is being filled.
    DelayedAnswerSender delayed(&next, 60000);
    // 1029 calls: the first 1024 are kept, the last five dropped.
    for (size_t i = 0; i < DelayedAnswerSender::kMaxPending + 5; ++i)
      delayed.SendAnswer(std::vector<uint8_t>(32), 1, 0x20001);
    EXPECT_EQ(DelayedAnswerSender::kMaxPending, delayed.PendingCount());
    delayed.Stop();
    EXPECT_EQ(0u, delayed.PendingCount());
    delayed.SendAnswer(std::vector<uint8_t>(32), 2, 0x20001);
    EXPECT_EQ(0u, delayed.PendingCount());
  }
  // The sender is destroyed by now and its thread joined, so `next` can no longer change.
  EXPECT_TRUE(next.ids.empty());
}

}  // namespace

}  // namespace orv
