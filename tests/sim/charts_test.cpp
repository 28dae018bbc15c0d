// The report's chart drawing, on its geometry: round ticks that cover the
// range, a reduction that keeps every minimum and maximum within its bound,
// bars and timeline slots placed in the frame, a constant drawn mid-height.
#include <math.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/sim/report/html_charts.h"

namespace {

using zeksim::ChartFrame;
using zeksim::Series;

// A parsed rect. attributes holds the text between "<rect" and x=, where the class and data
// attributes such as "worst" are found.
struct Box {
    double x, y, width, height;
    std::string attributes;
};

std::vector<Box> Rects(const std::string &svg)
{
    // Only matches rects whose x, y, width and height come last and in that order.
    static const std::regex kRect(R"re(<rect([^>]*) x="([-\d.]+)" y="([-\d.]+)" width="([-\d.]+)" height="([-\d.]+)")re");
    std::vector<Box> boxes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kRect); it != std::sregex_iterator(); ++it)
        boxes.push_back({stod((*it)[2]), stod((*it)[3]), stod((*it)[4]), stod((*it)[5]), (*it)[1]});
    return boxes;
}

// The (cx, cy) of each point of a line chart.
std::vector<std::pair<double, double>> Dots(const std::string &svg)
{
    static const std::regex kDot(R"re(<circle[^>]* cx="([-\d.]+)" cy="([-\d.]+)")re");
    std::vector<std::pair<double, double>> dots;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kDot); it != std::sregex_iterator(); ++it)
        dots.push_back({stod((*it)[1]), stod((*it)[2])});
    return dots;
}

