// Charts as inline SVG, drawn by the report itself, without script: axes with
// round-number ticks and gridlines, each point's value in an SVG <title>
// (shown on hover), a viewBox with width 100% so a chart takes the page's
// width.  Every series carries its points as data attributes (data-name,
// data-x, data-y) so that a test can read them back from the page.
#ifndef ZEK_SIM_HTML_CHARTS_H
#define ZEK_SIM_HTML_CHARTS_H

#include <stddef.h>

#include <string>
#include <vector>

#include "tools/sim/report/markup.h"

namespace zeksim {

struct Series {
    std::string name;
    std::string kind;       // "word", "single", "bit", "math", "flag", "cost"
    std::vector<double> x;  // scans (or an input's values), rising
    std::vector<double> y;
};

struct ChartFrame {
    std::string title;
    std::string xLabel;   // "scan", or the input's name
    double xFirst = 0;    // the horizontal range
    double xLast = 1;
    bool steps = true;    // a value holds until its next point
    // A horizontal line at `budget` (LineChart, BarChart), inside the y range.
    bool hasBudget = false;
    double budget = 0;
    // The largest value's point (the first of equals) marked with its value.
    bool markMost = false;
};

// Where every chart draws its points, in the viewBox's units.
struct PlotArea {
    double left, right, top, bottom;
};
PlotArea ChartPlotArea();

// "45.5", "1e+10": the shortest text that reads back the same.
std::string NumberText(double value);

// Round-number ticks that cover [low, high]: equal steps of 1, 2 or 5 times a
// power of ten (at least 1 when `integers`), the first at or below low, the
// last at or above high, at most most + 1 of them.  One tick for low == high;
// none for a range that is not finite.
std::vector<double> Ticks(double low, double high, int most = 5, bool integers = false);

// At most `most` points (most >= 3) in their order: the points fall into
// most / 3 buckets of equal count, and each bucket keeps its least and its
// greatest finite value (the first of equals) and its first NaN or infinity,
// so every minimum and maximum of the series survives.  A series of `most`
// points or fewer comes back as it is.
Series Reduced(const Series &series, size_t most);

// One line chart of one series; `frame.steps` draws each value flat until the
// next point.
std::string LineChart(const ChartFrame &frame, const Series &series);
// Bars, one per point, from 0; the bar at `marked` (an index, or -1) stands
// out with `markNote` (with frame.markMost and no `marked`, the largest).
std::string BarChart(const ChartFrame &frame, const Series &series, int marked, const std::string &markNote);
// Rows of on/off bands, one per series of 0/1 values, over the scans.
std::string Timeline(const ChartFrame &frame, const std::vector<Series> &rows);

} // namespace zeksim

#endif
