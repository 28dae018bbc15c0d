// What decided a call's result: one named outcome per call.  Each
// instruction's outcomes are named here once, with the remark that the
// deciding step carries, so that the shown steps and a count of the outcomes
// met speak the same words.  The table itself is in outcomes.cpp.
#ifndef ZEK_REFERENCE_OUTCOMES_H
#define ZEK_REFERENCE_OUTCOMES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace zekref {

enum class Outcome : uint8_t {
    kNone, // not computed, or a call that did nothing
    // MUL
    kMulWordInRange, kMulWordLimited, kMulWordWrapped,
    kMulSingleInRange, kMulSingleToInfinity, kMulSingleBeyond, kMulSingleNaN,
    // DIV
    kDivByZero, kDivSingleByZero, kDivExact, kDivRounded, kDivKept, kDivHalfRounded, kDivHalfNotRounded,
    kDivAtLimit, kDivLimited, kDivWrapped,
    kDivSingleInRange, kDivSingleToInfinity, kDivSingleBeyond, kDivSingleNaN,
    // DDV
    kDdvByZero, kDdvExact, kDdvRounded, kDdvKept, kDdvHalfRounded, kDdvAtLimit, kDdvLimited,
    // ABS
    kAbsInteger, kAbsMostNegative, kAbsMostNegativeToSingle, kAbsToSingle, kAbsTruncated, kAbsWrapped,
    kAbsBeyond32, kAbsNaN,
    // SCL
    kSclInRange, kSclHalf, kSclWrapped, kSclBeyond32, kSclNaN, kSclSingle,
    // SCP
    kScpInRange, kScpHalf, kScpWrapped, kScpBeyond32, kScpNaN, kScpSingle, kScpEqualScaleLimits,
    kScpEqualInputLimits,
    // ENC, DCD
    kEncOneBit, kEncNoBit, kEncSeveralBits, kDcdDecoded,
    // SQCW, SQCF
    kSqcMatch, kSqcMismatch, kSqcWrap, kSqcError, kSqcHeld, kSqcDisabled,
    // SWP
    kSwpRefused, kSwpOne, kSwpSeveral, kSwpLimit,
    kOutcomeCount
};

// "DIV exact half not rounded"; "" for kNone.
const char *OutcomeName(Outcome outcome);
// The deciding step's remark: "exact half, not rounded: negative".
const char *OutcomeRemark(Outcome outcome);
// The mnemonics whose calls can end in the outcome, blank separated: "SQCW SQCF".
const char *OutcomeMnemonics(Outcome outcome);
// The name without its mnemonic: "exact half not rounded".
const char *OutcomeShortName(Outcome outcome);
// The outcome named `name` (OutcomeName's words); false when none is.
bool OutcomeNamed(const std::string &name, Outcome *outcome);

// What Dest an outcome needs: a word, a single, or either (or one without
// a number Dest).
enum class OutcomeDest : uint8_t { kEither, kWord, kSingle };
OutcomeDest OutcomeDestOf(Outcome outcome);
// Every outcome a call of `mnemonic` into a Dest of that kind can end in, in
// the order of the enum: what a coverage counts against.
std::vector<Outcome> OutcomesOf(const std::string &mnemonic, bool destIsSingle);

} // namespace zekref

#endif
