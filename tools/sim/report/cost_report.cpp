// The report of the counts: a line per scan, a line per rung, the worst
// rung; as text for a person or as JSON.
#include <stdio.h>

#include <algorithm>

#include "tools/sim/report/report.h"
#include "tools/sim/report/cost_view.h"

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {


// Why no rung ran, when none did.
std::string NothingRan(const Program &program, size_t scans)
{
    // The checks run in order: first no scan at all, then no rung at all. Otherwise scans exist,
    // but each came before any rung was read.
    if (scans == 0)
        return "the program has no scan";
    if (program.rungs.empty())
        return "the program has no rung";
    return "no scan follows a rung";
}

// Builds a table with one row per scan and one column per rung, then a least/most row per rung.
// The last line names the worst rung or says why none ran.
std::string CostText(const Json &cost, const std::string &nothingRan)
{
    std::string text;
    text += "ARM instructions executed by the module, per rung and scan (" + cost["target"].get<std::string>() +
            ": " + cost["module"].get<std::string>() + " under " + cost["emulator"].get<std::string>() + ")\n";
    const Json &rungs = cost["rungs"];
    int width = 6;
    for (const Json &rung : rungs)
        width = std::max(width, static_cast<int>(std::to_string(rung["most"].get<long>()).size()));
    char cell[64];
    text += "scan";
    for (const Json &rung : rungs) {
        snprintf(cell, sizeof cell, "  %*s", width, ("rung " + std::to_string(rung["rung"].get<int>())).c_str());
        text += cell;
    }
    snprintf(cell, sizeof cell, "  %*s\n", width + 1, "total");
    text += cell;
    for (const Json &scan : cost["scans"]) {
        snprintf(cell, sizeof cell, "%4d", scan["scan"].get<int>());
        text += cell;
        for (size_t k = 0; k < rungs.size(); ++k) {
            // A scan that ran fewer rungs than the longest scan shows '-' in the columns past its
            // own count.
            if (k < scan["rungs"].size())
                snprintf(cell, sizeof cell, "  %*ld", width, scan["rungs"][k].get<long>());
            else
                snprintf(cell, sizeof cell, "  %*s", width, "-"); // not written yet at this scan
            text += cell;
        }
        snprintf(cell, sizeof cell, "  %*ld\n", width + 1, scan["total"].get<long>());
        text += cell;
    }
    text += "rung  line   least    most  instruction\n";
    for (const Json &rung : rungs) {
        snprintf(cell, sizeof cell, "%4d  %4d  %6ld  %6ld  ", rung["rung"].get<int>(), rung["line"].get<int>(),
                 rung["least"].get<long>(), rung["most"].get<long>());
        text += cell + rung["text"].get<std::string>() + "\n";
    }
    const Json &worst = cost["worst"];
    if (worst.is_null())
        return text + "no rung ran: " + nothingRan + "\n";
    return text + "worst rung: rung " + std::to_string(worst["rung"].get<int>()) + " (line " +
           std::to_string(worst["line"].get<int>()) + ": " + worst["text"].get<std::string>() + "), " +
           std::to_string(worst["instructions"].get<long>()) + " instructions in scan " +
           std::to_string(worst["scan"].get<int>()) + "\n";
}

} // namespace

// Only counted scan events are kept. Their per-rung costs are appended to counts_, and firsts_
// records where each scan's slice starts so ToJson can cut it out again.
void CostView::Take(const Event &event)
{
    if (event.kind != EventKind::Scan || !event.counted)
        return;
    scans_.push_back(event.number);
    firsts_.push_back(counts_.size());
    counts_.insert(counts_.end(), event.costs.begin(), event.costs.end());
    totals_.push_back(event.costTotal);
    warnings_.insert(warnings_.end(), event.warnings.begin(), event.warnings.end());
}

nlohmann::ordered_json CostView::ToJson() const
{
    struct RungCost {
        long least = -1, most = -1;
    };
    std::vector<RungCost> rungs;
    nlohmann::ordered_json scans = nlohmann::ordered_json::array();
    nlohmann::ordered_json worst = nullptr;
    size_t warning = 0;
    for (size_t s = 0; s < scans_.size(); ++s) {
        // A slice ends where the next scan's slice starts, or at the end for the last scan. For
        // example, with firsts_ {0,2,5} and 8 counts, the third scan holds counts 5 to 7.
        const size_t end = s + 1 < firsts_.size() ? firsts_[s + 1] : counts_.size();
        const std::vector<long> counts(counts_.begin() + static_cast<long>(firsts_[s]),
                                       counts_.begin() + static_cast<long>(end));
        // The per-rung table grows to the longest scan seen so far.
        if (rungs.size() < counts.size())
            rungs.resize(counts.size());
        for (size_t r = 0; r < counts.size(); ++r) {
            const long count = counts[r];
            RungCost &cost = rungs[r];
            // A least of -1 marks a rung with no count yet. The worst entry changes only on a
            // strictly larger count, so a tie keeps the earliest one.
            cost.least = cost.least < 0 ? count : std::min(cost.least, count);
            cost.most = std::max(cost.most, count);
            if (worst.is_null() || count > worst["instructions"].get<long>()) {
                const Rung &rung = program_.rungs[r];
                // Rung numbers in the output are 1-based, so index r is reported as rung r+1.
                worst = {{"rung", r + 1}, {"line", rung.line}, {"text", rung.text},
                         {"instructions", count}, {"scan", scans_[s]}};
            }
        }
        std::vector<Warning> shown;
        // The cursor is shared across scans. Each warning goes to the first kept scan whose number
        // is not below the warning's scan, which relies on warnings_ arriving in scan order.
        for (; warning < warnings_.size() && warnings_[warning].scan <= scans_[s]; ++warning)
            shown.push_back(warnings_[warning]);
        scans.push_back({{"scan", scans_[s]}, {"rungs", counts}, {"total", totals_[s]},
                         {"warnings", JsonWarnings(shown)}});
    }
    nlohmann::ordered_json rungList = nlohmann::ordered_json::array();
    for (size_t r = 0; r < rungs.size(); ++r)
        rungList.push_back({{"rung", r + 1}, {"line", program_.rungs[r].line}, {"text", program_.rungs[r].text},
                            {"least", rungs[r].least}, {"most", rungs[r].most}});
    const std::string &version = header_.moduleVersion;
    // An empty module version is written as JSON null rather than as an empty string.
    return {{"moduleVersion", version.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(version)},
            {"target", header_.target}, {"module", header_.module}, {"emulator", header_.emulator},
            {"unit", "ARM instructions executed by the module"},
            {"scans", scans}, {"rungs", rungList}, {"worst", worst}};
}

std::string CostView::Text() const
{
    // The text is rendered from the same JSON object, so both outputs come from one computation.
    return CostText(ToJson(), NothingRan(program_, scans_.size()));
}

} // namespace zeksim
