// Summary of measured round trips: median and 99th percentile, nearest-rank.
// Platform-free.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orv {

struct LatencySummary {
  size_t count = 0;
  double median_us = 0;
  double p99_us = 0;
};

// The value at rank ceil(p * n) of the sorted samples (1-based); an empty set
// gives zeros.
LatencySummary Summarize(std::vector<double> samples_us);

// "name  median  p99  (n)" for one line of the report; a ratio line divides
// the library's figures by the floor's ("-" when the floor is 0).
std::string SummaryLine(const std::string& name, const LatencySummary& summary);
std::string RatioLine(const std::string& name, const LatencySummary& library,
                      const LatencySummary& floor);

}  // namespace orv
