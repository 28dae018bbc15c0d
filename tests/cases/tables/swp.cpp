// SWP cases.
#include "words.h"

namespace zektest {

// Only the low half of Length counts, so 0x00010002 swaps 2 and 0x00800003 swaps 3. Lengths 0 to
// 128 swap that many elements. 129, 0x7FFF, 0x8000 and 0xFFFF swap none, as do a zero enable and
// operand counts other than 2.
const std::vector<SwpCase> kSwpCases = {
    {"LengthZero", 1, 2, 0, 0},
    {"LengthOne", 1, 2, 1, 1},
    {"LengthTwo", 1, 2, 2, 2},
    {"LengthHundredTwentySeven", 1, 2, 127, 127},
    {"LengthHundredTwentyEight", 1, 2, 128, 128},
    {"LengthHundredTwentyNine", 1, 2, 129, 0},
    {"LengthLargest", 1, 2, 0x7FFF, 0},
    {"LengthMinusOne", 1, 2, 0xFFFF, 0},
    {"LengthMinusMost", 1, 2, 0x8000, 0},
    {"UpperHalfIgnored", 1, 2, 0x00010002, 2},
    {"UpperHalfDoesNotMakeLong", 1, 2, 0x00800003, 3},
    {"Disabled", 0, 2, 2, 0},
    {"OneOperand", 1, 1, 2, 0},
    {"ThreeOperands", 1, 3, 2, 0},
    {"EnableMinusOne", -1, 2, 2, 2},
};

} // namespace zektest
