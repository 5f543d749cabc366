#include "latency_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orv {

namespace {

std::string Ratio(double path, double floor) {
  if (floor <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof(text), "%.2fx", path / floor);
  return text;
}

}  // namespace

double NearestRank(const std::vector<double>& sorted_us, double p) {
  if (sorted_us.empty()) return 0;
  // p * n is not exact in binary (0.9 * 200 is a little above 180).
  size_t rank =
      static_cast<size_t>(std::ceil(p * static_cast<double>(sorted_us.size()) - 1e-9));
  if (rank < 1) rank = 1;
  if (rank > sorted_us.size()) rank = sorted_us.size();
  return sorted_us[rank - 1];
}

LatencySummary Summarize(std::vector<double> samples_us) {
  LatencySummary summary;
  summary.count = samples_us.size();
  if (samples_us.empty()) return summary;
  std::sort(samples_us.begin(), samples_us.end());
  summary.p50_us = NearestRank(samples_us, 0.5);
  summary.p90_us = NearestRank(samples_us, 0.9);
  summary.p99_us = NearestRank(samples_us, 0.99);
  return summary;
}

std::string SummaryLine(const std::string& name, const LatencySummary& summary) {
  char text[200];
  std::snprintf(text, sizeof(text), "%-44s p50 %8.1f us  p90 %8.1f us  p99 %8.1f us  (n=%zu)",
                name.c_str(), summary.p50_us, summary.p90_us, summary.p99_us, summary.count);
  return text;
}

std::string RatioLine(const std::string& name, const LatencySummary& path,
                      const LatencySummary& floor) {
  char text[200];
  std::snprintf(text, sizeof(text), "%-44s p50 %8s     p90 %8s     p99 %8s", name.c_str(),
                Ratio(path.p50_us, floor.p50_us).c_str(), Ratio(path.p90_us, floor.p90_us).c_str(),
                Ratio(path.p99_us, floor.p99_us).c_str());
  return text;
}

}  // namespace orv
