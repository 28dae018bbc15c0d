// The page itself: heading, program with its marks, trends, status, cost and
// the comparison of targets.
#include "tools/sim/report/html_page.h"

#include <algorithm>
#include <sstream>

#include "tools/sim/report/html_charts.h"
#include "tools/sim/report/html_series.h"

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {

// Embedded in the page because the Content-Security-Policy set in HtmlPage allows inline styles
// and nothing else. The class names here (marked, error, passed, worst, decides, ok, bad, full,
// part) are the ones the functions below emit.
const char kStyle[] =
    "body{font:14px/1.4 sans-serif;margin:1.5em auto;max-width:760px;color:#222}"
    "h1{font-size:20px}h2{font-size:16px;margin-top:1.6em;border-bottom:1px solid #ccc}"
    "table.meta td{padding:0 1em 0 0}table.meta td:first-child{color:#666}"
    "pre.program{font:12px/1.45 monospace;background:#f6f6f6;padding:6px;overflow-x:auto}"
    "pre.program span.n{color:#999;display:inline-block;width:3em}"
    "pre.program .marked{background:#ffe9a8}pre.program .error{background:#ffc9c9}"
    "pre.program .passed{background:#e6f4e7}"
    "ul.marks li{margin:2px 0}.kind{font-weight:bold}"
    "svg.chart{width:100%;height:auto;display:block;margin:6px 0;page-break-inside:avoid}"
    "svg .axis{stroke:#888;fill:none}svg text{font:11px sans-serif;fill:#444}"
    "svg .t{font-weight:bold;fill:#222}svg .l,svg .r{text-anchor:end}"
    "svg polyline{fill:none;stroke:#1565c0;stroke-width:2}svg circle{fill:#1565c0}"
    "svg rect{fill:#2e7d32}svg rect.worst{fill:#c62828}svg .m{fill:#c62828;text-anchor:middle}"
    "table.steps{border-collapse:collapse;margin:8px 0;font-size:13px}table.steps caption{text-align:left;"
    "font-weight:bold}table.steps td{padding:1px 8px;border-bottom:1px solid #eee}td.v{text-align:right;"
    "font-family:monospace}tr.decides td{font-weight:bold;background:#e8f0fe}"
    ".ok{color:#2e7d32}.bad{color:#c62828}"
    "table.coverage{border-collapse:collapse;font-size:13px}table.coverage td,table.coverage th{padding:1px 8px;"
    "border-bottom:1px solid #eee;text-align:left;vertical-align:top}td.full{color:#2e7d32}td.part{color:#c62828}"
    "p.verdict{font-size:16px;font-weight:bold;padding:6px 10px;border-radius:4px}"
    "p.verdict.ok{background:#e8f5e9}p.verdict.bad{background:#ffebee}"
    "@media print{body{margin:0;max-width:none}}";

void Section(const std::string &title, std::string *out)
{
    *out += "<h2>" + Escaped(title) + "</h2>\n";
}

void ProgramText(const PageInput &input, const std::vector<Mark> &marks, std::string *out)
{
    Section("Program", out);
    *out += "<pre class=\"program\">";
    // Lines are numbered from 1. Each line gets the id "lineN", the target of the links from
    // marks, the coverage table and the step tables.
    std::istringstream lines(input.programText);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string kind;
        // One class per line: "error" wins and stays; "passed" only while every mark on the line
        // passed; any other mix is "marked". Example: a passed expectation and a warning on one
        // line give "marked".
        for (const Mark &mark : marks) {
            if (mark.line != number)
                continue;
            if (kind == "error" || mark.kind == "error")
                kind = "error";
            else if (mark.kind == "passed" && (kind.empty() || kind == "passed"))
                kind = "passed";
            else
                kind = "marked";
        }
        *out += "<span id=\"line" + std::to_string(number) + "\"" + (kind.empty() ? "" : " class=\"" + kind + "\"") +
                "><span class=\"n\">" + std::to_string(number) + "</span>" + Escaped(line) + "</span>\n";
    }
    *out += "</pre>\n";
    // No list is written when there are no marks; HtmlPage has already sorted them by line.
    if (marks.empty())
        return;
    *out += "<ul class=\"marks\">\n";
    for (const Mark &mark : marks)
        *out += "<li class=\"mark\" data-line=\"" + std::to_string(mark.line) + "\" data-kind=\"" + Escaped(mark.kind) +
                "\"><a href=\"#line" + std::to_string(mark.line) + "\">line " + std::to_string(mark.line) +
                "</a> <span class=\"kind\">" + Escaped(mark.kind) + "</span>: " + Escaped(mark.message) + "</li>\n";
    *out += "</ul>\n";
}

