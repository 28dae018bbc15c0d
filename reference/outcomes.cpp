// The named outcomes and the remarks of their deciding steps.  A remark says
// only what the values beside it show, so it is worded for the outcome, not
// for the instruction's usual case.
#include "outcomes.h"

#include <stddef.h>
#include <string.h>

namespace zekref {

namespace {

// Maps each Outcome, through the one table kRows, to its mnemonics, a display name, the remark of
// its deciding step, and whether it applies to a word destination, a single one, or either.
// Lookups scan the table in order, and an outcome without a row falls back to the kNone row, whose
// strings are empty. OutcomeNamed reverses the name lookup. OutcomesOf lists one mnemonic's
// outcomes for a destination kind.
struct Row {
    Outcome outcome;
    const char *mnemonics;
    const char *name;
    const char *remark;
    // Rows that leave out the destination kind apply to both kinds, as the DDV, integer ABS and
    // SCP limit rows do.
    OutcomeDest dest = OutcomeDest::kEither;
};

// These shorthands are for the destination column of the table.
constexpr OutcomeDest kWordDest = OutcomeDest::kWord, kSingleDest = OutcomeDest::kSingle;

// Remarks that more than one instruction shares.
const char kInWord[] = "inside the word range: the result";
// Shared remark strings keep the wording identical across instructions, such as MUL and DIV on
// word overflow.
const char kLimitedSelect[] = "outside the word range: limited, overflow (overflow select off)";
const char kWrappedSelect[] = "outside the word range: its low 16 bits, overflow (overflow select on)";
const char kSingle[] = "within the overflow limit: the nearest single";
const char kToInfinity[] = "within the overflow limit but above the largest single: infinity, no overflow";
const char kBeyond[] = "beyond the overflow limit: an infinity, overflow";
const char kNaNSingle[] = "not a number: stored as one, no flag";
const char kByZero[] = "division by zero: 32767, overflow";
const char kNoRemainder[] = "remainder 0: the truncated quotient is the result";
const char kMoreThanHalf[] = "more than half: one step away from zero";
const char kLessThanHalf[] = "less than half: kept";
const char kAtLimit[] = "at the limit: not rounded";
const char kScaledInRange[] = "inside the word range";
const char kScaledHalf[] = "an exact half: one step away from zero";
// The scaled remarks also serve ABS's truncation to a word, not only SCL and SCP.
const char kScaledWrapped[] = "outside the word range: its low 16 bits, no flag";
const char kScaledBeyond[] = "outside the 32-bit range: the nearest limit, its low 16 bits, no flag";
const char kScaledNaN[] = "not a number: 0";
const char kScaledSingle[] = "rounded to a single";

// The mnemonics column is a space-separated list, such as "SQCW SQCF". The kNone row is first so
// that RowOf can fall back to it.
const Row kRows[] = {
    {Outcome::kNone, "", "", ""},
    {Outcome::kMulWordInRange, "MUL", "MUL word in range", kInWord, kWordDest},
    {Outcome::kMulWordLimited, "MUL", "MUL word limited", kLimitedSelect, kWordDest},
    {Outcome::kMulWordWrapped, "MUL", "MUL word wrapped", kWrappedSelect, kWordDest},
    {Outcome::kMulSingleInRange, "MUL", "MUL single in range", kSingle, kSingleDest},
    {Outcome::kMulSingleToInfinity, "MUL", "MUL single rounds to infinity", kToInfinity, kSingleDest},
    {Outcome::kMulSingleBeyond, "MUL", "MUL single beyond range", kBeyond, kSingleDest},
    {Outcome::kMulSingleNaN, "MUL", "MUL single NaN", kNaNSingle, kSingleDest},
    {Outcome::kDivByZero, "DIV", "DIV by zero", kByZero, kWordDest},
    {Outcome::kDivSingleByZero, "DIV", "DIV single by zero", "division by zero: infinity, overflow", kSingleDest},
    {Outcome::kDivExact, "DIV", "DIV exact", kNoRemainder, kWordDest},
    {Outcome::kDivRounded, "DIV", "DIV rounded", kMoreThanHalf, kWordDest},
    {Outcome::kDivKept, "DIV", "DIV kept", kLessThanHalf, kWordDest},
    {Outcome::kDivHalfRounded, "DIV", "DIV exact half rounded", "exact half: rounded up", kWordDest},
    {Outcome::kDivHalfNotRounded, "DIV", "DIV exact half not rounded", "exact half, not rounded: negative", kWordDest},
    {Outcome::kDivAtLimit, "DIV", "DIV at the limit", kAtLimit, kWordDest},
    {Outcome::kDivLimited, "DIV", "DIV limited", kLimitedSelect, kWordDest},
    {Outcome::kDivWrapped, "DIV", "DIV wrapped", kWrappedSelect, kWordDest},
    {Outcome::kDivSingleInRange, "DIV", "DIV single in range", kSingle, kSingleDest},
    {Outcome::kDivSingleToInfinity, "DIV", "DIV single rounds to infinity", kToInfinity, kSingleDest},
    {Outcome::kDivSingleBeyond, "DIV", "DIV single beyond range", kBeyond, kSingleDest},
    {Outcome::kDivSingleNaN, "DIV", "DIV single NaN", kNaNSingle, kSingleDest},
    {Outcome::kDdvByZero, "DDV", "DDV by zero", kByZero},
    {Outcome::kDdvExact, "DDV", "DDV exact", kNoRemainder},
    {Outcome::kDdvRounded, "DDV", "DDV rounded", kMoreThanHalf},
    {Outcome::kDdvKept, "DDV", "DDV kept", kLessThanHalf},
    {Outcome::kDdvHalfRounded, "DDV", "DDV exact half rounded", "exact half: one step away from zero"},
    {Outcome::kDdvAtLimit, "DDV", "DDV at the limit", kAtLimit},
    {Outcome::kDdvLimited, "DDV", "DDV limited", "outside the word range: limited, overflow"},
    {Outcome::kAbsInteger, "ABS", "ABS integer", "the magnitude"},
    {Outcome::kAbsMostNegative, "ABS", "ABS -32768", "32768 has no word: overflow, -32768 is kept", kWordDest},
    {Outcome::kAbsMostNegativeToSingle, "ABS", "ABS -32768 into a single", "32768 has no word: overflow", kSingleDest},
    {Outcome::kAbsToSingle, "ABS", "ABS single", "the magnitude", kSingleDest},
    {Outcome::kAbsTruncated, "ABS", "ABS truncated", kScaledInRange, kWordDest},
    {Outcome::kAbsWrapped, "ABS", "ABS wrapped word", kScaledWrapped, kWordDest},
    {Outcome::kAbsBeyond32, "ABS", "ABS beyond 32 bits", kScaledBeyond, kWordDest},
    {Outcome::kAbsNaN, "ABS", "ABS NaN", kScaledNaN, kWordDest},
    {Outcome::kSclInRange, "SCL", "SCL in range", kScaledInRange, kWordDest},
    {Outcome::kSclHalf, "SCL", "SCL exact half", kScaledHalf, kWordDest},
    {Outcome::kSclWrapped, "SCL", "SCL wrapped word", kScaledWrapped, kWordDest},
    {Outcome::kSclBeyond32, "SCL", "SCL beyond 32 bits", kScaledBeyond, kWordDest},
    {Outcome::kSclNaN, "SCL", "SCL NaN", kScaledNaN, kWordDest},
    {Outcome::kSclSingle, "SCL", "SCL single", kScaledSingle, kSingleDest},
    {Outcome::kScpInRange, "SCP", "SCP in range", kScaledInRange, kWordDest},
    {Outcome::kScpHalf, "SCP", "SCP exact half", kScaledHalf, kWordDest},
    {Outcome::kScpWrapped, "SCP", "SCP wrapped word", kScaledWrapped, kWordDest},
    {Outcome::kScpBeyond32, "SCP", "SCP beyond 32 bits", kScaledBeyond, kWordDest},
    {Outcome::kScpNaN, "SCP", "SCP NaN", kScaledNaN, kWordDest},
    {Outcome::kScpSingle, "SCP", "SCP single", kScaledSingle, kSingleDest},
    {Outcome::kScpEqualScaleLimits, "SCP", "SCP equal scale limits", "no width: ScaleMin"},
    {Outcome::kScpEqualInputLimits, "SCP", "SCP equal input limits", "k is 0: ScaleMin"},
    {Outcome::kEncOneBit, "ENC", "ENC one bit", "the number of the bit"},
    {Outcome::kEncNoBit, "ENC", "ENC no bit", "no bit set: 0, zero flag"},
    {Outcome::kEncSeveralBits, "ENC", "ENC several bits", "several bits set: the lowest, overflow"},
    {Outcome::kDcdDecoded, "DCD", "DCD decoded", "the bit of the low four bits' number"},
    {Outcome::kSqcMatch, "SQCW SQCF", "SQC match", "the masked step matches: found bit set"},
    {Outcome::kSqcMismatch, "SQCW SQCF", "SQC mismatch", "the masked step differs"},
    {Outcome::kSqcWrap, "SQCW SQCF", "SQC wrap", "past the length: back to step 1"},
    {Outcome::kSqcError, "SQCW SQCF", "SQC error", "length or position outside 0..255: error bit"},
    {Outcome::kSqcHeld, "SQCW SQCF", "SQC held", "already stepped while enabled: no step"},
    {Outcome::kSqcDisabled, "SQCW SQCF", "SQC disabled", "disabled: the control word cleared"},
    {Outcome::kSwpRefused, "SWP", "SWP length refused", "length not in 1..128: nothing swapped"},
    {Outcome::kSwpOne, "SWP", "SWP one word", "one word swapped"},
    {Outcome::kSwpSeveral, "SWP", "SWP several words", "the words swapped"},
    {Outcome::kSwpLimit, "SWP", "SWP longest length", "128 words swapped, the longest length"},
};

// This checks only the row count; RowOf matches by outcome value, so rows need not follow the
// enum's order.
static_assert(sizeof kRows / sizeof kRows[0] == static_cast<size_t>(Outcome::kOutcomeCount),
              "one row per outcome");

const Row &RowOf(Outcome outcome)
{
    // The first row with a matching outcome wins.
    for (const Row &row : kRows) {
        if (row.outcome == outcome)
            return row;
    }
    return kRows[0];
}

} // namespace

const char *OutcomeName(Outcome outcome)
{
    return RowOf(outcome).name;
}

// Step recording calls this, so the remark wording here is what appears in recorded steps.
const char *OutcomeRemark(Outcome outcome)
{
    return RowOf(outcome).remark;
}

const char *OutcomeMnemonics(Outcome outcome)
{
    return RowOf(outcome).mnemonics;
}

const char *OutcomeShortName(Outcome outcome)
{
    const char *name = RowOf(outcome).name;
    const char *blank = strchr(name, ' ');
    // The first word, the mnemonic, is dropped: "DIV by zero" becomes "by zero" and "SQC match"
    // becomes "match". A name without a blank is returned whole.
    return blank != nullptr ? blank + 1 : name;
}

bool OutcomeNamed(const std::string &name, Outcome *outcome)
{
    for (const Row &row : kRows) {
        // kNone is skipped, so its empty name never matches. Matching is exact, so "div by zero"
        // finds nothing.
        if (row.outcome != Outcome::kNone && name == row.name) {
            *outcome = row.outcome;
            return true;
        }
    }
    return false;
}

OutcomeDest OutcomeDestOf(Outcome outcome)
{
    return RowOf(outcome).dest;
}

std::vector<Outcome> OutcomesOf(const std::string &mnemonic, bool destIsSingle)
{
    std::vector<Outcome> outcomes;
    // A word destination excludes single-only rows and the other way round; rows for either kind
    // are always kept.
    const OutcomeDest other = destIsSingle ? OutcomeDest::kWord : OutcomeDest::kSingle;
    for (const Row &row : kRows) {
        // Padding with blanks matches whole mnemonics only: "SQCW" is found in " SQCW SQCF ", but
        // "SQC" is not. kNone's empty list never matches.
        const std::string list = std::string(" ") + row.mnemonics + " ";
        if (row.outcome != Outcome::kNone && row.dest != other && list.find(" " + mnemonic + " ") != std::string::npos)
            outcomes.push_back(row.outcome);
    }
    return outcomes;
}

} // namespace zekref
