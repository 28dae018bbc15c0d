// The case tables of the scaling instructions (SCL, SCP) and of their calls
// with unusual enables and operand counts.  Plain data: the suite runs these
// rows and the fuzzers' seed writer encodes them.
#ifndef ZEK_TESTS_CASES_TABLES_SCALING_H
#define ZEK_TESTS_CASES_TABLES_SCALING_H

#include <stdint.h>

#include <vector>

#include "values.h"

namespace zektest {

// SCL: Source x Rate / 10000 + Offset.
struct SclCase {
    const char *name;
    NumberArg source;
    NumberArg rate;
    NumberArg offset;
    bool singleDest;
    uint32_t expected; // word pattern, or the single's bits
};

extern const std::vector<SclCase> kSclCases;

// Calls that must leave everything alone, and calls with an unusual but true
// input condition that compute; the operands are kSclCases' first row's.
struct SclCall {
    const char *name;
    int32_t enable;
    int32_t operandCount;
    bool stores;
};

extern const std::vector<SclCall> kSclCalls;

// Ranges read InputMin..InputMax onto ScaleMin..ScaleMax.
struct ScpCase {
    const char *name;
    NumberArg input;
    NumberArg inputMin;
    NumberArg inputMax;
    NumberArg scaleMin;
    NumberArg scaleMax;
    bool singleOutput;
    uint32_t expected; // word pattern, or the single's bits
};

extern const std::vector<ScpCase> kScpCases;

// As kSclCalls, with kScpCases' first row's operands.
struct ScpCall {
    const char *name;
    int32_t enable;
    int32_t operandCount;
    bool stores;
};

extern const std::vector<ScpCall> kScpCalls;

} // namespace zektest

#endif
