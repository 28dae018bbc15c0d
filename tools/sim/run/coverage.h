// Behaviour coverage: for each rung, which of its instruction's outcomes
// (reference/outcomes.h, decided by the reference's steps for every call,
// run/coverage_call.cpp) the run reached and which it never did, and whether
// its input was ever true and ever false.  A view of the record: each scan's
// event carries its calls' outcomes when the program runs with --coverage.
#ifndef ZEK_SIM_COVERAGE_H
#define ZEK_SIM_COVERAGE_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/read/program.h"
#include "tools/sim/run/record.h"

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

// The program's rungs, nothing reached yet.
std::vector<RungCoverage> CoverageOf(const Program &program);
// Adds the counts of `from` (the same program's) into `into`.
void AddCoverage(const std::vector<RungCoverage> &from, std::vector<RungCoverage> *into);

class CoverageView : public RecordSink {
public:
    explicit CoverageView(const Program &program) : rungs_(CoverageOf(program)) {}
    void Take(const Event &event) override;
    const std::vector<RungCoverage> &rungs() const { return rungs_; }

private:
    std::vector<RungCoverage> rungs_;
};

// "rung 2 SCP, line 14: 4 of 7; never: wrapped word, beyond 32 bits, NaN".
std::string CoverageLine(const RungCoverage &rung);
// "coverage: ..." and a line per rung, for the text output.
std::string CoverageText(const std::vector<RungCoverage> &rungs);
// {"reached", "of", "rungs": [...]}, and back (false when it does not read).
nlohmann::ordered_json CoverageJson(const std::vector<RungCoverage> &rungs);
bool CoverageFromJson(const nlohmann::json &json, std::vector<RungCoverage> *rungs);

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

} // namespace zeksim

#endif
