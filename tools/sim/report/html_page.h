// The report page: one self-contained HTML file (no script, no external
// style or font) with the program, its marks, and the run's charts.
#ifndef ZEK_SIM_HTML_PAGE_H
#define ZEK_SIM_HTML_PAGE_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/report/html_series.h"
#include "tools/sim/run/coverage_counts.h"

namespace zeksim {

// Something to show at a line of the program: a warning, a failed check.
struct Mark {
    int line = 0;
    std::string kind;    // "warning", "error", or a checker's own word
    std::string message;
};

struct PageInput {
    std::string programName;
    std::string programText;
    std::string moduleFile;  // the deliverable's file name
    std::string target;      // or the targets compared
    std::string date;        // of the run, UTC
    std::string verdict;     // "passed", "2 expectations failed", "targets differ"
    bool passed = true;      // the verdict is a pass
    nlohmann::ordered_json run;  // the run's JSON output (with "compare" when compared); a
                                 // page view keeps only the scans with warnings or steps
    bool hasSeries = false;      // the series below, else those of `run`'s events
    RunSeries series;
    nlohmann::ordered_json cost; // the --cost JSON output, or null
    bool hasCoverage = false;        // --coverage: the table below
    std::vector<RungCoverage> coverage;
    std::vector<Mark> marks;     // besides those the run's JSON carries
};

// The marks a run's JSON carries: its warnings, failed expectations,
// explanations that disagree
// with the module, and any entry of a top-level "marks" list
// ({"line", "kind", "message"}), where other checks put theirs.
std::vector<Mark> MarksOf(const nlohmann::ordered_json &run);

std::string HtmlPage(const PageInput &input);

} // namespace zeksim

#endif
