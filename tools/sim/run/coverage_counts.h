// The counts of a behaviour coverage, per rung, and the lcov tracefile made
// of them: plain records, so that the page and the tracefile do not need
// the JSON library (coverage.h reads and writes them as JSON).
#ifndef ZEK_SIM_COVERAGE_COUNTS_H
#define ZEK_SIM_COVERAGE_COUNTS_H

#include <string>
#include <vector>

#include "outcomes.h"

namespace zeksim {

struct RungCoverage {
    int rung = 0; // 1-based
    int line = 0;
    std::string mnemonic;
    bool destIsSingle = false;
    long trueInput = 0, falseInput = 0; // calls with each input
    long didNothing = 0;                // calls with a true input that did nothing (no math status)
    std::vector<zekref::Outcome> outcomes; // those its Dest allows, in order
    std::vector<long> counts;              // calls that ended in each

    long Calls() const { return trueInput + falseInput; }
    int Reached() const;
};

// "rung 2 SCP, line 14: 4 of 7; never: wrapped word, beyond 32 bits, NaN".
std::string CoverageLine(const RungCoverage &rung);
// The outcomes a rung never reached, by their short names: "wrap, error".
std::string NeverReached(const RungCoverage &rung);

// One program's coverage, summed over the runs of `zek-sim test`.
struct ProgramCoverage {
    std::string path; // the program file, as the tracefile names it
    std::vector<RungCoverage> rungs;
};

// What a tracefile holds: the program lines with a rung, those that ran,
// the branches (each rung's false input, true input, then its outcomes)
// and those taken.
struct CoverageTotals {
    int lines = 0, linesHit = 0, branches = 0, branchesHit = 0;
};
CoverageTotals TotalsOf(const std::vector<ProgramCoverage> &programs);

// The lcov tracefile (report/lcov.cpp): per program a record with a DA line
// per rung line (its calls) and a BRDA branch per input and outcome.
std::string LcovTracefile(const std::vector<ProgramCoverage> &programs);
// "coverage: 30 of 31 lines, 97 of 180 branches (inputs and outcomes)".
std::string TotalsText(const CoverageTotals &totals);

// The page's table beside the program: a row per rung (report/html_coverage.cpp).
std::string CoverageTable(const std::vector<RungCoverage> &rungs);

} // namespace zeksim

#endif