// The significant digits of a number's text: 2 for "0.15" and "1.5e-30".
int Significant(const std::string &text)
{
    std::string digits;
    for (char c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9')
            digits += c;
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

struct TickCase {
    double low, high;
    // The number of ticks asked for. The test allows up to two more.
    int most;
    bool integers;
    std::vector<double> want; // empty: only the properties
};

const TickCase kTicks[] = {
    {0, 10, 5, false, {0, 2, 4, 6, 8, 10}},
    {0.1, 0.35, 5, false, {0.1, 0.15, 0.2, 0.25, 0.3, 0.35}},
    {-32768, 32767, 4, false, {-40000, -20000, 0, 20000, 40000}},
    {1, 3, 8, true, {1, 2, 3}},
    {1, 1000000, 8, true, {0, 200000, 400000, 600000, 800000, 1000000}},
    {4, 6, 4, false, {4, 4.5, 5, 5.5, 6}},
    {7, 7, 4, false, {7}},
    {-1e-30, 3e-30, 4, false, {}},
    {748, 861, 4, false, {}},
    {-2147483648.0, 2147483647.0, 4, false, {}},
    {0.001, 1e9, 5, false, {}},
};

TEST(Charts, TicksAreRoundNumbersCoveringTheRange)
{
    for (const TickCase &c : kTicks) {
        const std::vector<double> ticks = zeksim::Ticks(c.low, c.high, c.most, c.integers);
        const std::string where = std::to_string(c.low) + ".." + std::to_string(c.high);
        if (!c.want.empty())
            EXPECT_EQ(ticks, c.want) << where;
        ASSERT_FALSE(ticks.empty()) << where;
        EXPECT_LE(ticks.front(), c.low) << where;
        EXPECT_GE(ticks.back(), c.high) << where;
        EXPECT_LE(ticks.size(), static_cast<size_t>(c.most) + 2) << where;
        if (ticks.size() < 2)
            continue;
        const double step = ticks[1] - ticks[0];
        // The step divided by its power of ten. For a step of 0.05, log10 is -1.30 and its floor
        // is -2, so the mantissa is 5. The 1e-9 keeps a step such as 1000, whose log10 may come
        // out just under 3, in the right decade.
        const double mantissa = step / pow(10.0, floor(log10(step) + 1e-9));
        EXPECT_TRUE(fabs(mantissa - 1) < 1e-6 || fabs(mantissa - 2) < 1e-6 || fabs(mantissa - 5) < 1e-6)
            << where << " step " << step;
        if (c.integers)
            EXPECT_GE(step, 1) << where;
        for (size_t k = 1; k < ticks.size(); ++k) {
            EXPECT_NEAR(ticks[k] - ticks[k - 1], step, step * 1e-9) << where;
            // Each tick after the first must print with at most 3 significant digits.
            EXPECT_LE(Significant(zeksim::NumberText(ticks[k])), 3) << where << ": " << zeksim::NumberText(ticks[k]);
        }
    }
    // A NaN bound, an infinite bound or a reversed range each give no ticks.
    EXPECT_TRUE(zeksim::Ticks(NAN, 1).empty());
    EXPECT_TRUE(zeksim::Ticks(0, INFINITY).empty());
    EXPECT_TRUE(zeksim::Ticks(2, 1).empty());
}

Series Scans(size_t n, double (*value)(size_t))
{
    // The x values are scan numbers from 1, so scan k + 1 holds value(k).
    Series series{"s", "word", {}, {}};
    for (size_t k = 0; k < n; ++k) {
        series.x.push_back(static_cast<double>(k + 1));
        series.y.push_back(value(k));
    }
    return series;
}

TEST(Charts, ReductionKeepsEveryMinimumAndMaximumWithinItsBound)
{
    // A million scans, flat but for a spike at scan 73,412, a dip, a NaN and
    // a slow wave; and a small series that is left as it is.
    Series series = Scans(1000000, [](size_t k) { return 100 + 10 * sin(static_cast<double>(k) / 5000); });
    series.y[73411] = 5000;
    series.y[500000] = -7000;
    series.y[999999] = NAN;
    const Series kept = zeksim::Reduced(series, 3000);
    EXPECT_LE(kept.x.size(), 3000u);
    EXPECT_GE(kept.x.size(), 1000u);
    ASSERT_EQ(kept.x.size(), kept.y.size());
    bool spike = false, dip = false, nan = false;
    for (size_t k = 0; k < kept.x.size(); ++k) {
        const size_t scan = static_cast<size_t>(kept.x[k]);
        ASSERT_TRUE(scan >= 1 && scan <= 1000000);
        // Each kept point must be the original value at its scan. A NaN is matched by a NaN, since
        // NaN never equals itself.
        EXPECT_TRUE(kept.y[k] == series.y[scan - 1] || (kept.y[k] != kept.y[k] && series.y[scan - 1] != series.y[scan - 1]));
        if (k > 0)
            EXPECT_LT(kept.x[k - 1], kept.x[k]); // in order, each once
        spike |= scan == 73412 && kept.y[k] == 5000;
        dip |= scan == 500001 && kept.y[k] == -7000;
        nan |= scan == 1000000;
    }
    EXPECT_TRUE(spike && dip && nan);

    // Every bucket's extremes: random spikes anywhere all survive.
    Series noisy = Scans(20000, [](size_t k) { return static_cast<double>(k % 7); });
    // Spikes at bucket edges and at the first and last scans are placed where a reduction keeping
    // only some points per bucket would lose them.
    for (size_t at : {3u, 4999u, 5000u, 12345u, 19999u})
        noisy.y[at] = 1000.0 + static_cast<double>(at);
    const Series reduced = zeksim::Reduced(noisy, 60);
    EXPECT_LE(reduced.x.size(), 60u);
    for (size_t at : {3u, 4999u, 5000u, 12345u, 19999u})
        EXPECT_NE(std::find(reduced.y.begin(), reduced.y.end(), 1000.0 + static_cast<double>(at)), reduced.y.end()) << at;

    const Series few = Scans(5, [](size_t k) { return static_cast<double>(k); });
    // A series no longer than the limit comes back unchanged.
    EXPECT_EQ(zeksim::Reduced(few, 5).y, few.y);
}

TEST(Charts, BarsFillTheirSlotsInsideTheFrame)
{
    const zeksim::PlotArea plot = zeksim::ChartPlotArea();
    const Series cost{"cost", "cost", {1, 2, 3, 4}, {10, 20, 30, 40}};
    ChartFrame frame{"cost", "scan", 1, 4, false};
    const std::string svg = zeksim::BarChart(frame, cost, 1, "worst: 20");
    const std::vector<Box> bars = Rects(svg);
    ASSERT_EQ(bars.size(), 4u);
    // Each of the 4 bars sits in a quarter of the plot width. It is 0.7 of that slot wide and
    // centred at left + slot × (k + 0.5).
    const double slot = (plot.right - plot.left) / 4;
    for (size_t k = 0; k < bars.size(); ++k) {
        EXPECT_NEAR(bars[k].width, slot * 0.7, 0.11) << k;
        EXPECT_NEAR(bars[k].x + bars[k].width / 2, plot.left + slot * (static_cast<double>(k) + 0.5), 0.11) << k;
        EXPECT_GE(bars[k].x, plot.left);
        EXPECT_LE(bars[k].x + bars[k].width, plot.right + 0.05);
        EXPECT_GE(bars[k].y, plot.top - 0.05);
        // Bars grow up from the bottom of the plot, where 0 lies.
        EXPECT_NEAR(bars[k].y + bars[k].height, plot.bottom, 0.11) << k; // from 0
    }
    EXPECT_GT(bars[2].height, bars[1].height);
    EXPECT_NE(bars[1].attributes.find("worst"), std::string::npos);
    EXPECT_NE(svg.find("worst: 20"), std::string::npos);

    // A budget above every bar stays inside the frame; the most expensive bar is marked.
    frame.hasBudget = true;
    frame.budget = 50;
    frame.markMost = true;
    // No bar index is passed (-1), yet bar 3, the largest, carries the worst mark, which markMost
    // adds along with the label "most: 40".
    const std::string budgeted = zeksim::BarChart(frame, cost, -1, "");
    const std::smatch line = [&] {
        std::smatch m;
        std::regex_search(budgeted, m, std::regex(R"re(data-budget="50"><path d="M([-\d.]+) ([-\d.]+)L([-\d.]+) ([-\d.]+)")re"));
        return m;
    }();
    ASSERT_FALSE(line.empty()) << budgeted;
    EXPECT_GE(stod(line[2]), plot.top - 0.05);
    // A smaller y is higher, so the budget line at 50 must lie above the top of the 40 bar.
    EXPECT_LT(stod(line[2]), Rects(budgeted)[3].y); // above the highest bar
    EXPECT_NEAR(stod(line[1]), plot.left, 0.05);
    EXPECT_NEAR(stod(line[3]), plot.right, 0.05);
    EXPECT_NE(Rects(budgeted)[3].attributes.find("worst"), std::string::npos);
    EXPECT_NE(budgeted.find(">most: 40<"), std::string::npos);
}

TEST(Charts, PointsSitInTheFrameAndAConstantMidHeight)
{
    const zeksim::PlotArea plot = zeksim::ChartPlotArea();
    const double middle = (plot.top + plot.bottom) / 2;
    // A constant series has no range, so its points are drawn at mid-height and its value appears
    // as the axis label.
    const std::string flat = zeksim::LineChart({"flat", "scan", 1, 3, true}, {"flat", "word", {1, 2, 3}, {5, 5, 5}});
    for (const auto &[x, y] : Dots(flat))
        EXPECT_NEAR(y, middle, 0.06);
    EXPECT_NE(flat.find(">5</text>"), std::string::npos); // its value on the axis

    ChartFrame frame{"ramp", "scan", 1, 5, true};
    frame.markMost = true;
    const std::string ramp = zeksim::LineChart(frame, {"ramp", "word", {1, 2, 3, 4, 5}, {-3, 7, 861, 748, 0}});
    const auto dots = Dots(ramp);
    ASSERT_EQ(dots.size(), 5u);
    EXPECT_NEAR(dots.front().first, plot.left, 0.06);
    EXPECT_NEAR(dots.back().first, plot.right, 0.06);
    for (const auto &[x, y] : dots) {
        EXPECT_GE(y, plot.top - 0.05);
        EXPECT_LE(y, plot.bottom + 0.05);
    }
    // The ticks pad the range to round numbers: 861 is under the top, -3 above the bottom.
    EXPECT_GT(dots[2].second, plot.top + 1);
    EXPECT_LT(dots[0].second, plot.bottom - 1);
    EXPECT_NE(ramp.find("<circle class=\"most\" cx=\"" ), std::string::npos);
    EXPECT_NE(ramp.find("<title>scan 3: 861 (the most)</title>"), std::string::npos);
    for (const char *part : {"width=\"100%\"", "viewBox=\"0 0 720.0 150.0\"", "class=\"grid\"", ">1000</text>",
                             "<title>scan 5: 0</title>"})
        EXPECT_NE(ramp.find(part), std::string::npos) << part;
    // The chart must contain no script element.
    EXPECT_EQ(ramp.find("<script"), std::string::npos);
}

TEST(Charts, TimelineSlotsTileTheFrame)
{
    const zeksim::PlotArea plot = zeksim::ChartPlotArea();
    const Series on{"V", "flag", {1, 2, 3, 4}, {1, 1, 1, 1}};
    // Two series of 4 scans give 8 slots. Each row tiles the plot width in quarters.
    const std::vector<Box> slots = Rects(zeksim::Timeline({"flags", "scan", 1, 4, true}, {on, on}));
    ASSERT_EQ(slots.size(), 8u);
    const double width = (plot.right - plot.left) / 4;
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(slots[k].x, plot.left + width * static_cast<double>(k), 0.11) << k;
        EXPECT_NEAR(slots[k].width, width, 0.11) << k;
    }
    EXPECT_NEAR(slots[3].x + slots[3].width, plot.right, 0.11);
    // The second series' row is drawn below the first.
    EXPECT_GT(slots[4].y, slots[0].y); // the second row below the first
}

} // namespace
