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

// One run of N caller processes calling in a loop: how many calls all of
// them made per second together, and the percentiles of all their calls.
struct ThroughputPoint {
  std::string name;   // the kind: "state client", "raw WM_COPYDATA", ...
  std::string panel;  // the network; kinds of one panel share its axes
  bool floor = false;
  int callers = 0;
  int run = 0;  // which of the repeated runs
  double calls_per_s = 0;
  double p50_us = 0;
  double p99_us = 0;
  int failures = 0;
};

// "kind,panel,floor,callers,run,calls_per_s,p50_us,p99_us,failures", one
// line per point; names quoted.
std::string ThroughputCsv(const std::vector<ThroughputPoint>& points);

// One point per kind and caller count: the median of its runs' calls/s,
// p50 and p99 (each on its own; failures summed), in order of first
// appearance.
std::vector<ThroughputPoint> MedianOfRuns(const std::vector<ThroughputPoint>& points);

// One panel per network: calls/s against the number of callers (evenly
// spaced, as 1, 2, 4, ... are), a line per kind, floors dashed, each point's
// p99 written beside it. Give it the medians.
std::string ThroughputSvg(const std::string& title, const std::vector<ThroughputPoint>& points);

// A step of 1, 2 or 5 times a power of ten that cuts `range` into at most
// `max_steps` steps (for the axis ticks).
double TickStep(double range, int max_steps);

}  // namespace orv
