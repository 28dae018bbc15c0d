// zek-sim test: every program under the given paths on the chosen targets,
// in parallel, with one line per program and target, a closing count, and
// optionally a JUnit report (report/junit.cpp).
#ifndef ZEK_SIM_TEST_RUNNER_H
#define ZEK_SIM_TEST_RUNNER_H

#include <string>
#include <vector>

#include "tools/sim/run/coverage.h"
#include "tools/sim/run/simulator.h"

namespace zeksim {

// One program on one target.
struct TestOutcome {
    enum class Kind { Passed, Failed, Error };
    std::string program;   // the path as found
    std::string target;
    Kind kind = Kind::Error;
    int status = -1;       // the run's exit status
    int expectations = 0;  // checked ones
    int notChecked = 0;    // cost expectations without counts
    std::vector<ExpectationResult> failures;
    std::string error;     // Error: what the run said, or why it did not run
    std::vector<std::string> mistakes; // a bad program: every mistake, as text
    bool sameMistakes = false; // shown with another target's line already
    std::vector<std::string> warnings; // "line L: message", in the order they showed
    bool warningsFailed = false;       // Failed for its warnings (--warnings-as-errors)
    double seconds = 0;
    bool covered = false;              // --coverage: the run gave its coverage
    std::vector<RungCoverage> coverage;
};

// The JUnit XML report: one testsuite per target (in `targets` order), one
// testcase per program.
std::string JunitReport(const std::vector<TestOutcome> &outcomes, const std::vector<std::string> &targets);

// The `zek-sim test` command; argv[0] is "test".  Returns the exit status.
int RunTests(int argc, char **argv);

} // namespace zeksim

#endif
