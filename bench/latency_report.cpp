/*
 * Turns timed samples into text: a CSV table, and an SVG plot of cumulative curves. LatencySvg
 * groups the series by panel and stacks the panels below the title; Panel sorts the samples, picks
 * an axis range with TickStep and draws grid, curves and legend. Series without samples must be
 * dropped before Panel runs, because it reads the last sample of each. One colour counter runs
 * through the panels, so colours continue from one to the next.
 */
#include "latency_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "latency_stats.h"

namespace orv {

namespace {

// Pixels. The margins leave a plot area of 900 - 70 - 20 = 810 by 360 - 40 - 50 = 270 in each
// panel.
constexpr int kWidth = 900;
constexpr int kPanelHeight = 360;
constexpr int kTitleHeight = 40;
constexpr int kLeft = 70, kRight = 20, kTop = 40, kBottom = 50;
// At most this many points per curve: a sample set of any size stays small.
constexpr size_t kMaxPoints = 400;

const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e",
                                "#8c564b", "#17becf"};

// Doubling the inner quotes lets a name hold both quotes and commas without breaking the row.
std::string CsvField(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Works byte by byte, so UTF-8 sequences pass through unchanged.
std::string XmlText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// All four values are passed as doubles, so a format may use only floating-point conversions and
// at most four of them; unused values are ignored. Results are cut at 255 characters.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
  char text[256];
  std::snprintf(text, sizeof(text), format, a, b, c, d);
  return text;
}

std::vector<double> SortedUs(const LatencySeries& series) {
  std::vector<double> us;
  us.reserve(series.samples.size());
  for (const LatencySample& sample : series.samples) us.push_back(sample.us);
  std::sort(us.begin(), us.end());
  return us;
}

// One panel at vertical offset `y0`.
std::string Panel(const std::string& name, const std::vector<const LatencySeries*>& members,
                  int y0, size_t* colour) {
  // Runs parallel to `members`: sorted[i] holds the latencies of members[i]. The axis follows the
  // 99.5th percentile, so a few outliers do not squeeze the curves together.
  std::vector<std::vector<double>> sorted;
  double x_max = 0;
  for (const LatencySeries* series : members) {
    sorted.push_back(SortedUs(*series));
    x_max = std::max(x_max, NearestRank(sorted.back(), 0.995));
  }
  // Rounds the axis up to a whole number of steps: 370 us gives a step of 50 and an axis to 400.
  const double step = TickStep(x_max, 10);
  x_max = std::ceil(x_max / step) * step;
  const double plot_w = kWidth - kLeft - kRight;
  const double plot_h = kPanelHeight - kTop - kBottom;
  const double px0 = kLeft, py0 = y0 + kTop;
  // Samples beyond the axis are pinned to its right edge rather than drawn outside the frame.
  auto x_of = [&](double us) { return px0 + std::min(us, x_max) / x_max * plot_w; };
  // SVG y grows downwards, so a share of 0 lies at the bottom and 1 at the top.
  auto y_of = [&](double share) { return py0 + (1.0 - share) * plot_h; };

  std::string svg = "<g>\n<text x=\"" + std::to_string(kLeft) + "\" y=\"" +
                    std::to_string(y0 + 25) + "\" font-size=\"15\" font-weight=\"bold\">" +
                    XmlText(name) + "</text>\n";
  svg += Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
                "stroke=\"#888\"/>\n",
                px0, py0, plot_w, plot_h);
  // The half step of slack keeps the last tick when repeated addition has drifted slightly above
  // x_max.
  for (double tick = 0; tick <= x_max + step / 2; tick += step) {
    svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                  x_of(tick), py0, x_of(tick), py0 + plot_h);
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">%g</text>\n",
                  x_of(tick), py0 + plot_h + 15, tick);
  }
  for (int percent = 0; percent <= 100; percent += 10) {
    const double y = y_of(percent / 100.0);
    svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", px0,
                  y, px0 + plot_w, y);
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\">%g%%</text>\n",
                  px0 - 6, y + 4, percent);
  }
  svg += Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\">"
                "round trip (us); the curve at x: the share of calls done within x</text>\n",
                px0 + plot_w / 2, py0 + plot_h + 35);

  for (size_t i = 0; i < members.size(); ++i) {
    const std::vector<double>& us = sorted[i];
    const char* stroke = kColours[(*colour)++ % (sizeof kColours / sizeof kColours[0])];
    std::string points;
    const size_t n = us.size();
    // Rounded up to keep within the limit: 1000 samples give a stride of 3 and 334 points, where a
    // stride of 2 would give 500.
    const size_t stride = n > kMaxPoints ? (n + kMaxPoints - 1) / kMaxPoints : 1;
    for (size_t k = 0; k < n; k += stride) {
      // In sorted order, k + 1 samples took at most us[k]: four samples put the points at 25, 50,
      // 75 and 100 percent.
      points += Format("%.1f,%.1f ", x_of(us[k]), y_of(static_cast<double>(k + 1) / n));
    }
    // The stride may skip the slowest sample; this point makes the curve reach 100 percent
    // regardless. If the loop already drew it, the repeat changes nothing visible.
    points += Format("%.1f,%.1f", x_of(us[n - 1]), y_of(1.0));
    svg += std::string("<polyline fill=\"none\" stroke-width=\"2\" stroke=\"") + stroke + "\"" +
           (members[i]->floor ? " stroke-dasharray=\"6,4\"" : "") + " points=\"" + points +
           "\"/>\n";
    // Bottom right, where the curves have risen already.
    const double ly = py0 + plot_h - 12 - 18 * static_cast<double>(members.size() - 1 - i);
    // Legend rows are 18 pixels apart and counted from the bottom, so the last series sits lowest.
    svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke-width=\"2\" ",
                  px0 + plot_w - 330, ly - 4, px0 + plot_w - 300, ly - 4);
    svg += std::string("stroke=\"") + stroke + "\"" +
           (members[i]->floor ? " stroke-dasharray=\"6,4\"" : "") + "/>\n";
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">", px0 + plot_w - 295, ly) +
           XmlText(members[i]->name) +
           Format(" (p50 %.0f us)</text>\n", NearestRank(us, 0.5));
  }
  return svg + "</g>\n";
}

}  // namespace