// A run of one scan: its values in a table, not flat charts.
void OneScan(const RunSeries &series, std::string *out)
{
    // Each row shows a series' last value, with data-x fixed at 1 for the single scan; a series
    // with no points gets no row.
    Section("Values after the scan", out);
    *out += "<table class=\"steps\" id=\"one-scan\">\n";
    auto row = [&](const Series &value) {
        if (value.y.empty())
            return;
        *out += "<tr data-name=\"" + Escaped(value.name) + "\" data-kind=\"" + Escaped(value.kind) + "\" data-x=\"1\" data-y=\"" +
                NumberText(value.y.back()) + "\"><td>" + Escaped(value.name) + "</td><td>" + Escaped(value.kind) +
                "</td><td class=\"v\">" + NumberText(value.y.back()) + "</td></tr>\n";
    };
    for (const Series &value : series.values)
        row(value);
    row(series.mathRegister);
    for (const Series &flag : series.flags)
        row(flag);
    *out += "</table>\n";
}

void Trends(const RunSeries &series, std::string *out)
{
    // No scans means no trends section at all.
    if (series.lastScan == 0)
        return;
    // A run of one scan with a single math-register point gets a table, not charts of one point
    // each.
    if (series.lastScan == 1 && !series.mathRegister.x.empty() && series.mathRegister.x.size() == 1) {
        OneScan(series, out);
        return;
    }
    // Aggregate order: title, xLabel, xFirst, xLast, steps. xLast is at least 2, so the x axis
    // never collapses to one point.
    const ChartFrame scans{"", "scan", 1, static_cast<double>(std::max(2, series.lastScan)), true};
    Section("Trends over the scans", out);
    if (series.values.empty())
        *out += "<p>No scan changed any data.</p>\n";
    for (const Series &value : series.values) {
        ChartFrame frame = scans;
        frame.title = value.name + " (" + value.kind + ")";
        *out += LineChart(frame, value);
    }
    for (const auto &[name, input] : series.inputs) {
        Section("Against the input " + name, out);
        // The input's own values, not the scans, set the x range of its charts; the range starts
        // from the list's first point.
        double low = input.front().second, high = low;
        for (const auto &point : input) {
            low = std::min(low, point.second);
            high = std::max(high, point.second);
        }
        for (const Series &value : series.values) {
            if (value.name == name)
                continue; // the input against itself
            // Values that HeldAt returns empty are skipped, and so is the input's own series.
            const Series held = HeldAt(value, input, name);
            if (held.x.empty())
                continue; // not yet written while the input moved
            *out += LineChart({held.name, name, low, high, false}, held);
        }
    }
    // The math register and the flags share the scan frame, the flags as on/off rows.
    Section("Math register, flags and fault", out);
    ChartFrame frame = scans;
    frame.title = "math register";
    *out += LineChart(frame, series.mathRegister);
    frame.title = "flags and the overflow fault bit";
    *out += Timeline(frame, series.flags);
}

