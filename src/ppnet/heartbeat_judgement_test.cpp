/*
 * Drives HeartbeatJudgement directly, with no timers or messages: beats are counted, then a
 * judgement over ascending ids is compared with the expected verdicts. The round table covers how
 * misses add up over several judgements and where the walk over ids and senders ends. The other
 * tests look at the stored counts and at the bound on senders.
 */
#include "ppnet/heartbeat_judgement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {

namespace {

// Heartbeats that arrive before one judgement, the ids judged (ascending) and
// the results expected.
struct Round {
  // A repeated id is one more heartbeat from that sender.
  std::vector<uint32_t> beats;
  std::vector<uint32_t> ids;
  std::vector<uint32_t> alive;
};

struct Case {
  const char* name;
  // Judged in order on one object, so missed counts carry over from round to round.
  std::vector<Round> rounds;
};

// The ids must be ascending, as Judge walks them against an ordered map.
std::vector<uint32_t> Judge(HeartbeatJudgement& judgement, const std::vector<uint32_t>& ids) {
  // Pre-filled with a value the judgement must overwrite.
  std::vector<uint32_t> results(ids.size(), 7);
  judgement.Judge(ids.data(), results.data(), static_cast<uint32_t>(ids.size()));
  return results;
}

TEST(HeartbeatJudgement, JudgesRoundsOfHeartbeats) {
  // The second case traced with a limit of 2: the silent rounds bring the missed count to 1
  // (alive), then 2 and 3 (missing), and the last round's beat sets it back to 0.
  const Case cases[] = {
      {"a beat since the last judgement is alive", {{{3}, {3}, {1}}, {{3, 3, 3}, {3}, {1}}}},
      {"one missed judgement is still alive, the second in a row is missing",
       {{{3}, {3}, {1}}, {{}, {3}, {1}}, {{}, {3}, {0}}, {{}, {3}, {0}}, {{3}, {3}, {1}}}},
      {"[5, 9] with beats only from 5: 9 is missing at once",
       {{{5}, {5, 9}, {1, 0}}, {{5}, {5, 9}, {1, 0}}}},
      {"an id that beat once keeps the walk going and misses like any other",
       {{{5, 9}, {5, 9}, {1, 1}}, {{5}, {5, 9}, {1, 1}}, {{5}, {5, 9}, {1, 0}}}},
      {"an id below a sender without beats of its own misses twice before it is missing",
       {{{5}, {2, 5}, {1, 1}}, {{5}, {2, 5}, {0, 1}}}},
      {"no heartbeat ever: every id is missing at once", {{{}, {1, 2}, {0, 0}}}},
      {"senders that are not judged are stepped over",
       {{{1, 4, 7}, {4}, {1}}, {{1, 4, 7}, {3, 8}, {1, 0}}, {{1, 4, 7}, {3, 8}, {0, 0}}}},
      {"a protege that stops beating is missing on its second silent judgement only",
       {{{4, 6}, {4, 6}, {1, 1}}, {{6}, {4, 6}, {1, 1}}, {{6}, {4, 6}, {0, 1}}}},
  };
  for (const Case& c : cases) {
    HeartbeatJudgement judgement(2);
    int round = 0;
    for (const Round& r : c.rounds) {
      for (uint32_t id : r.beats) ASSERT_TRUE(judgement.Count(id));
      EXPECT_EQ(Judge(judgement, r.ids), r.alive) << c.name << ", round " << round;
      ++round;
    }
  }
}

TEST(HeartbeatJudgement, CountsAreResetAndMissedCountsKeptAsTheWalkLeavesThem) {
  HeartbeatJudgement judgement(2);
  judgement.Count(5);
  judgement.Count(5);
  judgement.Count(7);
  EXPECT_EQ(judgement.Received(5), 2);
  // 5 has beats, so its missed count is 0. 6 lies below sender 7 and gets its first miss. 9 moves
  // the walk past 7, the last sender, and ends it.
  Judge(judgement, {5, 6, 9});
  // Senders stay known with a count of 0.
  EXPECT_EQ(judgement.Received(5), 0);
  EXPECT_EQ(judgement.Received(7), 0);
  EXPECT_EQ(judgement.Missed(5), 0);
  EXPECT_EQ(judgement.Missed(6), 1);
  // Beyond the last sender: judged missing without a missed count.
  EXPECT_EQ(judgement.Missed(9), -1);
  EXPECT_EQ(judgement.Missed(7), -1);
}

TEST(HeartbeatJudgement, SendersAreBoundedAndAJudgementMakesRoom) {
  HeartbeatJudgement judgement(2);
  for (uint32_t id = 1; id <= HeartbeatJudgement::kMaxSenders; ++id) {
    ASSERT_TRUE(judgement.Count(id)) << id;
  }
  const uint32_t newcomer = 5000;
  EXPECT_FALSE(judgement.Count(newcomer));
  EXPECT_EQ(judgement.Received(newcomer), -1);
  // A known sender is still counted.
  EXPECT_TRUE(judgement.Count(10));
  EXPECT_EQ(judgement.Received(10), 2);

  // The proteges judged keep their entries; the rest make room.
  EXPECT_EQ(Judge(judgement, {10, 20}), (std::vector<uint32_t>{1, 1}));
  // 10 and 20 are all that is left of the 1024 senders.
  EXPECT_EQ(judgement.Senders(), 2u);
  EXPECT_EQ(judgement.Received(20), 0);
  EXPECT_TRUE(judgement.Count(newcomer));
  EXPECT_TRUE(judgement.Count(10));
  EXPECT_EQ(Judge(judgement, {10, 20}), (std::vector<uint32_t>{1, 1}));
  // Neither has beaten since the last judgement: 10 reaches one miss and stays alive, 20 reaches
  // its second and is missing.
  EXPECT_EQ(Judge(judgement, {10, 20}), (std::vector<uint32_t>{1, 0}));
}

}  // namespace

}  // namespace orv
