/*
 * Checks the report's text output without rendering it: the CSV is compared whole, the SVG by
 * counting and locating fragments, and TickStep against a small table. Series builds the input
 * from plain latency values.
 */
#include "latency_report.h"

#include <gtest/gtest.h>

namespace orv {

namespace {

// Moves on by one character after a hit, so overlapping matches count as well.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each value gets the next round number from 0; the position is always 0.
LatencySeries Series(const std::string& name, const std::string& panel, bool floor,
                     std::vector<double> us) {
  LatencySeries series{name, panel, floor, {}};
  int round = 0;
  for (double value : us) series.samples.push_back({round++, 0, value});
  return series;
}

}  // namespace

TEST(LatencyReport, CsvHasOneQuotedLinePerSample) {
  const std::string csv = LatencyCsv({Series("raw, \"echo\"", "State", true, {10, 12.3})});
  EXPECT_EQ(csv,
            "path,panel,round,position,us\n"
            "\"raw, \"\"echo\"\"\",\"State\",0,0,10.0\n"
            "\"raw, \"\"echo\"\"\",\"State\",1,0,12.3\n");
}

// Three of the four series have samples. The floor comes second in the first panel, so it must
// take the second colour, and its dash attribute must follow directly.
TEST(LatencyReport, SvgDrawsEachSeriesInItsPanelAndFloorsDashed) {
  const std::string svg = LatencySvg(
      "t <1>", {Series("library", "State", false, {100, 120, 130}),
                Series("floor", "State", true, {90, 95}), Series("empty", "State", false, {}),
                Series("web", "Web", false, {300, 310})});
  // Searching backwards from position 0 can match only at the start.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
  EXPECT_NE(svg.find("t &lt;1&gt;"), std::string::npos);  // the title, escaped
  EXPECT_EQ(Count(svg, "<polyline"), 3u);                 // the empty one is left out
  EXPECT_EQ(Count(svg, "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"#d62728\" "
                       "stroke-dasharray"),
            1u);  // the floor, second colour
  EXPECT_LT(svg.find(">State<"), svg.find(">Web<"));
  EXPECT_EQ(svg.find(">empty"), std::string::npos);
}

TEST(LatencyReport, TickStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double range;
    int steps;
    // 1500 in 10 steps needs 150, so 200; 7 needs 0.7, so 1. A zero range takes the fallback of 1.
    double step;
  } cases[] = {{1000, 10, 100}, {1500, 10, 200}, {370, 10, 50}, {7, 10, 1}, {0, 10, 1}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TickStep(c.range, c.steps), c.step) << c.range;
}

}  // namespace orv
