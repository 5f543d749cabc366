// Sequence numbers across the whole process. Kept in its own program so that
// the first request this test builds is the first request of the process.
#include "message/next_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "message/command_table.h"
#include "message/message_req.h"
#include "message/sequence_seed.h"

namespace orv {

TEST(SequenceCounter, CountsOnFromItsStartAndWrapsAfterTheLargestValue) {
  SequenceCounter from_zero(0);
  EXPECT_EQ(from_zero.Next(), 1u);
  EXPECT_EQ(from_zero.Next(), 2u);
  SequenceCounter near_the_end(0xfffffffeu);
  EXPECT_EQ(near_the_end.Next(), 0xffffffffu);
  EXPECT_EQ(near_the_end.Next(), 0u);
  EXPECT_EQ(near_the_end.Next(), 1u);
}

TEST(NextSequence, TheProcessStartsAtARandomNumberThenEveryRequestTakesTheNext) {
  // A forger's first guesses, the small numbers, are not where a process
  // starts (this fails by chance once in 2^32 runs).
  CommandTraits<kCmdGetLoginState3>::Request first;
  EXPECT_NE(first.GetSequence(), 1u);
  // Whatever the class or command, each request takes the next number.
  CommandTraits<kCmdWebGetClientVKey>::Request second;
  EXPECT_EQ(second.GetSequence(), first.GetSequence() + 1);
  MessageReq bare(0x1234);
  EXPECT_EQ(bare.GetSequence(), first.GetSequence() + 2);
  CommandTraits<kCmdGetAccountPtEntries2>::Request large;
  EXPECT_EQ(large.GetSequence(), first.GetSequence() + 3);
  // Answers do not draw numbers.
  CommandTraits<kCmdGetLoginState3>::Response answer;
  EXPECT_EQ(0u, answer.GetSequence());
  EXPECT_EQ(NextSequence(), first.GetSequence() + 4);
}

TEST(NextSequence, EachStartIsDrawnAnew) {
  std::set<uint32_t> starts;
  for (int i = 0; i < 8; ++i) starts.insert(RandomSequenceStart());
  // Eight draws of 32 random bits all differ but once in half a billion.
  EXPECT_EQ(starts.size(), 8u);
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

  // Counted from the number before them, which may lie anywhere (the
  // numbers may wrap past 0xffffffff on the way).
  std::vector<uint32_t> offsets;
  for (const auto& part : seen) {
    for (uint32_t sequence : part) offsets.push_back(sequence - before - 1);
  }
  std::sort(offsets.begin(), offsets.end());
  ASSERT_EQ(static_cast<size_t>(kThreads * kPerThread), offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    ASSERT_EQ(i, offsets[i]) << "duplicate or gap at " << i;
  }
}

}  // namespace orv
