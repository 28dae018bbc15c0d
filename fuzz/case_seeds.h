// The fuzzers' seed inputs made from the suite's case tables
// (tests/cases/tables/): every row of every table, encoded in the input
// format of its handler's fuzzer (handler_fuzzer.cpp), the multi-call rows
// also as command sequences (sequence_fuzzer.cpp).  No hand-kept values:
// a row added to a table is a seed at the next build.
#ifndef ZEK_FUZZ_CASE_SEEDS_H
#define ZEK_FUZZ_CASE_SEEDS_H

#include <stdint.h>

#include <string>
#include <vector>

namespace zekfuzz {

struct Seed {
    std::string fuzzer; // "fuzz-mul", ..., "fuzz-sequence"
    // The suite's parameterised test the row runs as, e.g. "Mul/MulCases"
    // and "Int3x4"; empty for the seeds that follow no table row.
    std::string suite;
    std::string caseName;
    std::vector<uint8_t> bytes;
};

// Every seed of the handler fuzzers and the sequence fuzzer, in a fixed order.
std::vector<Seed> SeedsFromCases();

} // namespace zekfuzz

#endif