double TickStep(double range, int max_steps) {
  // Written as a negation so that NaN takes the fallback too, along with zero and negative ranges.
  if (!(range > 0) || max_steps < 1) return 1;
  const double rough = range / max_steps;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // The first factor that reaches the rough step wins: 370 in 10 steps needs 37, so 10 and 20 are
  // too small and 50 is taken.
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= rough) return factor * power;
  }
  // Reached only if rounding in the logarithm left `power` too small for the factors above.
  return 10 * power;
}

// A series without samples adds no line.
std::string LatencyCsv(const std::vector<LatencySeries>& series) {
  std::string csv = "path,panel,round,position,us\n";
  for (const LatencySeries& s : series) {
    const std::string lead = CsvField(s.name) + "," + CsvField(s.panel) + ",";
    for (const LatencySample& sample : s.samples) {
      csv += lead + std::to_string(sample.round) + "," + std::to_string(sample.position) + "," +
             Format("%.1f", sample.us) + "\n";
    }
  }
  return csv;
}

std::string LatencySvg(const std::string& title, const std::vector<LatencySeries>& series) {
  std::vector<std::string> panels;
  // members[i] belongs to panels[i]. The pointers refer into `series`, which outlives them here.
  std::vector<std::vector<const LatencySeries*>> members;
  for (const LatencySeries& s : series) {
    // Skipped before grouping, so an empty series neither opens a panel nor uses up a colour.
    if (s.samples.empty()) continue;
    const auto it = std::find(panels.begin(), panels.end(), s.panel);
    if (it == panels.end()) {
      panels.push_back(s.panel);
      members.push_back({&s});
    } else {
      members[static_cast<size_t>(it - panels.begin())].push_back(&s);
    }
  }
  // Two panels make 40 + 2 * 360 = 760 pixels.
  const int height = kTitleHeight + kPanelHeight * static_cast<int>(panels.size());
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(kWidth) + "\" height=\"" + std::to_string(height) +
                    "\" font-family=\"sans-serif\">\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
                    "<text x=\"" + std::to_string(kLeft) +
                    "\" y=\"26\" font-size=\"17\">" + XmlText(title) + "</text>\n";
  size_t colour = 0;
  for (size_t i = 0; i < panels.size(); ++i) {
    svg += Panel(panels[i], members[i], kTitleHeight + kPanelHeight * static_cast<int>(i),
                 &colour);
  }
  return svg + "</svg>\n";
}

}  // namespace orv
