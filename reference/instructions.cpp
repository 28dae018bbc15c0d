// The instructions' table, the number operands, ABS, the bit instructions
// and the step record.  The arithmetic is in arithmetic.cpp, the scaling in
// scaling.cpp.
#include "instruction_steps.h"

namespace zekref {

// Holds the instruction table, indexed by Instruction: mnemonics, operand counts and operand
// roles. It checks another table against this one and computes ABS, DCD and ENC. Number operands
// are read either as singles or as signed words, following build.IsFloat. ABS records its steps
// through the null-safe helpers. StepRecord collects those steps, and Decides marks the last one
// and names the outcome.
const char *const kMnemonics[kInstructionCount] = {"ABS", "DCD", "DDV", "DIV",  "MUL", "ENC",
                                                   "SCP", "SCL", "SQCW", "SQCF", "SWP"};
// Counts follow kMnemonics' order; Execute ignores any call whose operand count differs.
const int kOperandCounts[kInstructionCount] = {2, 2, 2, 3, 3, 2, 6, 4, 4, 4, 2};
// Rows shorter than six leave their remaining roles zero-initialised.
const OperandRole kRoles[kInstructionCount][6] = {
    {kNumberIn, kNumberOut},
    {kWordIn, kWordOut},
    {kWordIn, kWordOut},
    {kNumberIn, kNumberIn, kNumberOut},
    {kNumberIn, kNumberIn, kNumberOut},
    {kWordIn, kWordOut},
    {kNumberIn, kNumberIn, kNumberIn, kNumberIn, kNumberIn, kNumberOut},
    {kNumberIn, kNumberIn, kNumberIn, kNumberOut},
    {kWordFile, kWordIn, kWordIn, kControl},
    {kWordFile, kWordIn, kWordFile, kControl},
    {kWordFile, kWordIn},
};

bool UsesMathStatus(Instruction which)
{
    // Only these five go through the frame's status block in Execute.
    return which == kABS || which == kDDV || which == kDIV || which == kMUL || which == kENC;
}

// Returns "" only if rows match index by index in mnemonic and count and there are exactly
// kInstructionCount of them. Otherwise it describes the first surplus or mismatched row, or else
// the shortfall.
std::string CoverageGap(const std::vector<std::pair<std::string, int>> &tableRows)
{
    for (size_t row = 0; row < tableRows.size(); ++row) {
        const std::string &mnemonic = tableRows[row].first;
        if (row >= static_cast<size_t>(kInstructionCount))
            return "table row " + std::to_string(row) + " (" + mnemonic + ") is not modelled by the reference";
        if (mnemonic != kMnemonics[row] || tableRows[row].second != kOperandCounts[row]) {
            return "table row " + std::to_string(row) + " is " + mnemonic + " with " +
                   std::to_string(tableRows[row].second) + " operands; the reference models " + kMnemonics[row] +
                   " with " + std::to_string(kOperandCounts[row]);
        }
    }
    if (tableRows.size() < static_cast<size_t>(kInstructionCount))
        return "the table has " + std::to_string(tableRows.size()) + " rows; the reference models " +
               std::to_string(kInstructionCount);
    return "";
}

using namespace detail;

double NumberValue(const Build &build, Number n)
{
    // A single is widened exactly; otherwise the low 16 bits read as signed, so 0xFFFF becomes -1.
    if (build.IsFloat(n.isFloat))
        return WidenSingle(n.value);
    return static_cast<double>(Signed16(n.value));
}

void ComputeABS(const Build &build, Number source, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest)
{
    ComputeABS(build, source, destIsFloat, status, dest, nullptr);
}

void ComputeABS(const Build &build, Number source, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest, StepRecord *steps)
{
    const bool toSingle = build.IsFloat(destIsFloat);
    if (!build.IsFloat(source.isFloat)) {
        const int64_t n = Signed16(source.value);
        // -32768 has no positive word, so V is set. A word destination keeps -32768, while a
        // single destination gets 32768.0.
        if (n == -32768)
            status->flags |= V;
        const int64_t magnitude = n < 0 ? -n : n;
        NoteInteger(steps, "magnitude", magnitude);
        Decides(steps, n != -32768 ? Outcome::kAbsInteger
                       : toSingle  ? Outcome::kAbsMostNegativeToSingle
                                   : Outcome::kAbsMostNegative);
        if (toSingle)
            *dest = StoredSingle(steps, static_cast<double>(magnitude));
        else
            PutWord(dest, StoredWord(steps, n == -32768 ? n : magnitude));
        return;
    }
    // Clearing the sign bit of the widened double gives the magnitude, even for -0 and NaN.
    const double magnitude = DoubleOf(BitsOf(WidenSingle(source.value)) & ~(1ull << 63));
    Note(steps, "magnitude", magnitude);
    if (toSingle) {
        *dest = StoredSingle(steps, magnitude);
        Decides(steps, Outcome::kAbsToSingle);
        return;
    }
    // A word destination truncates toward zero with no half shift, so 3.9 becomes 3. 40000.0 wraps
    // and stores -25536, its low 16 bits.
    const int32_t whole = Truncated(steps, "truncated", magnitude);
    static const WordOutcomes kAbsWord = {Outcome::kAbsTruncated, Outcome::kAbsTruncated, Outcome::kAbsWrapped,
                                          Outcome::kAbsBeyond32, Outcome::kAbsNaN};
    Decides(steps, WordOutcome(kAbsWord, magnitude, whole, false));
    PutWord(dest, StoredWord(steps, whole));
}

uint16_t ComputeDCD(uint32_t sourceValue)
{
    static const uint16_t kBits[16] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020,
                                       0x0040, 0x0080, 0x0100, 0x0200, 0x0400, 0x0800,
                                       0x1000, 0x2000, 0x4000, 0x8000};
    // Only the low four bits count: 0x13 selects bit 3 and gives 0x0008.
    return kBits[sourceValue & 0xF];
}

void ComputeENC(uint32_t sourceValue, StatusWords *status, uint16_t *dest)
{
    const unsigned word = sourceValue & 0xFFFFu;
    // No bit set stores 0 and sets Z.
    if (word == 0) {
        *dest = 0;
        status->flags |= Z;
        return;
    }
    *dest = static_cast<uint16_t>(__builtin_ctz(word));
    if (__builtin_popcount(word) > 1)
        status->flags |= V;
}

void StepRecord::Note(const char *name, double value, const char *remark)
{
    steps.push_back({name, value, false, remark, false});
}

void StepRecord::NoteInteger(const char *name, int64_t value, const char *remark)
{
    steps.push_back({name, static_cast<double>(value), true, remark, false});
}

// The outcome is kept even with no steps; otherwise the last step is marked and its remark
// replaced.
void StepRecord::Decides(Outcome decided)
{
    outcome = decided;
    if (steps.empty())
        return;
    steps.back().decides = true;
    steps.back().remark = OutcomeRemark(decided);
}

} // namespace zekref
