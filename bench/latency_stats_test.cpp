/*
 * Checks the rank choice on unsorted, single and empty sets, and the ratio text with and without a
 * usable floor.
 */
#include "latency_stats.h"

#include <gtest/gtest.h>

namespace orv {

TEST(LatencyStats, NearestRankMedianAndP99) {
  struct Case {
    std::vector<double> samples;
    double median;
    double p99;
  } cases[] = {
      {{}, 0, 0},
      {{5}, 5, 5},
      {{4, 1, 3, 2}, 2, 4},
      // 1..200 shuffled by reversal: rank 100 and rank 198.
      {[] {
         std::vector<double> v;
         for (int i = 200; i >= 1; --i) v.push_back(i);
         return v;
       }(),
       100, 198},
  };
  for (const Case& c : cases) {
    const LatencySummary s = Summarize(c.samples);
    EXPECT_EQ(s.count, c.samples.size());
    // Exact comparison works because the result is one of the inputs: {4, 1, 3, 2} gives 2, not
    // 2.5.
    EXPECT_EQ(s.median_us, c.median);
    EXPECT_EQ(s.p99_us, c.p99);
  }
}

TEST(LatencyStats, RatioOfLibraryToFloor) {
  // Fields are count, median, p99, so the median ratio is 150 / 100.
  LatencySummary library{10, 150, 400};
  LatencySummary floor{10, 100, 0};
  const std::string line = RatioLine("x", library, floor);
  EXPECT_NE(line.find("1.50x"), std::string::npos) << line;
  EXPECT_NE(line.find(" -"), std::string::npos) << line;  // no floor p99
}

}  // namespace orv
