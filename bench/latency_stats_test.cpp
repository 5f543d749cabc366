#include "latency_stats.h"

#include <gtest/gtest.h>

namespace orv {

TEST(LatencyStats, NearestRankPercentiles) {
  struct Case {
    std::vector<double> samples;
    double p50, p90, p99;
  } cases[] = {
      {{}, 0, 0, 0},
      {{5}, 5, 5, 5},
      {{4, 1, 3, 2}, 2, 4, 4},
      // 1..200 shuffled by reversal: ranks 100, 180 and 198.
      {[] {
         std::vector<double> v;
         for (int i = 200; i >= 1; --i) v.push_back(i);
         return v;
       }(),
       100, 180, 198},
  };
  for (const Case& c : cases) {
    const LatencySummary s = Summarize(c.samples);
    EXPECT_EQ(s.count, c.samples.size());
    EXPECT_EQ(s.p50_us, c.p50);
    EXPECT_EQ(s.p90_us, c.p90);
    EXPECT_EQ(s.p99_us, c.p99);
  }
}

TEST(LatencyStats, RatioOfPathToFloor) {
  LatencySummary path{10, 150, 300, 400};
  LatencySummary floor{10, 100, 200, 0};
  const std::string line = RatioLine("x", path, floor);
  EXPECT_NE(line.find("1.50x"), std::string::npos) << line;
  EXPECT_NE(line.find(" -"), std::string::npos) << line;  // no floor p99
}

}  // namespace orv
