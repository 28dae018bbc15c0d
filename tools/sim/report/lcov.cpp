// `zek-sim test --coverage FILE.info`: the behaviour coverage of every
// program and target as an lcov tracefile, the format CI services and
// genhtml --branch-coverage read.  A rung's line is a line record whose
// count is the rung's calls; its branches are the false input, the true
// input, then each outcome of its instruction in the order of
// reference/outcomes.h, taken as often as a call ended in it.
#include <map>

#include "tools/sim/run/coverage_counts.h"

namespace zeksim {

namespace {

// The rungs of one program by line (a line holds one rung), in line order.
std::map<int, const RungCoverage *> ByLine(const ProgramCoverage &program)
{
    std::map<int, const RungCoverage *> lines;
    for (const RungCoverage &rung : program.rungs)
        lines.emplace(rung.line, &rung);
    return lines;
}

std::vector<long> Branches(const RungCoverage &rung)
{
    std::vector<long> taken = {rung.falseInput, rung.trueInput};
    taken.insert(taken.end(), rung.counts.begin(), rung.counts.end());
    return taken;
}

} // namespace

CoverageTotals TotalsOf(const std::vector<ProgramCoverage> &programs)
{
    CoverageTotals totals;
    for (const ProgramCoverage &program : programs) {
        for (const auto &[line, rung] : ByLine(program)) {
            ++totals.lines;
            totals.linesHit += rung->Calls() > 0;
            for (long taken : Branches(*rung)) {
                ++totals.branches;
                totals.branchesHit += taken > 0;
            }
        }
    }
    return totals;
}

std::string LcovTracefile(const std::vector<ProgramCoverage> &programs)
{
    std::string out;
    for (const ProgramCoverage &program : programs) {
        CoverageTotals totals = TotalsOf({program});
        out += "TN:\nSF:" + program.path + "\n";
        for (const auto &[line, rung] : ByLine(program)) {
            const std::vector<long> taken = Branches(*rung);
            for (size_t k = 0; k < taken.size(); ++k) {
                // "-": the rung never ran, so none of its branches could be taken.
                out += "BRDA:" + std::to_string(line) + ",0," + std::to_string(k) + "," +
                       (rung->Calls() == 0 ? "-" : std::to_string(taken[k])) + "\n";
            }
        }
        out += "BRF:" + std::to_string(totals.branches) + "\nBRH:" + std::to_string(totals.branchesHit) + "\n";
        for (const auto &[line, rung] : ByLine(program))
            out += "DA:" + std::to_string(line) + "," + std::to_string(rung->Calls()) + "\n";
        out += "LF:" + std::to_string(totals.lines) + "\nLH:" + std::to_string(totals.linesHit) +
               "\nend_of_record\n";
    }
    return out;
}

std::string TotalsText(const CoverageTotals &totals)
{
    return "coverage: " + std::to_string(totals.linesHit) + " of " + std::to_string(totals.lines) + " lines, " +
           std::to_string(totals.branchesHit) + " of " + std::to_string(totals.branches) +
           " branches (inputs and outcomes)";
}

} // namespace zeksim
