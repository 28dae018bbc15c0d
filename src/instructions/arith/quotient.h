// What DIV and DDV do alike with a quotient into a 16-bit word: division by
// zero, the range limit with the math register, and the half test of the
// rounding.  The two longer steps are always inlined: as calls they cost the
// handlers instructions on every division.
#ifndef ZEK_INSTRUCTIONS_ARITH_QUOTIENT_H
#define ZEK_INSTRUCTIONS_ARITH_QUOTIENT_H

#include <stdint.h>

#include "../number_forms.h"
#include "arith_status.h"

// Division by zero into a word: Dest 32767 and the math register 32767 : 0.
// The caller then reports the overflow.
static inline void StoreWordOfDivisionByZero(const MathStatusWords *status, const Operand *dest)
{
    StoreWord(dest, LowWord(kWordMax));
    LoadMathRegister(status, 0x0000u, LowWord(kWordMax));
}

// The truncated quotient limited to -32768..32767 (V and the fault bit when
// limited), S for a negative quotient, and the math register loaded with the
// limited quotient (word 7) and the remainder (word 6).  Returns the limited
// quotient.
[[gnu::always_inline]] static inline int32_t LimitQuotient(const MathStatusWords *status,
                                                           int32_t quotient, int32_t remainder)
{
    int32_t limited = quotient;
    if (quotient > kWordMax) {
        limited = kWordMax;
        ReportOverflow(status);
    } else if (quotient < kWordMin) {
        limited = kWordMin;
        ReportOverflow(status);
    }
    if (quotient < 0)
        SetFlags(status, kFlagSign);
    LoadMathRegister(status, LowWord(remainder), LowWord(limited));
    return limited;
}

// A quotient at the limit is stored as it is, never rounded.
static inline bool QuotientAtLimit(int32_t quotient)
{
    return quotient >= kWordMax || quotient <= kWordMin;
}

// The half test of rounding a truncated integer quotient to nearest: true
// when the remainder lies past half the divisor, or exactly at the half and
// the instruction's half rule rounds that half (`halfRounds`).  A zero
// remainder never rounds.
//
// The rule reads w = |divisor / remainder| truncated: 0 or 1 past the half,
// 2 or more at or below it, at it when the divisor is twice the remainder.  Twice the
// remainder against the divisor, as magnitudes, says the same without a
// division.
[[gnu::always_inline]] static inline bool RemainderRoundsAway(int32_t remainder, int32_t divisor,
                                                              bool halfRounds)
{
    if (remainder == 0)
        return false;
    const uint32_t twiceRemainder = 2u * Magnitude(remainder);
    const uint32_t divisorMagnitude = Magnitude(divisor);
    return twiceRemainder > divisorMagnitude || (twiceRemainder == divisorMagnitude && halfRounds);
}

#endif
