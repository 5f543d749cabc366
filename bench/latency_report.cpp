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

std::vector<double> Sorted(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values;
}

std::vector<double> SortedUs(const LatencySeries& series) {
  std::vector<double> us;
  us.reserve(series.samples.size());
  for (const LatencySample& sample : series.samples) us.push_back(sample.us);
  std::sort(us.begin(), us.end());
  return us;
}

// A panel's group opened, its title and the plot's frame.
std::string PanelFrame(const std::string& name, int y0, double px0, double py0, double plot_w,
                       double plot_h) {
  return "<g>\n<text x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(y0 + 25) +
         "\" font-size=\"15\" font-weight=\"bold\">" + XmlText(name) + "</text>\n" +
         Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
                "stroke=\"#888\"/>\n",
                px0, py0, plot_w, plot_h);
}

// One panel at vertical offset `y0`.
std::string Panel(const std::string& name, const std::vector<const LatencySeries*>& members,
                  int y0, size_t* colour) {
  std::vector<std::vector<double>> sorted;
  double x_max = 0;
  for (const LatencySeries* series : members) {
    sorted.push_back(SortedUs(*series));
    x_max = std::max(x_max, NearestRank(sorted.back(), 0.995));
  }
  const double step = TickStep(x_max, 10);
  x_max = std::ceil(x_max / step) * step;
  const double plot_w = kWidth - kLeft - kRight;
  const double plot_h = kPanelHeight - kTop - kBottom;
  const double px0 = kLeft, py0 = y0 + kTop;
  auto x_of = [&](double us) { return px0 + std::min(us, x_max) / x_max * plot_w; };
  auto y_of = [&](double share) { return py0 + (1.0 - share) * plot_h; };

  std::string svg = PanelFrame(name, y0, px0, py0, plot_w, plot_h);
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
    const size_t stride = n > kMaxPoints ? (n + kMaxPoints - 1) / kMaxPoints : 1;
    for (size_t k = 0; k < n; k += stride) {
      points += Format("%.1f,%.1f ", x_of(us[k]), y_of(static_cast<double>(k + 1) / n));
    }
    points += Format("%.1f,%.1f", x_of(us[n - 1]), y_of(1.0));
    svg += std::string("<polyline fill=\"none\" stroke-width=\"2\" stroke=\"") + stroke + "\"" +
           (members[i]->floor ? " stroke-dasharray=\"6,4\"" : "") + " points=\"" + points +
           "\"/>\n";
    // Bottom right, where the curves have risen already.
    const double ly = py0 + plot_h - 12 - 18 * static_cast<double>(members.size() - 1 - i);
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

namespace {

std::string SvgHead(int height, const std::string& title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         std::to_string(kWidth) + "\" height=\"" + std::to_string(height) +
         "\" font-family=\"sans-serif\">\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
         "<text x=\"" + std::to_string(kLeft) + "\" y=\"26\" font-size=\"17\">" + XmlText(title) +
         "</text>\n";
}

// Groups the items that `keep` keeps by their panel, panels in order of
// first appearance.
template <class Item, class Keep>
std::vector<std::pair<std::string, std::vector<const Item*>>> ByPanel(
    const std::vector<Item>& items, Keep keep) {
  std::vector<std::pair<std::string, std::vector<const Item*>>> panels;
  for (const Item& item : items) {
    if (!keep(item)) continue;
    auto it = std::find_if(panels.begin(), panels.end(),
                           [&](const auto& panel) { return panel.first == item.panel; });
    if (it == panels.end()) {
      panels.push_back({item.panel, {&item}});
    } else {
      it->second.push_back(&item);
    }
  }
  return panels;
}

std::string ThroughputPanel(const std::string& name, const std::vector<const ThroughputPoint*>& points,
                            int y0) {
  std::vector<int> callers;
  std::vector<std::string> kinds;
  double y_max = 0;
  for (const ThroughputPoint* p : points) {
    if (std::find(callers.begin(), callers.end(), p->callers) == callers.end())
      callers.push_back(p->callers);
    if (std::find(kinds.begin(), kinds.end(), p->name) == kinds.end()) kinds.push_back(p->name);
    y_max = std::max(y_max, p->calls_per_s);
  }
  std::sort(callers.begin(), callers.end());
  const double step = TickStep(y_max > 0 ? y_max : 1, 8);
  y_max = std::ceil((y_max > 0 ? y_max : 1) / step) * step;
  const double plot_w = kWidth - kLeft - kRight;
  const double plot_h = kPanelHeight - kTop - kBottom;
  const double px0 = kLeft, py0 = y0 + kTop;
  auto x_of = [&](int n) {
    const size_t at = static_cast<size_t>(std::find(callers.begin(), callers.end(), n) - callers.begin());
    return px0 + plot_w * (static_cast<double>(at) + 0.5) / static_cast<double>(callers.size());
  };
  auto y_of = [&](double value) { return py0 + (1.0 - value / y_max) * plot_h; };

  std::string svg = PanelFrame(name, y0, px0, py0, plot_w, plot_h);
  for (double tick = 0; tick <= y_max + step / 2; tick += step) {
    svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", px0,
                  y_of(tick), px0 + plot_w, y_of(tick));
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\">%g</text>\n",
                  px0 - 6, y_of(tick) + 4, tick);
  }
  for (int n : callers) {
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">%g</text>\n",
                  x_of(n), py0 + plot_h + 15, n);
  }
  svg += Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\">"
                "caller processes; y: calls per second of all callers together; labels: p99 (us)"
                "</text>\n",
                px0 + plot_w / 2, py0 + plot_h + 35);
  for (size_t k = 0; k < kinds.size(); ++k) {
    const char* stroke = kColours[k % (sizeof kColours / sizeof kColours[0])];
    std::vector<const ThroughputPoint*> line;
    for (const ThroughputPoint* p : points) {
      if (p->name == kinds[k]) line.push_back(p);
    }
    std::sort(line.begin(), line.end(), [](const ThroughputPoint* a, const ThroughputPoint* b) {
      return a->callers < b->callers;
    });
    const std::string dash = line.front()->floor ? " stroke-dasharray=\"6,4\"" : "";
    std::string xy;
    for (const ThroughputPoint* p : line) {
      xy += Format("%.1f,%.1f ", x_of(p->callers), y_of(p->calls_per_s));
      svg += Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" fill=\"", x_of(p->callers) + 4,
                    y_of(p->calls_per_s) - 4) +
             stroke + Format("\">%.0f</text>\n", p->p99_us);
    }
    svg += std::string("<polyline fill=\"none\" stroke-width=\"2\" stroke=\"") + stroke + "\"" +
           dash + " points=\"" + xy + "\"/>\n";
    const double ly = py0 + 16 + 18 * static_cast<double>(k);
    svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke-width=\"2\" ",
                  px0 + 10, ly - 4, px0 + 40, ly - 4) +
           "stroke=\"" + stroke + "\"" + dash + "/>\n";
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">", px0 + 45, ly) +
           XmlText(kinds[k]) + "</text>\n";
  }
  return svg + "</g>\n";
}

}  // namespace

