// The word and bit instructions' cases (words.h).
#include "words.h"

namespace zektest {

// DCD and ENC cases.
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

// Each row gives Source, the expected bit number and the flags set afterwards. The number is that
// of the lowest set bit, so 0x0006 gives 1 and 0x8001 gives 0. A source with more than one bit set
// also sets kOverflow. A zero source stores 0 with kZero, the same number as 0x0001, told apart
// only by the flag.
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

// DCD and ENC both take exactly two operands here. A zero enable, or a count of 1 or 3 with enable
// 1, must change nothing.
const std::vector<IgnoredCall> kIgnoredCalls = {
    {"DcdDisabled", "DCD", 0, 2},
    {"DcdOneOperand", "DCD", 1, 1},
    {"DcdThreeOperands", "DCD", 1, 3},
    {"EncDisabled", "ENC", 0, 2},
    {"EncOneOperand", "ENC", 1, 1},
    {"EncThreeOperands", "ENC", 1, 3},
};

// SWP cases.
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

// SQCW and SQCF scenarios: T is a call with a true input condition, F a
// false one, each with the four operands and the control element after it.
namespace {

// T and F differ only in enable, 1 or 0. Both pass four operands and give the status, length and
// position the control element must hold after the call.
SqcCall T(uint16_t status, uint16_t length, uint16_t position)
{
    // The brace order follows SqcCall: enable, operandCount, after, then no lengthBefore, so
    // Length is left as it stands before the call.
    return {1, 4, {status, length, position}, std::nullopt};
}

// In every scenario a false call expects status 0x0000 with length and position kept, even
// out-of-range ones such as 0xFFFF and 0x1234.
SqcCall F(uint16_t status, uint16_t length, uint16_t position)
{
    // Enable 0 is the only value that makes a call false; AnyNonzeroEnableIsTrue checks -1 and
    // 0x100.
    return {0, 4, {status, length, position}, std::nullopt};
}

// Call covers enables and operand counts that T and F cannot express. One example is a false call
// with five operands, which clears the status word. Another is a false call with three or zero
// operands, which leaves everything as it was.
SqcCall Call(int32_t enable, int32_t operandCount, Control after)
{
    return {enable, operandCount, after, std::nullopt};
}

// WithLength marks a call before which the program rewrites Length. ErrorRepairedWhileTrue uses it
// to go from 300 to 4, after which that true call steps from position 2 to 3 with status 0x8900.
SqcCall WithLength(uint16_t length, SqcCall call)
{
    // The field is set on the copy taken by value, so the T or F result passed in is returned
    // changed and nothing else is touched.
    call.lengthBefore = length;
    return call;
}

} // namespace

// Each scenario names the instruction, mask, reference and the control element's start, then the
// calls in order and the (index, value) changes to the file and reference elements. TenCallRun
// traces the walk. From position 0 with length 4, the first true call steps to 1 with status
// 0x8000, and a second true call in a row holds. A false call clears only the status, and the next
// true call steps to 2. At position 4, equal to length, status is 0xA000 and the next true call
// wraps to 1. A length or position of 256 or more gives 0x0800 without a step.
const std::vector<SqcScenario> kSqcScenarios = {
    {"TenCallRun", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 0},
     {T(0x8000, 4, 1), T(0x8000, 4, 1), F(0x0000, 4, 1), T(0x8000, 4, 2), F(0x0000, 4, 2),
      T(0x8100, 4, 3), F(0x0000, 4, 3), T(0xA000, 4, 4), F(0x0000, 4, 4), T(0x8000, 4, 1)}},
    {"LengthZero", "SQCW", 0x00FF, 0x0003, {0x0000, 0, 0},
     {T(0x8000, 0, 1), F(0x0000, 0, 1), T(0x8000, 0, 1)}},
    {"LengthZeroFound", "SQCW", 0x00FF, 0x0001, {0x0000, 0, 0},
     {T(0x8100, 0, 1), F(0x0000, 0, 1), T(0x8100, 0, 1)}},
    {"LengthOne", "SQCW", 0x00FF, 0x0001, {0x0000, 1, 0},
     {T(0xA100, 1, 1), F(0x0000, 1, 1), T(0xA100, 1, 1)}},
    {"LastPosition", "SQCW", 0x00FF, 0x0003, {0x0000, 255, 254},
     {T(0xA000, 255, 255), F(0x0000, 255, 255), T(0x8000, 255, 1)}},
    {"LastPositionFound", "SQCW", 0x00FF, 0x00FF, {0x0000, 255, 254},
     {T(0xA100, 255, 255), F(0x0000, 255, 255), T(0x8000, 255, 1)}},
    {"Length256", "SQCW", 0x00FF, 0x0003, {0x0000, 256, 0},
     {T(0x0800, 256, 0), T(0x0800, 256, 0), F(0x0000, 256, 0)}},
    {"LengthMinusOne", "SQCW", 0x00FF, 0x0003, {0x0000, 0xFFFF, 0},
     {T(0x0800, 0xFFFF, 0), T(0x0800, 0xFFFF, 0), F(0x0000, 0xFFFF, 0)}},
    {"LengthMinusMost", "SQCW", 0x00FF, 0x0003, {0x0000, 0x8000, 0},
     {T(0x0800, 0x8000, 0), F(0x0000, 0x8000, 0)}},
    {"Position256", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 256},
     {T(0x0800, 4, 256), F(0x0000, 4, 256)}},
    {"PositionMinusOne", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 0xFFFF},
     {T(0x0800, 4, 0xFFFF), F(0x0000, 4, 0xFFFF)}},
    {"PositionAboveLengthWraps", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 200}, {T(0x8000, 4, 1)}},
    {"PositionAtLengthWraps", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 4}, {T(0x8000, 4, 1)}},
    {"ErrorRepairedWhileTrue", "SQCW", 0x00FF, 0x0003, {0x0000, 300, 2},
     {T(0x0800, 300, 2), T(0x0800, 300, 2), WithLength(4, T(0x8900, 4, 3)), T(0x8900, 4, 3),
      T(0x8900, 4, 3), F(0x0000, 4, 3), T(0xA000, 4, 4)}},
    {"ErrorStateStepsWithDone", "SQCW", 0x00FF, 0x0001, {0x0800, 1, 0}, {T(0xA900, 1, 1)}},
    {"PresetOtherBits", "SQCW", 0x00FF, 0x0003, {0x7FFF, 4, 0}, {T(0xFFFF, 4, 1)}},
    {"PresetOtherBitsFound", "SQCW", 0x00FF, 0x0001, {0x7FFF, 4, 0}, {T(0xFFFF, 4, 1)}},
    {"StepKeepsUnrelatedBits", "SQCW", 0x00FF, 0x0003, {0x56FF, 4, 1}, {T(0xD6FF, 4, 2)}},
    // Element 2 would match: a holding call does not step or compare.
    {"HoldingChangesNothing", "SQCW", 0x00FF, 0x0002, {0x8000, 4, 1},
     {T(0x8000, 4, 1), T(0x8000, 4, 1)}},
    {"HoldingKeepsBits", "SQCW", 0x00FF, 0x0001, {0x80FF, 4, 4}, {T(0x80FF, 4, 4)}},
    {"HoldingOutOfRange", "SQCW", 0x00FF, 0x0003, {0xA100, 300, 1},
     {T(0x0800, 300, 1), F(0x0000, 300, 1)}},
    {"MaskZeroAlwaysFound", "SQCW", 0x0000, 0x1234, {0x0000, 4, 0},
     {T(0x8100, 4, 1), F(0x0000, 4, 1), T(0x8100, 4, 2)}},
    {"NegativeElementMatches", "SQCW", 0xFFFF, 0x8001, {0x0000, 4, 0}, {T(0x8100, 4, 1)},
     {{1, 0x8001}}},
    {"NegativeElementSignBitDiffers", "SQCW", 0x8000, 0x0000, {0x0000, 4, 0}, {T(0x8000, 4, 1)},
     {{1, 0x8001}}},
    {"ElementZeroNeverCompared", "SQCW", 0xFFFF, 0x0777, {0x0000, 2, 0},
     {T(0x8000, 2, 1), F(0x0000, 2, 1), T(0xA000, 2, 2), F(0x0000, 2, 2), T(0x8000, 2, 1)},
     {{0, 0x0777}}},
    {"FileLowBytesMatch", "SQCF", 0x00FF, 0xFFFF, {0x0000, 3, 0},
     {T(0x8100, 3, 1), F(0x0000, 3, 1), T(0x8100, 3, 2), F(0x0000, 3, 2), T(0xA100, 3, 3),
      F(0x0000, 3, 3), T(0x8100, 3, 1)}},
    {"FileFullMaskNeverMatches", "SQCF", 0xFFFF, 0x1001, {0x0000, 3, 0},
     {T(0x8000, 3, 1), F(0x0000, 3, 1), T(0x8000, 3, 2), F(0x0000, 3, 2), T(0xA000, 3, 3)}},
    {"FileComparesSameIndex", "SQCF", 0xFFFF, 0x1001, {0x0000, 3, 0},
     {T(0x8000, 3, 1), F(0x0000, 3, 1), T(0x8100, 3, 2), F(0x0000, 3, 2), T(0xA000, 3, 3)},
     {{0, 0x5555}},
     {{0, 0x5555}, {2, 0x1002}}},
    {"FileLengthOutOfRange", "SQCF", 0x00FF, 0x0003, {0x8100, 256, 1},
     {T(0x0800, 256, 1), F(0x0000, 256, 1)}},
    {"FalseWithFiveOperandsClears", "SQCW", 0x00FF, 0x0003, {0xA100, 4, 4},
     {Call(0, 5, {0x0000, 4, 4})}},
    {"FalseWithThreeOperandsIgnored", "SQCW", 0x00FF, 0x0003, {0xA100, 4, 4},
     {Call(0, 3, {0xA100, 4, 4}), Call(0, 0, {0xA100, 4, 4})}},
    {"FileFalseWithFiveOperandsClears", "SQCF", 0x00FF, 0x0003, {0x8900, 4, 3},
     {Call(0, 5, {0x0000, 4, 3})}},
    {"TrueWithWrongCountIgnored", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 0},
     {Call(1, 3, {0x0000, 4, 0}), Call(1, 5, {0x0000, 4, 0}), T(0x8000, 4, 1)}},
    {"FalseKeepsOutOfRangeValues", "SQCW", 0x00FF, 0x0003, {0xA100, 0xFFFF, 0x1234},
     {F(0x0000, 0xFFFF, 0x1234)}},
    {"AnyNonzeroEnableIsTrue", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 0},
     {Call(-1, 4, {0x8000, 4, 1}), F(0x0000, 4, 1), Call(0x100, 4, {0x8000, 4, 2})}},
};

} // namespace zektest
