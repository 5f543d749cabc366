// Sequence numbers across the whole process. Kept in its own program so that
// the first request this test builds is the first request of the process.
#include "message/next_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "message/command_table.h"
#include "message/message_req.h"

namespace orv {

TEST(NextSequence, FirstRequestOfTheProcessCarriesOneThenEveryRequestTheNext) {
  // Whatever the class or command, each request takes the next number.
  CommandTraits<kCmdGetLoginState3>::Request first;
  EXPECT_EQ(1u, first.GetSequence());
  CommandTraits<kCmdWebGetClientVKey>::Request second;
  EXPECT_EQ(2u, second.GetSequence());
  MessageReq bare(0x1234);
  EXPECT_EQ(3u, bare.GetSequence());
  CommandTraits<kCmdGetAccountPtEntries2>::Request large;
  EXPECT_EQ(4u, large.GetSequence());
  // Answers do not draw numbers.
  CommandTraits<kCmdGetLoginState3>::Response answer;
  EXPECT_EQ(0u, answer.GetSequence());
  EXPECT_EQ(5u, NextSequence());
}

TEST(NextSequence, ConcurrentRequestsNeverShareANumber) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  const uint32_t before = NextSequence();
  std::vector<std::vector<uint32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < kPerThread; ++i) {
        CommandTraits<kCmdSetLoginState2>::Request request;
        seen[t].push_back(request.GetSequence());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<uint32_t> all;
  for (const auto& part : seen) all.insert(all.end(), part.begin(), part.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(static_cast<size_t>(kThreads * kPerThread), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(before + 1 + i, all[i]) << "duplicate or gap at " << i;
  }
}

}  // namespace orv
