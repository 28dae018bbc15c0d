/*
 * Builds and writes the HTML report. PageView is a record sink that gets the run's header, then
 * each event, then the final warnings, in that order. It keeps a trimmed JSON copy of the run and
 * reduced series in its PageInput. Begin resets the run's JSON, so it must come before Take.
 * input() then fills in the series, and WritePage renders the page with HtmlPage and writes it to
 * the file in one piece.
 */
#include "tools/sim/report/html_report.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "tools/sim/report/report.h"

namespace zeksim {

using Json = nlohmann::ordered_json;

std::string PageNameProblem(const std::string &file)
{
    const std::string suffix = ".html";
    // The name must be longer than the suffix, so ".html" alone is refused as well as any name
    // that does not end in it.
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return "the report's name must end in .html, as " + file + " does not";
    return "";
}

std::string Today()
{
    char text[32];
    const time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

void PageView::Begin(const RunHeader &header)
{
    // An empty version becomes JSON null; the events list starts empty and Take appends to it.
    input_.run = {{"moduleVersion", header.moduleVersion.empty() ? Json(nullptr) : Json(header.moduleVersion)},
                  {"events", Json::array()}};
    if (input_.moduleFile.empty())
        input_.moduleFile = header.module;
}

void PageView::Take(const Event &event)
{
    series_.Take(event);
    if (event.kind == EventKind::Expect)
        expectations_.push_back(event.expectation);
    if (event.kind != EventKind::Scan)
        return;
    constexpr size_t kMostExplained = 200;
    Event kept;
    kept.kind = EventKind::Scan;
    kept.number = event.number;
    kept.warnings = event.warnings;
    for (const Explanation &explanation : event.explanations) {
        // The counter advances for every explanation across the whole run, so once 200 have been
        // seen only the ones that disagree are kept; e.g. an agreeing 201st explanation is
        // dropped.
        if (explained_++ < kMostExplained || !explanation.agrees)
            kept.explanations.push_back(explanation);
    }
    if (kept.warnings.empty() && kept.explanations.empty())
        return;
    Json item = EventJson(kept);
    // The page needs only the event kind, the scan number, the warnings and any explanations of a
    // kept scan.
    for (const char *unused : {"line", "toggled", "changes", "status", "messages"})
        item.erase(unused);
    input_.run["events"].push_back(item);
}

PageInput &PageView::input()
{
    // Each call rebuilds the series from the builder's current state, so calling this after the
    // last event gives the complete series.
    input_.series = series_.Result();
    input_.hasSeries = true;
    return input_;
}

void PageView::End(const std::vector<Warning> &warnings)
{
    input_.run["warnings"] = JsonWarnings(warnings);
    input_.run["expectations"] = JsonExpectations(expectations_);
}

bool WritePage(const std::string &file, const PageInput &input)
{
    const std::string html = HtmlPage(input);
    FILE *out = fopen(file.c_str(), "wb");
    if (out == nullptr || fwrite(html.data(), 1, html.size(), out) != html.size() || fclose(out) != 0) {
        fprintf(stderr, "zek-sim: cannot write the report %s: %s\n", file.c_str(), strerror(errno));
        return false;
    }
    return true;
}

} // namespace zeksim
