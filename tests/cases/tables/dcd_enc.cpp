// DCD and ENC cases.
#include "words.h"

namespace zektest {

// DCD keeps only the low four bits of the value and sets that single bit, so 0xFFF3 gives 3 and
// stores 0x0008, and 0x00050002 gives 2 and stores 0x0004; a 1 in the third column leaves this
// unchanged, since 0x0009 still gives 0x0200.
const std::vector<DcdCase> kDcdCases = {
    {"Zero", 0x0000, 0, 0x0001},
    {"Seven", 0x0007, 0, 0x0080},
    {"Fifteen", 0x000F, 0, 0x8000},
    {"HighNibbleIgnored", 0x0010, 0, 0x0001},
    {"HighNibbleIgnoredFifteen", 0x001F, 0, 0x8000},
    {"NegativeWord", 0xFFF3, 0, 0x0008},
    {"AllOnes", 0xFFFF, 0, 0x8000},
    {"UpperHalfIgnored", 0x00050002, 0, 0x0004},
    {"SingleMarkIgnored", 0x0009, 1, 0x0200},
};

// ENC gives the index of the lowest set bit and adds kOverflow when any higher bit is also set, so
// 0x0006 gives 1 and 0xFFFF gives 0; an all-zero value gives 0 with kZero.
const std::vector<EncCase> kEncCases = {
    {"Zero", 0x0000, 0, bits::kZero},
    {"BitZero", 0x0001, 0, 0},
    {"BitOne", 0x0002, 1, 0},
    {"TwoBits", 0x0006, 1, bits::kOverflow},
    {"TwoLowestBits", 0x0003, 0, bits::kOverflow},
    {"BitEight", 0x0100, 8, 0},
    {"BitFourteen", 0x4000, 14, 0},
    {"BitFifteen", 0x8000, 15, 0},
    {"HighestAndLowest", 0x8001, 0, bits::kOverflow},
    {"AllBits", 0xFFFF, 0, bits::kOverflow},
};

// The rows named Disabled carry 0 in the third column with 2 in the fourth, and the other rows
// carry 1 with 1 or 3.
const std::vector<IgnoredCall> kIgnoredCalls = {
    {"DcdDisabled", "DCD", 0, 2},
    {"DcdOneOperand", "DCD", 1, 1},
    {"DcdThreeOperands", "DCD", 1, 3},
    {"EncDisabled", "ENC", 0, 2},
    {"EncOneOperand", "ENC", 1, 1},
    {"EncThreeOperands", "ENC", 1, 3},
};

} // namespace zektest
