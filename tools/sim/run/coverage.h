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
#include "tools/sim/run/coverage_counts.h"
#include "tools/sim/run/record.h"

namespace zeksim {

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

// "coverage: ..." and a line per rung, for the text output.
std::string CoverageText(const std::vector<RungCoverage> &rungs);
// {"reached", "of", "rungs": [...]}, and back (false when it does not read).
nlohmann::ordered_json CoverageJson(const std::vector<RungCoverage> &rungs);
bool CoverageFromJson(const nlohmann::json &json, std::vector<RungCoverage> *rungs);

} // namespace zeksim

#endif
