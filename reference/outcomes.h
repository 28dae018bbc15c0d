// What decided a call's result: one named outcome per call.  Each
// instruction's outcomes are named here once, with the remark that the
// deciding step carries, so that the shown steps and a count of the outcomes
// met speak the same words.  The table itself is in outcomes.cpp.
#ifndef ZEK_REFERENCE_OUTCOMES_H
#define ZEK_REFERENCE_OUTCOMES_H

#include <stdint.h>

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

} // namespace zekref

#endif
