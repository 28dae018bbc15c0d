// The report of a cost run: a line per scan, a line per rung, the worst rung;
// as text for a person or as JSON.
#include <stdio.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tools/sim/report/report.h"
#include "tools/sim/run/cost.h"
#include "tools/sim/run/exit_status.h"

namespace zeksim {

namespace {

using Json = nlohmann::ordered_json;

// Why no rung ran, when none did.
std::string NothingRan(const Program &program, const CostTable &table)
{
    // The reasons are checked in order: no table rows at all, then no rungs, then scans whose rows
    // are all empty.
    if (table.counts.empty())
        return "the program has no scan";
    if (program.rungs.empty())
        return "the program has no rung";
    return "no scan follows a rung";
}

std::string CostText(const Json &cost, const std::string &nothingRan)
{
    // CostJson stores an empty version as null, so it reaches VersionLine as "".
    const std::string version = cost["moduleVersion"].is_string() ? cost["moduleVersion"].get<std::string>() : "";
    std::string text = VersionLine(version);
    text += "ARM instructions executed by the module, per rung and scan (" + cost["target"].get<std::string>() +
            ": " + cost["module"].get<std::string>() + " under " + cost["emulator"].get<std::string>() + ")\n";
    const Json &rungs = cost["rungs"];
    // Every column is at least 6 wide and grows to the digits of the largest "most". Each rung's
    // count is at most its most, so every cell fits. For example, a most of 1234567 gives a width
    // of 7.
    int width = 6;
    for (const Json &rung : rungs)
        width = std::max(width, static_cast<int>(std::to_string(rung["most"].get<long>()).size()));
    char cell[64];
    text += "scan";
    for (const Json &rung : rungs) {
        snprintf(cell, sizeof cell, "  %*s", width, ("rung " + std::to_string(rung["rung"].get<int>())).c_str());
        text += cell;
    }
    // The total column is one wider, because a scan's sum can have more digits than any one rung.
    snprintf(cell, sizeof cell, "  %*s\n", width + 1, "total");
    text += cell;
    for (const Json &scan : cost["scans"]) {
        snprintf(cell, sizeof cell, "%4d", scan["scan"].get<int>());
        text += cell;
        for (size_t k = 0; k < rungs.size(); ++k) {
            if (k < scan["rungs"].size())
                snprintf(cell, sizeof cell, "  %*ld", width, scan["rungs"][k].get<long>());
            else
                snprintf(cell, sizeof cell, "  %*s", width, "-"); // not written yet at this scan
            text += cell;
        }
        snprintf(cell, sizeof cell, "  %*ld\n", width + 1, scan["total"].get<long>());
        text += cell;
    }
    // Least and most have a fixed width of 6 here, so larger counts push the instruction text to
    // the right instead of being cut.
    text += "rung  line   least    most  instruction\n";
    for (const Json &rung : rungs) {
        snprintf(cell, sizeof cell, "%4d  %4d  %6ld  %6ld  ", rung["rung"].get<int>(), rung["line"].get<int>(),
                 rung["least"].get<long>(), rung["most"].get<long>());
        text += cell + rung["text"].get<std::string>() + "\n";
    }
    const Json &worst = cost["worst"];
    // Worst stays null only when no scan wrote any count.
    if (worst.is_null())
        return text + "no rung ran: " + nothingRan + "\n";
    return text + "worst rung: rung " + std::to_string(worst["rung"].get<int>()) + " (line " +
           std::to_string(worst["line"].get<int>()) + ": " + worst["text"].get<std::string>() + "), " +
           std::to_string(worst["instructions"].get<long>()) + " instructions in scan " +
           std::to_string(worst["scan"].get<int>()) + "\n";
}

// The warnings that showed first in a scan; scan 0: those of the whole program.
std::vector<Warning> WarningsOfScan(const std::vector<Warning> &warnings, int scan)
{
    std::vector<Warning> found;
    for (const Warning &warning : warnings) {
        if (warning.scan == scan)
            found.push_back(warning);
    }
    return found;
}

// Each rung's least and most are gathered across all scans in a single pass. A value of -1 in
// least marks a rung not yet seen. The rung list grows as later scans run more rungs. The worst
// count must be strictly larger to replace the current one, so ties keep the earliest scan and,
// within a scan, the lowest rung.
Json CostJson(const CostRequest &request, const Program &program, const CostRun &run)
{
    const CostTable &table = run.table;
    struct RungCost {
        long least = -1, most = -1;
    };
    std::vector<RungCost> rungs;
    Json scans = Json::array();
    Json worst = nullptr;
    for (size_t s = 0; s < table.counts.size(); ++s) {
        // Scan numbers are 1-based, matching the warnings' scan field. Warnings with scan 0 belong
        // to the whole program and go at the top level of the document.
        const int scanNumber = static_cast<int>(s) + 1;
        const std::vector<long> &counts = table.counts[s];
        if (rungs.size() < counts.size())
            rungs.resize(counts.size());
        for (size_t r = 0; r < counts.size(); ++r) {
            const long count = counts[r];
            RungCost &cost = rungs[r];
            cost.least = cost.least < 0 ? count : std::min(cost.least, count);
            cost.most = std::max(cost.most, count);
            if (worst.is_null() || count > worst["instructions"].get<long>()) {
                const Rung &rung = program.rungs[r];
                worst = {{"rung", r + 1}, {"line", rung.line}, {"text", rung.text},
                         {"instructions", count}, {"scan", scanNumber}};
            }
        }
        scans.push_back({{"scan", scanNumber}, {"rungs", counts}, {"total", table.totals[s]},
                         {"warnings", JsonWarnings(WarningsOfScan(run.record.warnings, scanNumber))}});
    }
    Json rungList = Json::array();
    for (size_t r = 0; r < rungs.size(); ++r)
        rungList.push_back({{"rung", r + 1}, {"line", program.rungs[r].line}, {"text", program.rungs[r].text},
                            {"least", rungs[r].least}, {"most", rungs[r].most}});
    // An empty version becomes null, which CostText reads back as no version.
    const std::string &version = run.record.moduleVersion;
    return {{"moduleVersion", version.empty() ? Json(nullptr) : Json(version)}, {"target", request.target},
            {"module", run.record.module}, {"emulator", run.emulator},
            {"unit", "ARM instructions executed by the module"},
            {"scans", scans}, {"rungs", rungList}, {"worst", worst},
            {"warnings", JsonWarnings(WarningsOfScan(run.record.warnings, 0))}};
}

} // namespace

// The text is rendered from the same JSON document that --json prints, so both views show the same
// numbers. A failed count returns its own status before anything is printed.
int RunCost(const CostRequest &request, const Program &program, const std::vector<Problem> &problems)
{
    CostRun run;
    if (const int status = CountCost(request, problems, &run); status != kExitDone)
        return status;
    const Json cost = CostJson(request, program, run);
    // One space of indent, non-ASCII kept as is, and invalid UTF-8 replaced instead of making the
    // dump throw.
    const std::string text = request.json ? cost.dump(1, ' ', false, Json::error_handler_t::replace) + "\n"
                                          : CostText(cost, NothingRan(program, run.table));
    fwrite(text.data(), 1, text.size(), stdout);
    // In JSON mode the warnings are already in the document, under "warnings" per scan and at the
    // top level.
    if (!request.json) {
        for (const Warning &warning : run.record.warnings)
            fprintf(stderr, "%s\n", FormatWarning(request.displayName, warning).c_str());
    }
    return kExitDone;
}

} // namespace zeksim