// The tightest budget of the whole scan among the expectations, or -1.
double ScanBudget(const Json &run)
{
    // -1 means no budget, and Cost then draws no line. Only budgets whose rung is 0 (the whole
    // scan) count; the smallest limit wins, e.g. limits 500 and 300 give 300.
    double tightest = -1;
    if (!run.contains("expectations"))
        return tightest;
    for (const Json &e : run["expectations"]) {
        if (!e.contains("budget") || e["budget"]["rung"] != 0)
            continue;
        const double limit = e["budget"]["limit"].get<double>();
        if (tightest < 0 || limit < tightest)
            tightest = limit;
    }
    return tightest;
}

void Cost(const Json &cost, double budget, std::string *out)
{
    // With no cost, or no "scans" list, the whole section is left out.
    if (cost.is_null() || !cost.contains("scans"))
        return;
    Section("Cost: " + cost.value("unit", std::string("instructions")), out);
    Series perScan{"instructions per scan", "cost", {}, {}};
    int mostScan = -1;
    // mostScan is set before the push, so it equals the index the point is about to get; the
    // strict > keeps the first of equal totals.
    for (const Json &scan : cost["scans"]) {
        if (mostScan < 0 || scan["total"].get<double>() > perScan.y[static_cast<size_t>(mostScan)])
            mostScan = static_cast<int>(perScan.x.size());
        perScan.x.push_back(scan["scan"].get<double>());
        perScan.y.push_back(scan["total"].get<double>());
    }
    Series perRung{"most instructions per rung", "cost", {}, {}};
    int worst = -1;
    const Json &worstRung = cost["worst"];
    // The worst rung's bar is found by matching rung numbers.
    for (const Json &rung : cost["rungs"]) {
        if (worstRung.is_object() && rung["rung"] == worstRung["rung"])
            worst = static_cast<int>(perRung.x.size());
        perRung.x.push_back(rung["rung"].get<double>());
        perRung.y.push_back(rung["most"].get<double>());
    }
    // An empty "scans" list leaves the heading only.
    if (perScan.x.empty())
        return;
    // The most expensive scan marked, the scan's budget drawn as a line.
    const std::string most = "most: " + NumberText(perScan.y[static_cast<size_t>(mostScan)]) + " in scan " +
                             NumberText(perScan.x[static_cast<size_t>(mostScan)]);
    ChartFrame frame{perScan.name, "scan", perScan.x.front(), perScan.x.back(), false};
    frame.hasBudget = budget >= 0;
    frame.budget = budget;
    // At more than 400 scans a slot would be under 1.6 units wide (622 / 400), so a stepped line
    // chart with the maximum in its title is drawn instead.
    if (perScan.x.size() <= 400) {
        *out += BarChart(frame, perScan, mostScan, most);
    } else {
        frame.title += " (" + most + ")";
        frame.steps = true;
        *out += LineChart(frame, perScan);
    }
    if (frame.hasBudget)
        *out += "<p class=\"budget\" data-budget=\"" + NumberText(budget) + "\">Budget of a scan: " +
                NumberText(budget) + " instructions.</p>\n";
    *out += "<p class=\"most\" data-scan=\"" + NumberText(perScan.x[static_cast<size_t>(mostScan)]) +
            "\">Most expensive scan: scan " + NumberText(perScan.x[static_cast<size_t>(mostScan)]) + ", " +
            NumberText(perScan.y[static_cast<size_t>(mostScan)]) + " instructions.</p>\n";
    // std::max keeps the index in range when no rung matched the worst (worst is -1); in that case
    // no bar is marked.
    if (!perRung.x.empty())
        *out += BarChart({perRung.name, "rung", perRung.x.front(), perRung.x.back(), false}, perRung, worst,
                         "worst: " + NumberText(perRung.y[static_cast<size_t>(std::max(worst, 0))]));
    // dump() writes the JSON values as they are, so numbers appear unquoted.
    if (worstRung.is_object())
        *out += "<p class=\"worst\">Worst rung: rung " + worstRung["rung"].dump() + " (line " + worstRung["line"].dump() +
                ": " + Escaped(worstRung["text"].get<std::string>()) + "), " + worstRung["instructions"].dump() +
                " instructions in scan " + worstRung["scan"].dump() + ".</p>\n";
}

