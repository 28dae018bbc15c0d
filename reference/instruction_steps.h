// What the instructions of the model share: signed and low 16 bits, the
// status flags, word stores, and the null-safe recording of their steps.
// Inside the reference only.
#ifndef ZEK_REFERENCE_INSTRUCTION_STEPS_H
#define ZEK_REFERENCE_INSTRUCTION_STEPS_H

#include <math.h>

#include "reference.h"

namespace zekref {
namespace detail {

inline constexpr uint16_t V = 0x0002, Z = 0x0004, S = 0x0008;
inline constexpr uint16_t kFault = 0x4000, kSelect = 0x4000;

inline int64_t Signed16(uint32_t value)
{
    const int64_t low = value & 0xFFFFu;
    return low >= 0x8000 ? low - 0x10000 : low;
}

inline uint16_t Low16(int64_t value)
{
    return static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu);
}

inline void Overflow(StatusWords *status)
{
    status->flags |= V;
    status->fault |= kFault;
}

inline void PutWord(uint32_t *dest, uint16_t word)
{
    *dest = (*dest & 0xFFFF0000u) | word;
}

// Null-safe recording, so that the steps read the same with or without it.
inline void Note(StepRecord *steps, const char *name, double value, const char *remark = "")
{
    if (steps != nullptr)
        steps->Note(name, value, remark);
}

inline void NoteInteger(StepRecord *steps, const char *name, int64_t value, const char *remark = "")
{
    if (steps != nullptr)
        steps->NoteInteger(name, value, remark);
}

inline void Decides(StepRecord *steps, Outcome decided)
{
    if (steps != nullptr)
        steps->Decides(decided);
}

// A remark on the last step noted, from the outcome it shows but does not decide.
inline void Remark(StepRecord *steps, Outcome shown)
{
    if (steps != nullptr && !steps->steps.empty())
        steps->steps.back().remark = OutcomeRemark(shown);
}

// Truncate32, noting a value outside the 32-bit range.
inline int32_t Truncated(StepRecord *steps, const char *name, double value)
{
    const int32_t whole = Truncate32(value);
    if (steps != nullptr) {
        const bool nan = value != value;
        const bool outside = nan || value >= 2147483648.0 || value < -2147483648.0;
        steps->NoteInteger(name, whole,
                           nan ? "not a number: 0" : outside ? "outside the 32-bit range: the nearest limit" : "");
        if (outside && !steps->outside32) { // the first: later steps follow from it
            steps->outside32 = true;
            steps->outside32Value = value;
        }
    }
    return whole;
}

// A word store that keeps the low 16 bits of `whole`.
inline uint16_t StoredWord(StepRecord *steps, int64_t whole)
{
    const uint16_t stored = Low16(whole);
    if (steps != nullptr) {
        steps->hasUnwrapped = true;
        steps->unwrapped = whole;
        const int64_t asWord = stored >= 0x8000 ? stored - 0x10000 : stored;
        steps->NoteInteger("stored", asWord, asWord != whole ? "its low 16 bits: outside the word range" : "");
    }
    return stored;
}

// How a double became a word by truncation, as one instruction names it.
struct WordOutcomes {
    Outcome inRange, half, wrapped, beyond32, notANumber;
};

// `value` truncated into `whole` (after the +-0.5 of the scaling
// instructions when `shifted` is set): which of the outcomes that is.
inline Outcome WordOutcome(const WordOutcomes &names, double value, int32_t whole, bool shifted)
{
    if (value != value)
        return names.notANumber;
    const double moved = shifted ? (value >= 0.0 ? value + 0.5 : value - 0.5) : value;
    if (moved >= 2147483648.0 || moved < -2147483648.0)
        return names.beyond32;
    if (whole > 32767 || whole < -32768)
        return names.wrapped;
    if (shifted && fabs(value - trunc(value)) == 0.5)
        return names.half;
    return names.inRange;
}

// The scaling instructions' word conversion (WordOfScaled) with its steps.
// The truncation decides unless an earlier step did (`decided`).
inline uint16_t ScaledWord(StepRecord *steps, double value, const WordOutcomes &names, bool decided = false)
{
    const double shifted = (value >= 0.0) ? value + 0.5 : value - 0.5;
    Note(steps, value >= 0.0 ? "value + 0.5" : "value - 0.5", shifted);
    const int32_t whole = Truncated(steps, "truncated", shifted);
    const Outcome outcome = WordOutcome(names, value, whole, true);
    if (decided)
        Remark(steps, outcome);
    else
        Decides(steps, outcome);
    return StoredWord(steps, whole);
}


// A single Dest: the nearest single to the double result.
inline uint32_t StoredSingle(StepRecord *steps, double value)
{
    const uint32_t bits = NearestSingle(value);
    Note(steps, "stored", WidenSingle(bits), "the nearest single");
    return bits;
}

} // namespace detail
} // namespace zekref

#endif