std::string ThroughputCsv(const std::vector<ThroughputPoint>& points) {
  std::string csv = "kind,panel,floor,callers,run,calls_per_s,p50_us,p99_us,failures\n";
  for (const ThroughputPoint& p : points) {
    csv += CsvField(p.name) + "," + CsvField(p.panel) + "," + (p.floor ? "1" : "0") + "," +
           std::to_string(p.callers) + "," + std::to_string(p.run) + "," +
           Format("%.1f,%.1f,%.1f", p.calls_per_s, p.p50_us, p.p99_us) + "," +
           std::to_string(p.failures) + "\n";
  }
  return csv;
}

std::vector<ThroughputPoint> MedianOfRuns(const std::vector<ThroughputPoint>& points) {
  std::vector<ThroughputPoint> medians;
  std::vector<std::vector<const ThroughputPoint*>> runs;
  for (const ThroughputPoint& p : points) {
    size_t i = 0;
    while (i < medians.size() && !(medians[i].name == p.name && medians[i].panel == p.panel &&
                                   medians[i].callers == p.callers)) {
      ++i;
    }
    if (i == medians.size()) {
      medians.push_back(p);
      runs.emplace_back();
    }
    runs[i].push_back(&p);
  }
  for (size_t i = 0; i < medians.size(); ++i) {
    auto median = [&](double ThroughputPoint::*field) {
      std::vector<double> values;
      for (const ThroughputPoint* p : runs[i]) values.push_back(p->*field);
      return NearestRank(Sorted(std::move(values)), 0.5);
    };
    medians[i].calls_per_s = median(&ThroughputPoint::calls_per_s);
    medians[i].p50_us = median(&ThroughputPoint::p50_us);
    medians[i].p99_us = median(&ThroughputPoint::p99_us);
    medians[i].run = static_cast<int>(runs[i].size());
    medians[i].failures = 0;
    for (const ThroughputPoint* p : runs[i]) medians[i].failures += p->failures;
  }
  return medians;
}

std::string ThroughputSvg(const std::string& title, const std::vector<ThroughputPoint>& points) {
  const auto panels = ByPanel(points, [](const ThroughputPoint&) { return true; });
  std::string svg = SvgHead(kTitleHeight + kPanelHeight * static_cast<int>(panels.size()), title);
  for (size_t i = 0; i < panels.size(); ++i) {
    svg += ThroughputPanel(panels[i].first, panels[i].second,
                           kTitleHeight + kPanelHeight * static_cast<int>(i));
  }
  return svg + "</svg>\n";
}

std::string LatencySvg(const std::string& title, const std::vector<LatencySeries>& series) {
  const auto panels =
      ByPanel(series, [](const LatencySeries& s) { return !s.samples.empty(); });
  std::string svg = SvgHead(kTitleHeight + kPanelHeight * static_cast<int>(panels.size()), title);
  size_t colour = 0;
  for (size_t i = 0; i < panels.size(); ++i) {
    svg += Panel(panels[i].first, panels[i].second,
                 kTitleHeight + kPanelHeight * static_cast<int>(i), &colour);
  }
  return svg + "</svg>\n";
}

}  // namespace orv
