// Summary of measured round trips: the 50th, 90th and 99th percentile,
// nearest-rank, and the ratios of a path to its floor. Platform-free.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orv {

struct LatencySummary {
  size_t count = 0;
  double p50_us = 0;
  double p90_us = 0;
  double p99_us = 0;
};

// The value at rank ceil(p * n) of the sorted samples (1-based), p in (0, 1];
// an empty set gives 0.
double NearestRank(const std::vector<double>& sorted_us, double p);

// Sorts a copy; an empty set gives zeros.
LatencySummary Summarize(std::vector<double> samples_us);

// "name  p50  p90  p99  (n)" for one line of the report; a ratio line divides
// the path's figures by the floor's ("-" where the floor is 0).
std::string SummaryLine(const std::string& name, const LatencySummary& summary);
std::string RatioLine(const std::string& name, const LatencySummary& path,
                      const LatencySummary& floor);

}  // namespace orv