void Compared(const Json &run, std::string *out)
{
    if (!run.contains("compare"))
        return;
    const Json &compare = run["compare"];
    Section("Targets compared", out);
    *out += "<ul class=\"compare\">\n";
    // An entry may be a plain name or an object with a "target" field.
    auto names = [](const Json &list) {
        std::string text;
        for (const Json &item : list)
            text += (text.empty() ? "" : ", ") + (item.is_string() ? item.get<std::string>() : item["target"].get<std::string>());
        return Escaped(text);
    };
    // Only "differ" and "failed" make the targets disagree; "skipped" entries do not.
    const bool agree = compare["differ"].empty() && compare["failed"].empty();
    *out += std::string("<li class=\"") + (agree ? "ok" : "bad") + "\" data-same=\"" + names(compare["same"]) +
            "\">same output: " + names(compare["same"]) + "</li>\n";
    for (const Json &item : compare["differ"])
        *out += "<li class=\"bad\">" + Escaped(item["target"].get<std::string>()) + " differs from " +
                Escaped(item["from"].get<std::string>()) + "</li>\n";
    for (const Json &item : compare["failed"])
        *out += "<li class=\"bad\">" + Escaped(item["target"].get<std::string>()) + " failed: " +
                Escaped(item["message"].get<std::string>()) + "</li>\n";
    for (const Json &item : compare["skipped"])
        *out += "<li>" + Escaped(item["target"].get<std::string>()) + " skipped: " +
                Escaped(item["reason"].get<std::string>()) + "</li>\n";
    *out += "</ul>\n";
}

// The explained rungs' steps, one table per call.
void Steps(const Json &run, std::string *out)
{
    // Only the first 40 calls get tables, but counting goes on, so the closing note gives the
    // rest. Example: 55 calls give 40 tables and "and 15 more calls".
    constexpr int kShown = 40;
    int calls = 0;
    for (const Json &event : run.value("events", Json::array())) {
        for (const Json &e : event.value("explanations", Json::array())) {
            // The heading is written with the first explanation only, so a run without
            // explanations has no section.
            if (calls++ == 0)
                Section("Steps behind the stored values", out);
            if (calls > kShown)
                continue;
            *out += "<table class=\"steps\"><caption>scan " + event["scan"].dump() + ", rung " + e["rung"].dump() +
                    " (<a href=\"#line" + e["line"].dump() + "\">line " + e["line"].dump() + "</a>): " +
                    Escaped(e.value("text", std::string())) + "</caption>\n";
            for (const Json &step : e.value("steps", Json::array())) {
                // Floating values go through NumberText, strings appear as they are, and other
                // values (integers, booleans) as their JSON text.
                const Json &value = step["value"];
                *out += std::string(step.value("decides", false) ? "<tr class=\"decides\">" : "<tr>") + "<td>" +
                        Escaped(step["step"].get<std::string>()) + "</td><td class=\"v\">" +
                        Escaped(value.is_number_float() ? NumberText(value.get<double>())
                                                        : value.is_string() ? value.get<std::string>() : value.dump()) +
                        "</td><td>" + Escaped(step.value("remark", std::string())) + "</td></tr>\n";
            }
            if (e.contains("note"))
                *out += "<tr><td colspan=\"3\">" + Escaped(e["note"].get<std::string>()) + "</td></tr>\n";
            *out += "</table>\n";
        }
    }
    if (calls > kShown)
        *out += "<p>and " + std::to_string(calls - kShown) + " more calls (zek-sim --explain shows them all).</p>\n";
}

} // namespace

