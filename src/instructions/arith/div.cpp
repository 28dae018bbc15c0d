// DIV: Dest = Src A / Src B.
//
// Sources: 16-bit integers or singles, in any mix, widened to double.  Two
//   integer sources divide in 32-bit integers instead, to the same results.
// Division by zero (either zero): Dest 32767, or +infinity for a single
//   Dest; V and the fault bit; for an integer Dest the math register becomes
//   32767 : 0.
// Single Dest: the double quotient rounded to the nearest single; beyond the
//   single-range limit it becomes an infinity and sets V and the fault bit.
//   Z and S describe the double quotient (a NaN sets neither).  The math
//   register is not touched.
// Integer Dest: the quotient truncated to 32 bits, limited to -32768..32767
//   (V and the fault bit when limited), then rounded to nearest by a remainder
//   test, an exact half toward +infinity; a quotient at the limit is never
//   rounded.  With overflow-select set an overflowing quotient stores its low
//   16 bits instead, unrounded.  The math register receives the limited
//   quotient (word 7) and the remainder (word 6) before wrap and rounding.
//   S follows the quotient, Z the stored word.
// Flags word: bits 0-3 cleared, then V, Z, S as above; carry never set.
// Fault word: bit 14 only.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"
#include "arith_status.h"
#include "quotient.h"

// Division by zero, whatever the dividend.
static void StoreDivisionByZero(const MathStatusWords *status, const Operand *dest)
{
    if (OperandIsFloat(dest))
        StoreSingleBits(dest, kSingleInfinityBits);
    else
        StoreWordOfDivisionByZero(status, dest);
    ReportOverflow(status);
}

// Integer Dest, from the truncated quotient and its remainder: the range
// limit, the math register, then the wrap or the rounding, the flags and the
// store.  `roundStep` is what rounding to nearest adds to the quotient: +1,
// -1, or 0 when the remainder is below the half.
static void StoreWordQuotient(const MathStatusWords *status, const Operand *dest,
                              int32_t truncated, int32_t remainder, int32_t roundStep)
{
    int32_t result = LimitQuotient(status, truncated, remainder);
    const bool overflowed = result != truncated;

    if (overflowed && WrapSelected(status)) {
        result = truncated;
    } else if (roundStep != 0 && !QuotientAtLimit(truncated)) {
        result += roundStep;
        if (result < 0)
            SetFlags(status, kFlagSign);
    }

    const uint16_t stored = LowWord(result);
    if (stored == 0)
        SetFlags(status, kFlagZero);
    StoreWord(dest, stored);
}

int32_t ZEK_HANDLER_CALL HandleDIV(int32_t enable, int32_t operandCount, Operand *operands)
{
    MathStatusWords status;
    if (!BeginGatedInstruction(enable, operandCount, DivOperands::kCount, &status))
        return kHandlerDone;

    const Operand *srcA = &operands[DivOperands::kSourceA];
    const Operand *srcB = &operands[DivOperands::kSourceB];
    const Operand *dest = &operands[DivOperands::kDest];

    // Integer sources: for 16-bit operands the 32-bit integer quotient,
    // remainder and half test equal those of the double computation, so no
    // floating-point call is made.
    if (!OperandIsFloat(srcA) && !OperandIsFloat(srcB)) {
        const int32_t dividend = OperandWord(srcA);
        const int32_t divisor = OperandWord(srcB);
        if (divisor == 0) {
            StoreDivisionByZero(&status, dest);
            return kHandlerDone;
        }
        const bool negative = (dividend < 0) != (divisor < 0);
        if (OperandIsFloat(dest)) {
            if (dividend == 0)
                SetFlags(&status, kFlagZero);
            else if (negative)
                SetFlags(&status, kFlagSign);
            StoreSingleBits(dest, SingleBitsOfQuotient(dividend, divisor));
            return kHandlerDone;
        }
        const int32_t truncated = dividend / divisor;
        const int32_t remainder = dividend % divisor;
        // An exact half rounds toward +infinity: only that of a positive quotient.
        const bool roundsAway = RemainderRoundsAway(remainder, divisor, !negative);
        StoreWordQuotient(&status, dest, truncated, remainder,
                          roundsAway ? (negative ? -1 : 1) : 0);
        return kHandlerDone;
    }

    const double dividend = OperandNumber(srcA);
    const double divisor = OperandNumber(srcB);

    // A NaN divisor compares unequal to zero and goes on to a NaN quotient.
    if (DoubleIsZero(divisor)) {
        StoreDivisionByZero(&status, dest);
        return kHandlerDone;
    }

    if (OperandIsFloat(dest)) {
        const double quotient = dividend / divisor;
        if (BeyondSingleRange(quotient))
            ReportOverflow(&status);
        if (DoubleIsZero(quotient))
            SetFlags(&status, kFlagZero);
        else if (DoubleIsNegative(quotient))
            SetFlags(&status, kFlagSign);
        StoreSingle(dest, quotient);
        return kHandlerDone;
    }

    const int32_t truncated = TruncateToInt32(dividend / divisor);
    // In double even for integer-valued singles: only the integer part of the
    // remainder takes part in the rounding test.
    const int32_t remainder =
        TruncateToInt32(dividend - static_cast<double>(truncated) * divisor);

    // The half test costs a double division: only where rounding can apply.
    int32_t roundStep = 0;
    if (remainder != 0 && !QuotientAtLimit(truncated)) {
        // RemainderRoundsAway's rule, read through w itself, since the
        // divisor need not be an integer: |divisor / remainder| is 1 past the
        // half, 2 at or below it; only an exact positive half (2 x remainder
        // equal to the divisor, signs included) rounds, so halves go toward
        // +infinity.
        const int32_t ratio = TruncateToInt32(divisor / static_cast<double>(remainder));
        const bool ratioOne = ratio >= -1 && ratio <= 1;
        const bool ratioTwo = ratio == 2 || ratio == -2;
        if (ratioOne || (ratioTwo && 2.0 * static_cast<double>(remainder) == divisor)) {
            const bool negative =
                truncated < 0 ||
                (truncated == 0 && DoubleIsNegative(dividend) != DoubleIsNegative(divisor));
            roundStep = negative ? -1 : 1;
        }
    }
    StoreWordQuotient(&status, dest, truncated, remainder, roundStep);
    return kHandlerDone;
}
