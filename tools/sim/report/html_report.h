// zek-sim --report FILE.html: the page, a view of the run's record.  It
// keeps the run in the form of its JSON and writes the page at the end,
// whatever the verdict: a failing run is when a page is needed most.
#ifndef ZEK_SIM_HTML_REPORT_H
#define ZEK_SIM_HTML_REPORT_H

#include <string>
#include <vector>

#include "tools/sim/report/html_page.h"
#include "tools/sim/run/verdict.h"

namespace zeksim {

// Why a page cannot be written under that name ("" when it can): it must
// end in .html, so that no program file is taken for it and overwritten.
std::string PageNameProblem(const std::string &file);

// The time of the run, UTC: "2025-01-31 12:00:00 UTC".
std::string Today();

// Keeps what the page shows, not the run: the series (reduced, html_series.h),
// the scans with warnings, the explained calls (the first few hundred, and
// every one that disagrees), the expectations.
class PageView : public RecordSink {
public:
    PageView(PageInput input, int64_t scans) : input_(std::move(input)), series_(scans) {}
    void Begin(const RunHeader &header) override;
    void Take(const Event &event) override;
    void End(const std::vector<Warning> &warnings) override;
    // The page's input, with the series as they stand.
    PageInput &input();

private:
    PageInput input_;
    SeriesBuilder series_;
    size_t explained_ = 0;
    std::vector<ExpectationResult> expectations_;
};

// Writes the page; false with the reason printed.
bool WritePage(const std::string &file, const PageInput &input);

} // namespace zeksim

#endif
