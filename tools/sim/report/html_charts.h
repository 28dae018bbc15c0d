// Charts as inline SVG, drawn by the report itself.  Every series carries its
// points as data attributes (data-name, data-x, data-y) so that a test can
// read them back from the page.
#ifndef ZEK_SIM_HTML_CHARTS_H
#define ZEK_SIM_HTML_CHARTS_H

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
};

// "45.5", "1e+10": the shortest text that reads back the same.
std::string NumberText(double value);

// One line chart of one series.
std::string LineChart(const ChartFrame &frame, const Series &series);
// Bars, one per point; the bar at `marked` (an index, or -1) stands out.
std::string BarChart(const ChartFrame &frame, const Series &series, int marked, const std::string &markNote);
// Rows of on/off bands, one per series of 0/1 values, over the scans.
std::string Timeline(const ChartFrame &frame, const std::vector<Series> &rows);

} // namespace zeksim

#endif
