/*
 * Checks the logging layer over the heartbeat counts by way of captured trace lines and result
 * arrays. Sends must be logged only, while receipts are logged and counted. A judgement without
 * usable lists must change nothing, and a sender beyond the bound must be dropped with a warning.
 */
#include "ppnet/heartbeat_activity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/address_bits.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

// Built from the same pointers the call gets, since their addresses can differ from run to run.
std::string InvalidLine(const void* ids, const void* results, unsigned count) {
  char line[96];
  std::snprintf(line, sizeof line, "[!NS-HBA-OJ!] Invalid Data,%08x,%08x,%u\n",
                AddressBits(ids),
                AddressBits(results), count);
  return line;
}

TEST(HeartbeatActivity, LogsEachHeartbeatAndJudgesTheCountedOnes) {
  CHeartbeatActivity activity;
  EXPECT_TRUE(activity.Init());
  TraceCapture cap(kTraceTrace);
  EXPECT_TRUE(activity.DoActivitySend(17));
  EXPECT_TRUE(activity.DoActivityRecv(5));
  EXPECT_TRUE(cap.Has("[!NS-HBA-DAS!] 17\n"));
  EXPECT_TRUE(cap.Has("[!NS-HBA-DAR!] 5\n"));
  // A send is only logged: 17 is no sender and is missing at once.
  const uint32_t ids[] = {5, 17};
  // 9 is neither verdict, so a slot left unwritten would show.
  uint32_t results[] = {9, 9};
  EXPECT_TRUE(activity.DoJudge(ids, results, 2));
  EXPECT_EQ(results[0], 1u);
  EXPECT_EQ(results[1], 0u);
}

TEST(HeartbeatActivity, RefusesAJudgementWithoutListsAndTouchesNothing) {
  CHeartbeatActivity activity;
  activity.DoActivityRecv(5);
  uint32_t ids[] = {5};
  uint32_t results[] = {9};
  struct Case { const uint32_t* ids; uint32_t* results; uint32_t count; };
  // One bad argument per case: no ids, no results, a count of 0.
  const Case cases[] = {{nullptr, results, 1}, {ids, nullptr, 1}, {ids, results, 0}};
  for (const Case& c : cases) {
    TraceCapture cap(kTraceTrace);
    EXPECT_TRUE(activity.DoJudge(c.ids, c.results, c.count));
    EXPECT_TRUE(cap.Has(InvalidLine(c.ids, c.results, c.count))) << c.count;
  }
  EXPECT_EQ(results[0], 9u);
  // The heartbeat is still counted for the next real judgement.
  EXPECT_EQ(activity.Judgement().Received(5), 1);
}

TEST(HeartbeatActivity, AHeartbeatFromOneSenderTooManyIsLoggedAndNotCounted) {
  CHeartbeatActivity activity;
  // Ids 1 to 1024 fill the sender table exactly, so 99999 is the first without room.
  for (uint32_t id = 1; id <= HeartbeatJudgement::kMaxSenders; ++id) activity.DoActivityRecv(id);
  TraceCapture cap(kTraceTrace);
  EXPECT_TRUE(activity.DoActivityRecv(99999));
  EXPECT_TRUE(cap.Has("[!NS-HBA-DAR!] 99999\n"));
  EXPECT_TRUE(cap.Has("[!NS-HBA-DAR!] Too Many Senders,99999\n"));
  EXPECT_EQ(activity.Judgement().Received(99999), -1);
}

}  // namespace

}  // namespace orv