std::vector<Mark> MarksOf(const Json &run)
{
    // Marks are collected in this order: each event's warnings and its disagreeing explanations,
    // then the run's warnings, expectations and marks. HtmlPage's stable sort keeps this order
    // within a line.
    std::vector<Mark> marks;
    auto warnings = [&](const Json &list) {
        for (const Json &w : list)
            marks.push_back({w["line"].get<int>(), "warning", w["message"].get<std::string>()});
    };
    if (run.contains("events")) {
        for (const Json &event : run["events"]) {
            if (event.contains("warnings"))
                warnings(event["warnings"]);
            if (event.contains("explanations")) {
                for (const Json &e : event["explanations"]) {
                    // An explanation whose "agrees" is false becomes an "error" mark, with its
                    // "difference" as the message.
                    if (!e["agrees"].get<bool>())
                        marks.push_back({e["line"].get<int>(), "error", e["difference"].get<std::string>()});
                }
            }
        }
    }
    if (run.contains("warnings"))
        warnings(run["warnings"]);
    if (run.contains("expectations")) {
        for (const Json &e : run["expectations"]) {
            // Each expect line: passed or failed, with what it expected and found.
            const std::string kind = !e["passed"].is_boolean() ? "not checked"
                                     : e["passed"].get<bool>()  ? "passed"
                                                                : "expectation";
            // A check over every input or every scan says what it held for.
            const std::string what = kind == "not checked" ? ": " + e["found"].get<std::string>()
                                     : kind == "passed" && e.contains("note") ? ": " + e["note"].get<std::string>()
                                                           : ": expected " + e["expected"].get<std::string>() +
                                                                 ", found " + e["found"].get<std::string>();
            // Only failed expectations get the "failed: " prefix; their kind is "expectation".
            marks.push_back({e["line"].get<int>(), kind,
                             (kind == "expectation" ? "failed: " : "") + e["text"].get<std::string>() + what});
        }
    }
    if (run.contains("marks")) {
        for (const Json &m : run["marks"])
            marks.push_back({m["line"].get<int>(), m["kind"].get<std::string>(), m["message"].get<std::string>()});
    }
    return marks;
}

std::string HtmlPage(const PageInput &input)
{
    // Marks passed in with the input go after those found in the run. stable_sort orders all of
    // them by line and keeps that order within each line.
    std::vector<Mark> marks = MarksOf(input.run);
    marks.insert(marks.end(), input.marks.begin(), input.marks.end());
    std::stable_sort(marks.begin(), marks.end(), [](const Mark &a, const Mark &b) { return a.line < b.line; });
    // A missing or non-string version is shown as "no version".
    const Json version = input.run.value("moduleVersion", Json(nullptr));
    // default-src 'none' blocks scripts, images and fetches, and style-src 'unsafe-inline' allows
    // only the embedded stylesheet.
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
                      "<title>" + Escaped(input.programName) + ": zek-sim report</title><style>" + kStyle +
                      "</style></head>\n<body>\n<h1>" + Escaped(input.programName) + "</h1>\n";
    if (!input.verdict.empty())
        out += std::string("<p id=\"verdict\" class=\"verdict ") + (input.passed ? "ok" : "bad") + "\">" +
               Escaped(input.verdict) + "</p>\n";
    out += "<table class=\"meta\">\n";
    const std::pair<const char *, std::string> rows[] = {
        {"module file", input.moduleFile},
        {"module version", version.is_string() ? version.get<std::string>() : "no version"},
        {"target", input.target},
        {"run", input.date}};
    for (const auto &[name, value] : rows)
        out += std::string("<tr><td>") + name + "</td><td>" + Escaped(value) + "</td></tr>\n";
    out += "</table>\n";
    // Sections in page order: comparison, program with marks, coverage, trends, steps, cost.
    Compared(input.run, &out);
    ProgramText(input, marks, &out);
    if (input.hasCoverage)
        out += CoverageTable(input.coverage);
    // Series prepared by the caller are used if present; otherwise SeriesOf derives them from the
    // run's JSON.
    Trends(input.hasSeries ? input.series : SeriesOf(input.run), &out);
    Steps(input.run, &out);
    // ScanBudget gives -1 when no expectation sets a whole-scan budget, and Cost then draws no
    // budget line.
    Cost(input.cost, ScanBudget(input.run), &out);
    return out + "</body></html>\n";
}

} // namespace zeksim
