#ifndef ZEK_TESTS_SIM_PROBLEM_CASE_H
#define ZEK_TESTS_SIM_PROBLEM_CASE_H

// A program with a mistake, where the reader must find it first, and what
// it must say.
#include <gtest/gtest.h>

#include <vector>

#include "tools/sim/read/program.h"
#include "tools/sim/run/simulator.h"

struct ProblemCase {
    const char *text;
    int line;
    int column;
    const char *message;
};

// The reader's first problem in each case's text: at its place, with its message.
template <size_t N>
void ExpectFirstProblems(const ProblemCase (&cases)[N])
{
    for (const ProblemCase &c : cases) {
        zeksim::Program program;
        std::vector<zeksim::Problem> problems;
        zeksim::ParseProgram("p.sim", c.text, zeksim::HostDataArea(), &program, &problems);
        ASSERT_FALSE(problems.empty()) << c.text;
        EXPECT_EQ(problems[0].line, c.line) << c.text;
        EXPECT_EQ(problems[0].column, c.column) << c.text << ": " << problems[0].message;
        EXPECT_EQ(problems[0].message, c.message) << c.text;
    }
}

#endif
