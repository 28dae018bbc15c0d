// Inline SVG: a line chart, a bar chart and a timeline of bits.
#include "tools/sim/report/html_charts.h"

#include <stdio.h>

#include <algorithm>

#include "tools/sim/run/explain.h"

namespace zeksim {

namespace {

constexpr double kWidth = 720, kHeight = 150, kLeft = 86, kRight = 12, kTop = 22, kBottom = 26;

std::string Fixed(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f", value);
    return text;
}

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

struct Scale {
    double first, last, low, high;
    bool constant = false; // one value, drawn in the middle
    double X(double x) const { return kLeft + (last > first ? (x - first) / (last - first) : 0.5) * (kWidth - kLeft - kRight); }
    double Y(double y) const { return kTop + (high > low ? (high - y) / (high - low) : 0.5) * (kHeight - kTop - kBottom); }
};

Scale ScaleOf(const ChartFrame &frame, const std::vector<double> &ys, bool fromZero)
{
    double low = fromZero ? 0 : (ys.empty() ? 0 : ys[0]), high = low;
    for (double y : ys) {
        if (y == y && y - y == 0) {
            low = std::min(low, y);
            high = std::max(high, y);
        }
    }
    if (high == low) // a constant sits in the middle
        return {frame.xFirst, frame.xLast, low - 1, high + 1, true};
    return {frame.xFirst, frame.xLast, low, high};
}

std::string Frame(const ChartFrame &frame, const Scale &scale, const std::string &inside, bool range = true)
{
    const double bottom = kHeight - kBottom;
    std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + Fixed(kWidth) + " " + Fixed(kHeight) +
                      "\" role=\"img\"><title>" + Escaped(frame.title) + "</title>";
    svg += "<text x=\"" + Fixed(kLeft) + "\" y=\"14\" class=\"t\">" + Escaped(frame.title) + "</text>";
    svg += "<path class=\"axis\" d=\"M" + Fixed(kLeft) + " " + Fixed(kTop) + "V" + Fixed(bottom) + "H" +
           Fixed(kWidth - kRight) + "\"/>";
    if (range && scale.high - scale.low == 2 && scale.constant) {
        svg += "<text x=\"" + Fixed(kLeft - 4) + "\" y=\"" + Fixed((kTop + bottom) / 2 + 4) + "\" class=\"l\">" +
               NumberText(scale.low + 1) + "</text>";
    } else if (range) {
        svg += "<text x=\"" + Fixed(kLeft - 4) + "\" y=\"" + Fixed(kTop + 8) + "\" class=\"l\">" + NumberText(scale.high) + "</text>";
        svg += "<text x=\"" + Fixed(kLeft - 4) + "\" y=\"" + Fixed(bottom) + "\" class=\"l\">" + NumberText(scale.low) + "</text>";
    }
    svg += "<text x=\"" + Fixed(kLeft) + "\" y=\"" + Fixed(kHeight - 8) + "\" class=\"x\">" + frame.xLabel + " " +
           NumberText(frame.xFirst) + "</text>";
    svg += "<text x=\"" + Fixed(kWidth - kRight) + "\" y=\"" + Fixed(kHeight - 8) + "\" class=\"x r\">" +
           NumberText(frame.xLast) + "</text>";
    return svg + inside + "</svg>\n";
}

} // namespace

std::string NumberText(double value)
{
    return DoubleText(value);
}

std::string LineChart(const ChartFrame &frame, const Series &series)
{
    const Scale scale = ScaleOf(frame, series.y, false);
    std::string points, dots, lastY;
    for (size_t k = 0; k < series.x.size(); ++k) {
        if (!(series.y[k] == series.y[k] && series.y[k] - series.y[k] == 0))
            continue; // an infinity or a NaN has no place on the axis
        const std::string x = Fixed(scale.X(series.x[k])), y = Fixed(scale.Y(series.y[k]));
        if (frame.steps && !lastY.empty())
            points += x + "," + lastY + " ";
        points += x + "," + y + " ";
        lastY = y;
        dots += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"2.5\"><title>" + frame.xLabel + " " +
                NumberText(series.x[k]) + ": " + NumberText(series.y[k]) + "</title></circle>";
    }
    if (frame.steps && !lastY.empty())
        points += Fixed(scale.X(frame.xLast)) + "," + lastY;
    return Frame(frame, scale, "<g class=\"series\"" + DataOf(series) + "><polyline points=\"" + points +
                                   "\"/>" + dots + "</g>");
}

std::string BarChart(const ChartFrame &frame, const Series &series, int marked, const std::string &markNote)
{
    Scale scale = ScaleOf(frame, series.y, true);
    scale.first = frame.xFirst - 0.5;
    scale.last = frame.xLast + 0.5;
    const double slot = (kWidth - kLeft - kRight) / std::max(1.0, scale.last - scale.first);
    std::string bars;
    for (size_t k = 0; k < series.x.size(); ++k) {
        const double top = scale.Y(series.y[k]);
        const bool worst = static_cast<int>(k) == marked;
        bars += "<rect" + std::string(worst ? " class=\"worst\"" : "") + " x=\"" + Fixed(scale.X(series.x[k]) - slot * 0.35) +
                "\" y=\"" + Fixed(top) + "\" width=\"" + Fixed(slot * 0.7) + "\" height=\"" +
                Fixed(kHeight - kBottom - top) + "\"><title>" + frame.xLabel + " " + NumberText(series.x[k]) + ": " +
                NumberText(series.y[k]) + (worst ? " (" + Escaped(markNote) + ")" : "") + "</title></rect>";
        if (worst)
            bars += "<text x=\"" + Fixed(scale.X(series.x[k])) + "\" y=\"" + Fixed(top - 3) + "\" class=\"m\">" +
                    Escaped(markNote) + "</text>";
    }
    return Frame(frame, scale, "<g class=\"series\"" + DataOf(series) + ">" + bars + "</g>");
}

std::string Timeline(const ChartFrame &frame, const std::vector<Series> &rows)
{
    Scale scale{frame.xFirst - 0.5, frame.xLast + 0.5, 0, 1};
    const double band = (kHeight - kTop - kBottom) / std::max<size_t>(1, rows.size());
    std::string inside;
    for (size_t r = 0; r < rows.size(); ++r) {
        const Series &row = rows[r];
        const double y = kTop + band * static_cast<double>(r);
        inside += "<g class=\"series band\"" + DataOf(row) + "><text x=\"" + Fixed(kLeft - 4) + "\" y=\"" +
                  Fixed(y + band * 0.7) + "\" class=\"l\">" + Escaped(row.name) + "</text>";
        for (size_t k = 0; k < row.x.size(); ++k) {
            if (row.y[k] == 0)
                continue;
            inside += "<rect x=\"" + Fixed(scale.X(row.x[k] - 0.5)) + "\" y=\"" + Fixed(y + 2) + "\" width=\"" +
                      Fixed(scale.X(row.x[k] + 0.5) - scale.X(row.x[k] - 0.5)) + "\" height=\"" + Fixed(band - 4) +
                      "\"><title>" + frame.xLabel + " " + NumberText(row.x[k]) + ": " + Escaped(row.name) +
                      " on</title></rect>";
        }
        inside += "</g>";
    }
    return Frame(frame, scale, inside, false);
}

} // namespace zeksim
