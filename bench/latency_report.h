// What orv_bench leaves behind besides its printed figures: every sample as
// CSV, and one latency plot as SVG, the distribution (cumulative, in percent)
// of each path drawn against its floor, one panel per transport. Written by
// hand, without a plotting library. Platform-free.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orv {

// One timed call: its round, its place in that round's shuffled order and
// how long it took.
struct LatencySample {
  int round = 0;
  int position = 0;
  double us = 0;
};

struct LatencySeries {
  std::string name;
  // The panel it is drawn in ("State client ..."); series of one panel share
  // its axes.
  std::string panel;
  // A raw floor: drawn dashed.
  bool floor = false;
  std::vector<LatencySample> samples;
};

// "path,panel,round,position,us" and one line per sample; names quoted.
std::string LatencyCsv(const std::vector<LatencySeries>& series);

// The panels in order of their first series; each series as the cumulative
// share of its samples against latency, the x axis up to the largest 99.5th
// percentile of the panel. Series without samples are left out.
std::string LatencySvg(const std::string& title, const std::vector<LatencySeries>& series);

// A step of 1, 2 or 5 times a power of ten that cuts `range` into at most
// `max_steps` steps (for the axis ticks).
double TickStep(double range, int max_steps);

}  // namespace orv
