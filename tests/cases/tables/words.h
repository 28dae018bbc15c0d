// The case tables of the word and bit instructions (DCD, ENC, SWP, SQCW,
// SQCF) and of the calls that must change nothing.  Plain data: the suite
// runs these rows and the fuzzers' seed writer encodes them.
#ifndef ZEK_TESTS_CASES_TABLES_WORDS_H
#define ZEK_TESTS_CASES_TABLES_WORDS_H

#include <stdint.h>

#include <optional>
#include <utility>
#include <vector>

#include "../../interface_values.h"

namespace zektest {

// DCD: the bit numbered by the source's low nibble.
struct DcdCase {
    const char *name;
    uint32_t sourceValue; // the whole value word
    uint32_t sourceIsFloat;
    uint16_t expected;
};

extern const std::vector<DcdCase> kDcdCases;

// ENC: the number of the source's lowest set bit, with its flags.
struct EncCase {
    const char *name;
    uint16_t source;
    uint16_t expected;
    uint16_t flagsSet; // of the four arithmetic flags, after the call
};

extern const std::vector<EncCase> kEncCases;

// Calls of DCD and ENC that change nothing: a false input condition, or an
// operand count other than the table's.
struct IgnoredCall {
    const char *name;
    const char *mnemonic;
    int32_t enable;
    int32_t operandCount;
};

extern const std::vector<IgnoredCall> kIgnoredCalls;

// SWP: the leading elements of a file, each swapped once.
struct SwpCase {
    const char *name;
    int32_t enable;
    int32_t operandCount;
    uint32_t lengthValue; // the whole value word of Length
    int swappedElements;
};

extern const std::vector<SwpCase> kSwpCases;

// SQCW and SQCF: the control element's words through a series of calls.
struct Control {
    uint16_t status;
    uint16_t length;
    uint16_t position;
};

struct SqcCall {
    int32_t enable;
    int32_t operandCount;
    Control after;
    std::optional<uint16_t> lengthBefore; // the program rewrites `length` first
};

using ElementChanges = std::vector<std::pair<int, uint16_t>>;

struct SqcScenario {
    const char *name;
    const char *mnemonic;
    uint16_t mask;
    uint16_t reference; // SQCW's word; SQCF gets it too and must not use it
    Control start;
    std::vector<SqcCall> calls;
    ElementChanges fileChanges;
    ElementChanges referenceChanges;
};

extern const std::vector<SqcScenario> kSqcScenarios;

} // namespace zektest

#endif
