// The page's coverage table: beside the program, a row per rung with the
// outcomes its run reached and those it never did, each linked to its line.
// It needs no JSON, so that it builds quickly on every host.
#include "tools/sim/report/markup.h"
#include "tools/sim/run/coverage_counts.h"

namespace zeksim {

std::string CoverageTable(const std::vector<RungCoverage> &rungs)
{
    int reached = 0, of = 0;
    for (const RungCoverage &rung : rungs) {
        reached += rung.Reached();
        of += static_cast<int>(rung.outcomes.size());
    }
    std::string out = "<h2>Coverage: " + std::to_string(reached) + " of " + std::to_string(of) +
                      " outcomes reached</h2>\n<table class=\"coverage\" id=\"coverage\">\n"
                      "<tr><th>line</th><th>rung</th><th>reached</th><th>never</th><th>input</th></tr>\n";
    for (const RungCoverage &rung : rungs) {
        std::string input = rung.Calls() == 0     ? "never run"
                            : rung.falseInput == 0 ? "never false"
                            : rung.trueInput == 0  ? "never true"
                                                   : "true and false";
        if (rung.didNothing > 0)
            input += "; did nothing in " + std::to_string(rung.didNothing) + " (no math status)";
        const std::string line = std::to_string(rung.line);
        const std::string count = std::to_string(rung.Reached()) + " of " + std::to_string(rung.outcomes.size());
        const bool full = rung.Calls() > 0 && rung.Reached() == static_cast<int>(rung.outcomes.size());
        out += "<tr data-line=\"" + line + "\" data-reached=\"" + std::to_string(rung.Reached()) + "\" data-of=\"" +
               std::to_string(rung.outcomes.size()) + "\"><td><a href=\"#line" + line + "\">" + line + "</a></td><td>" +
               std::to_string(rung.rung) + " " + Escaped(rung.mnemonic) + "</td><td class=\"" +
               (full ? "full" : "part") + "\">" + count + "</td><td>" + Escaped(NeverReached(rung)) + "</td><td>" +
               Escaped(input) + "</td></tr>\n";
    }
    return out + "</table>\n";
}

} // namespace zeksim
