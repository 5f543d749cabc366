/*
 * Reduces a batch of timings to two order statistics and lays them out as fixed-width report text.
 * Both figures are actual samples, never interpolated, and the functions share no state.
 */
#include "latency_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orv {

namespace {

// Needs ascending, non-empty input, since the upper clamp would turn rank into 0 for an empty one.
// With 4 samples, p = 0.99 gives ceil(3.96) = 4, the largest.
double NearestRank(const std::vector<double>& sorted, double p) {
  size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  if (rank < 1) rank = 1;
  if (rank > sorted.size()) rank = sorted.size();
  return sorted[rank - 1];
}

std::string Ratio(double library, double floor) {
  if (floor <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof(text), "%.2fx", library / floor);
  return text;
}

}  // namespace

LatencySummary Summarize(std::vector<double> samples_us) {
  LatencySummary summary;
  summary.count = samples_us.size();
  if (samples_us.empty()) return summary;
  std::sort(samples_us.begin(), samples_us.end());
  summary.median_us = NearestRank(samples_us, 0.5);
  summary.p99_us = NearestRank(samples_us, 0.99);
  return summary;
}

std::string SummaryLine(const std::string& name, const LatencySummary& summary) {
  char text[160];
  std::snprintf(text, sizeof(text), "%-48s median %9.1f us   p99 %9.1f us   (n=%zu)", name.c_str(),
                summary.median_us, summary.p99_us, summary.count);
  return text;
}

std::string RatioLine(const std::string& name, const LatencySummary& library,
                      const LatencySummary& floor) {
  char text[160];
  // Six blanks after the median match " us" plus three blanks in SummaryLine, keeping the p99
  // columns aligned.
  std::snprintf(text, sizeof(text), "%-48s median %9s      p99 %9s", name.c_str(),
                Ratio(library.median_us, floor.median_us).c_str(),
                Ratio(library.p99_us, floor.p99_us).c_str());
  return text;
}

}  // namespace orv
