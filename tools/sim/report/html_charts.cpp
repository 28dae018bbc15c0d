// Inline SVG: a line chart, a bar chart and a timeline of bits, on axes with
// round-number ticks; and the reduction that keeps a long series drawable.
#include "tools/sim/report/html_charts.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "tools/sim/run/explain.h"

namespace zeksim {

namespace {

// The viewBox is 720 by 150, and the plot runs from x 86 to 708 and from y 22 to 124; the left and
// bottom margins hold the tick labels and the axis label.
constexpr double kWidth = 720, kHeight = 150, kLeft = 86, kRight = 12, kTop = 22, kBottom = 26;
// Each value is passed to Ticks as its `most`, so a step is chosen near range / 4 for y and range
// / 8 for x.
constexpr int kYTicks = 4, kXTicks = 8;

// NaN fails v == v, and for an infinity v - v is NaN, so only finite values pass both tests.
bool Finite(double v) { return v == v && v - v == 0; }

// SVG coordinates to one decimal (e.g. 123.456 becomes "123.5"), which keeps the markup short.
std::string Fixed(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The points become space-separated attribute lists written with NumberText, so a reader gets the
// exact doubles back; y is indexed by x's positions, so y must be at least as long as x.
std::string DataOf(const Series &series)
{
    std::string xs, ys;
    for (size_t k = 0; k < series.x.size(); ++k) {
        xs += (k ? " " : "") + NumberText(series.x[k]);
        ys += (k ? " " : "") + NumberText(series.y[k]);
    }
    return " data-name=\"" + Escaped(series.name) + "\" data-kind=\"" + series.kind + "\" data-x=\"" + xs +
           "\" data-y=\"" + ys + "\"";
}

// Maps data onto the plot area, with y inverted because SVG y grows downward; an empty range puts
// every point at the middle (0.5). Example: first 1, last 11, x 6 gives 86 + 0.5 * 622 = 397.
struct Scale {
    double first, last, low, high;
    double X(double x) const { return kLeft + (last > first ? (x - first) / (last - first) : 0.5) * (kWidth - kLeft - kRight); }
    double Y(double y) const { return kTop + (high > low ? (high - y) / (high - low) : 0.5) * (kHeight - kTop - kBottom); }
};

// The y range: the values (and 0 for bars, the budget where drawn), widened
// to round ticks; a constant gets one unit either side, so it sits mid-height.
Scale ScaleOf(const ChartFrame &frame, const std::vector<double> &ys, bool fromZero)
{
    // For bars `any` starts true, so the initial low = high = 0 already counts and the range
    // always includes 0; non-finite values are skipped.
    bool any = fromZero;
    double low = 0, high = 0;
    auto take = [&](double y) {
        if (!Finite(y))
            return;
        low = any ? std::min(low, y) : y;
        high = any ? std::max(high, y) : y;
        any = true;
    };
    for (double y : ys)
        take(y);
    if (frame.hasBudget)
        take(frame.budget);
    // Example: every value 5 gives 4..6; Ticks then picks step 0.5 (4, 4.5, 5, 5.5, 6), and 5
    // lands at mid-height.
    if (high == low) {
        low -= 1;
        high += 1;
    }
    // The scale spans from the outer ticks, so every y gridline lies on the plot's edge or inside
    // it.
    const std::vector<double> ticks = Ticks(low, high, kYTicks);
    return {frame.xFirst, frame.xLast, ticks.front(), ticks.back()};
}

// One straight path segment, with the caller's attributes appended as they are.
std::string Line(double x1, double y1, double x2, double y2, const char *attributes)
{
    return "<path d=\"M" + Fixed(x1) + " " + Fixed(y1) + "L" + Fixed(x2) + " " + Fixed(y2) + "\" " + attributes + "/>";
}

// The frame around `inside`: title, gridlines with their tick labels, axes.
std::string Frame(const ChartFrame &frame, const Scale &scale, const std::string &inside, bool yTicks = true)
{
    // The plot's bottom edge (124) and right edge (708) in viewBox units.
    const double bottom = kHeight - kBottom, right = kWidth - kRight;
    std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + Fixed(kWidth) + " " + Fixed(kHeight) +
                      "\" width=\"100%\" preserveAspectRatio=\"xMidYMid meet\" role=\"img\"><title>" +
                      Escaped(frame.title) + "</title>";
    svg += "<text x=\"" + Fixed(kLeft) + "\" y=\"14\" class=\"t\">" + Escaped(frame.title) + "</text>";
    // Timeline passes false, because its rows have no numeric y values.
    if (yTicks) {
        for (double tick : Ticks(scale.low, scale.high, kYTicks)) {
            const double y = scale.Y(tick);
            svg += Line(kLeft, y, right, y, "class=\"grid\" stroke=\"#e4e4e4\"");
            svg += "<text x=\"" + Fixed(kLeft - 4) + "\" y=\"" + Fixed(y + 4) + "\" class=\"l\">" + NumberText(tick) +
                   "</text>";
        }
    }
    // Whole-number ends (scans, rung numbers) ask for integer steps, so the axis never shows a
    // tick such as 2.5.
    const bool integers = frame.xFirst == floor(frame.xFirst) && frame.xLast == floor(frame.xLast);
    for (double tick : Ticks(frame.xFirst, frame.xLast, kXTicks, integers)) {
        // Ticks may reach past the ends (e.g. 0 for a range 1..10); such ticks are dropped.
        // BarChart's widened scale still gets ticks only inside the frame's range.
        if (tick < frame.xFirst || tick > frame.xLast)
            continue; // the x axis is the frame's range, not the ticks'
        const double x = scale.X(tick);
        svg += Line(x, kTop, x, bottom, "class=\"grid\" stroke=\"#eeeeee\"");
        svg += "<text x=\"" + Fixed(x) + "\" y=\"" + Fixed(kHeight - 12) + "\" class=\"x\" text-anchor=\"middle\">" +
               NumberText(tick) + "</text>";
    }
    // The axis is one L: down the left edge, then along the bottom.
    svg += "<path class=\"axis\" d=\"M" + Fixed(kLeft) + " " + Fixed(kTop) + "V" + Fixed(bottom) + "H" + Fixed(right) +
           "\"/>";
    svg += "<text x=\"" + Fixed(kLeft - 12) + "\" y=\"" + Fixed(kHeight - 12) + "\" class=\"l\">" +
           Escaped(frame.xLabel) + "</text>";
    // `inside` comes after the gridlines, so the data is drawn over them.
    return svg + inside + "</svg>\n";
}

// ScaleOf already took the budget into the y range, so this dashed line lies within the plot.
std::string Budget(const ChartFrame &frame, const Scale &scale)
{
    if (!frame.hasBudget)
        return "";
    const double y = scale.Y(frame.budget);
    return "<g class=\"budget\" data-budget=\"" + NumberText(frame.budget) + "\">" +
           Line(kLeft, y, kWidth - kRight, y, "stroke=\"#c62828\" stroke-dasharray=\"6 3\"") +
           "<title>budget " + NumberText(frame.budget) + "</title></g>";
}

// The index of the largest finite value (the first of equals), or -1.
int MostAt(const Series &series)
{
    // The strict > keeps the first of equal maxima; non-finite values are never chosen.
    int most = -1;
    for (size_t k = 0; k < series.y.size(); ++k) {
        if (Finite(series.y[k]) && (most < 0 || series.y[k] > series.y[static_cast<size_t>(most)]))
            most = static_cast<int>(k);
    }
    return most;
}

} // namespace

PlotArea ChartPlotArea()
{
    // With the constants above this is {86, 708, 22, 124}, the same bounds Scale maps onto.
    return {kLeft, kWidth - kRight, kTop, kHeight - kBottom};
}

std::string NumberText(double value)
{
    return DoubleText(value);
}

std::vector<double> Ticks(double low, double high, int most, bool integers)
{
    if (!Finite(low) || !Finite(high) || low > high)
        return {};
    if (low == high)
        return {low};
    // Example: low 0, high 137, most 4 gives raw 34.25 and power 1; 10 and 20 are too small, so
    // step 50 and the ticks are 0, 50, 100, 150.
    const double raw = (high - low) / std::max(1, most);
    int power = static_cast<int>(floor(log10(raw)));
    double mantissa = 0;
    // Without `integers` the first power always succeeds, since 10^(power+1) > raw. With
    // `integers` and raw 0.3, power -1 only reaches 0.5, so power 0 with step 1 is taken.
    for (;; ++power) { // the least of 1, 2, 5 times 10^power at least raw
        for (double m : {1.0, 2.0, 5.0}) {
            if (m * pow(10.0, power) >= raw && (!integers || m * pow(10.0, power) >= 1)) {
                mantissa = m;
                break;
            }
        }
        if (mantissa != 0)
            break;
    }
    const double step = mantissa * pow(10.0, power);
    // A tick read from its decimal text, so that 0.3 is the double nearest 0.3.
    auto at = [&](double index) {
        char text[48];
        snprintf(text, sizeof text, "%.0fe%d", index * mantissa, power);
        // Example: index 3, mantissa 1, power -1 gives "3e-1" and reads back 0.3, whereas 3 * 0.1
        // would be 0.30000000000000004.
        return strtod(text, nullptr);
    };
    // floor and ceil make the first tick at or below low and the last at or above high; the ticks
    // run from first * step to last * step.
    const double first = floor(low / step), last = ceil(high / step);
    std::vector<double> ticks;
    for (double index = first; index <= last; ++index)
        ticks.push_back(at(index));
    return ticks;
}

Series Reduced(const Series &series, size_t most)
{
    // Only points that have both an x and a y count.
    const size_t n = std::min(series.x.size(), series.y.size());
    if (n <= most)
        return series;
    // Each bucket gives at most three points, so most / 3 buckets keep the total within `most`.
    // Example: 1000 points with most 300 give 100 buckets of 10.
    const size_t buckets = std::max<size_t>(1, most / 3);
    Series kept{series.name, series.kind, {}, {}};
    for (size_t b = 0; b < buckets; ++b) {
        // Integer division spreads the remainder: 10 points in 3 buckets give 0..3, 3..6 and
        // 6..10.
        const size_t begin = b * n / buckets, end = (b + 1) * n / buckets;
        // `end` is never an index inside the bucket and sorts after every real index, so it marks
        // an empty slot, and std::min keeps the first non-finite index.
        const size_t none = end; // no such point in the bucket
        size_t low = none, high = none, off = none;
        for (size_t k = begin; k < end; ++k) {
            const double y = series.y[k];
            if (!Finite(y)) {
                off = std::min(off, k);
                continue;
            }
            if (low == none || y < series.y[low])
                low = k;
            if (high == none || y > series.y[high])
                high = k;
        }
        size_t chosen[3] = {low, high, off};
        // Sorting restores the series order. The duplicate test drops a repeat, e.g. a bucket with
        // one finite point has low == high and keeps it once.
        std::sort(chosen, chosen + 3);
        for (size_t i = 0; i < 3; ++i) {
            if (chosen[i] != none && (i == 0 || chosen[i] != chosen[i - 1])) {
                kept.x.push_back(series.x[chosen[i]]);
                kept.y.push_back(series.y[chosen[i]]);
            }
        }
    }
    return kept;
}

std::string LineChart(const ChartFrame &frame, const Series &series)
{
    // Lines scale to their own values, with no forced 0.
    const Scale scale = ScaleOf(frame, series.y, false);
    const int most = frame.markMost ? MostAt(series) : -1;
    std::string points, dots, lastY, mark;
    for (size_t k = 0; k < series.x.size(); ++k) {
        if (!Finite(series.y[k]))
            continue; // an infinity or a NaN has no place on the axis
        const std::string x = Fixed(scale.X(series.x[k])), y = Fixed(scale.Y(series.y[k]));
        // In step mode each point is preceded by the previous y at the new x. Points (1,5) and
        // (3,8) become (1,5) (3,5) (3,8): flat, then a vertical rise.
        if (frame.steps && !lastY.empty())
            points += x + "," + lastY + " ";
        points += x + "," + y + " ";
        // lastY is updated only at finite points, so the line bridges a non-finite point from the
        // last finite value.
        lastY = y;
        const bool marked = static_cast<int>(k) == most;
        dots += "<circle" + std::string(marked ? " class=\"most\"" : "") + " cx=\"" + x + "\" cy=\"" + y +
                "\" r=\"" + (marked ? "4" : "2.5") + "\"><title>" + Escaped(frame.xLabel) + " " +
                NumberText(series.x[k]) + ": " + NumberText(series.y[k]) + (marked ? " (the most)" : "") +
                "</title></circle>";
        // The mark's text sits 6 units above its dot.
        if (marked)
            mark = "<text x=\"" + x + "\" y=\"" + Fixed(scale.Y(series.y[k]) - 6) + "\" class=\"m\">" +
                   NumberText(series.y[k]) + "</text>";
    }
    // The last value is held flat to the frame's right end, xLast.
    if (frame.steps && !lastY.empty())
        points += Fixed(scale.X(frame.xLast)) + "," + lastY;
    // The budget line comes before the series, so the series is drawn over it.
    return Frame(frame, scale,
                 Budget(frame, scale) + "<g class=\"series\"" + DataOf(series) + "><polyline points=\"" + points +
                     "\"/>" + dots + mark + "</g>");
}

std::string BarChart(const ChartFrame &frame, const Series &series, int marked, const std::string &markNote)
{
    // Bars start from 0, so ScaleOf is asked to include 0.
    Scale scale = ScaleOf(frame, series.y, true);
    // One slot per x from xFirst to xLast, each bar in the middle of its slot.
    scale.first = frame.xFirst - 0.5;
    scale.last = frame.xLast + 0.5;
    // The width of one x unit. Example: xFirst 1 and xLast 10 give a span of 10, slots of 62.2
    // units and bars 0.7 of that, 43.5 wide.
    const double slot = (kWidth - kLeft - kRight) / std::max(1.0, scale.last - scale.first);
    std::string note = markNote;
    // A caller's `marked` takes priority. The default note "most: …" is used only when markNote is
    // empty.
    if (marked < 0 && frame.markMost) {
        marked = MostAt(series);
        if (marked >= 0 && note.empty())
            note = "most: " + NumberText(series.y[static_cast<size_t>(marked)]);
    }
    std::string bars;
    for (size_t k = 0; k < series.x.size(); ++k) {
        if (!Finite(series.y[k]))
            continue;
        // Bars run between the value and the 0 line, so a negative value hangs below it.
        const double top = std::min(scale.Y(series.y[k]), scale.Y(0)), base = std::max(scale.Y(series.y[k]), scale.Y(0));
        const bool worst = static_cast<int>(k) == marked;
        bars += "<rect" + std::string(worst ? " class=\"worst\"" : "") + " x=\"" + Fixed(scale.X(series.x[k]) - slot * 0.35) +
                "\" y=\"" + Fixed(top) + "\" width=\"" + Fixed(slot * 0.7) + "\" height=\"" + Fixed(base - top) +
                "\"><title>" + Escaped(frame.xLabel) + " " + NumberText(series.x[k]) + ": " + NumberText(series.y[k]) +
                (worst ? " (" + Escaped(note) + ")" : "") + "</title></rect>";
        if (worst)
            bars += "<text x=\"" + Fixed(scale.X(series.x[k])) + "\" y=\"" + Fixed(top - 3) + "\" class=\"m\">" +
                    Escaped(note) + "</text>";
    }
    // Here the budget comes after the bars, so its line is drawn over them.
    return Frame(frame, scale, "<g class=\"series\"" + DataOf(series) + ">" + bars + "</g>" + Budget(frame, scale));
}

std::string Timeline(const ChartFrame &frame, const std::vector<Series> &rows)
{
    // One slot per scan: scan x covers x - 0.5 .. x + 0.5, so the slots tile the plot.
    Scale scale{frame.xFirst - 0.5, frame.xLast + 0.5, 0, 1};
    // The 102-unit plot height is shared among the rows, e.g. 3 rows get 34 units each; max keeps
    // the division safe when there are no rows.
    const double band = (kHeight - kTop - kBottom) / static_cast<double>(std::max<size_t>(1, rows.size()));
    std::string inside;
    for (size_t r = 0; r < rows.size(); ++r) {
        const Series &row = rows[r];
        const double y = kTop + band * static_cast<double>(r);
        inside += "<g class=\"series band\"" + DataOf(row) + "><text x=\"" + Fixed(kLeft - 4) + "\" y=\"" +
                  Fixed(y + band * 0.7) + "\" class=\"l\">" + Escaped(row.name) + "</text>";
        for (size_t k = 0; k < row.x.size(); ++k) {
            // Only zero is off: any other value, including NaN, draws a rect for the whole slot,
            // inset 2 units at the top and bottom.
            if (row.y[k] == 0)
                continue;
            inside += "<rect x=\"" + Fixed(scale.X(row.x[k] - 0.5)) + "\" y=\"" + Fixed(y + 2) + "\" width=\"" +
                      Fixed(scale.X(row.x[k] + 0.5) - scale.X(row.x[k] - 0.5)) + "\" height=\"" + Fixed(band - 4) +
                      "\"><title>" + Escaped(frame.xLabel) + " " + NumberText(row.x[k]) + ": " + Escaped(row.name) +
                      " on</title></rect>";
        }
        inside += "</g>";
    }
    return Frame(frame, scale, inside, false);
}

} // namespace zeksim
