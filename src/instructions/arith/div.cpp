// DIV: Dest = Src A / Src B.
//
// Sources: 16-bit integers or singles, in any mix, widened to double.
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

int32_t ZEK_HANDLER_CALL HandleDIV(int32_t enable, int32_t operandCount, Operand *operands)
{
    MathStatusWords status;
    if (!BeginGatedInstruction(enable, operandCount, 3, &status))
        return 1;

    const Operand *srcA = &operands[0];
    const Operand *srcB = &operands[1];
    const Operand *dest = &operands[2];

    const double dividend = OperandNumber(srcA);
    const double divisor = OperandNumber(srcB);

    // A NaN divisor compares unequal to zero and goes on to a NaN quotient.
    if (divisor == 0.0) {
        if (OperandIsFloat(dest)) {
            StoreSingle(dest, __builtin_inf());
        } else {
            StoreWord(dest, 0x7FFFu);
            LoadMathRegister(&status, 0x0000u, 0x7FFFu);
        }
        ReportOverflow(&status);
        return 1;
    }

    if (OperandIsFloat(dest)) {
        const double quotient = dividend / divisor;
        if (BeyondSingleRange(quotient))
            ReportOverflow(&status);
        if (quotient == 0.0)
            SetFlags(&status, kFlagZero);
        else if (quotient < 0.0)
            SetFlags(&status, kFlagSign);
        StoreSingle(dest, quotient);
        return 1;
    }

    const int32_t truncated = TruncateToInt32(dividend / divisor);
    // In double even for integer sources: with single sources only the
    // integer part of the remainder takes part in the rounding test.
    const int32_t remainder =
        TruncateToInt32(dividend - static_cast<double>(truncated) * divisor);

    int32_t result = truncated;
    bool overflowed = false;
    if (truncated > 32767) {
        result = 32767;
        overflowed = true;
    } else if (truncated < -32768) {
        result = -32768;
        overflowed = true;
    }
    if (overflowed)
        ReportOverflow(&status);
    if (truncated < 0)
        SetFlags(&status, kFlagSign);

    LoadMathRegister(&status, LowWord(remainder), LowWord(result));

    const bool atLimit = truncated >= 32767 || truncated <= -32768;
    if (overflowed && WrapSelected(&status)) {
        result = truncated;
    } else if (remainder != 0 && !atLimit) {
        // |divisor / remainder| is 1 past the half, 2 at or below it; only an
        // exact positive half (2 x remainder equal to the divisor, signs
        // included) rounds, so halves go toward +infinity.
        const int32_t ratio = TruncateToInt32(divisor / static_cast<double>(remainder));
        const bool ratioOne = ratio >= -1 && ratio <= 1;
        const bool ratioTwo = ratio == 2 || ratio == -2;
        if (ratioOne || (ratioTwo && 2.0 * static_cast<double>(remainder) == divisor)) {
            const bool negative =
                truncated < 0 || (truncated == 0 && (dividend < 0.0) != (divisor < 0.0));
            result = negative ? result - 1 : result + 1;
            if (result < 0)
                SetFlags(&status, kFlagSign);
        }
    }

    const uint16_t stored = LowWord(result);
    if (stored == 0)
        SetFlags(&status, kFlagZero);
    StoreWord(dest, stored);
    return 1;
}
