// DDV: Dest = math register / Source.
//
// Dividend: the math register as a signed 32-bit integer; divisor: the low
//   16 bits of Source, signed (isFloat is not consulted on either operand).
//   Integer arithmetic throughout.
// Division by zero: Dest 32767, math register 32767 : 0, V and the fault bit.
// Otherwise: the quotient truncated toward zero, limited to -32768..32767
//   (V and the fault bit when limited, never wrapped), then rounded to nearest
//   by a remainder test, an exact half away from zero; a quotient at the limit
//   is never rounded.  -2147483648 / -1 overflows and continues as 2147483647
//   with remainder 0.
// Math register: overwritten on every execution that passes the gate, with
//   the limited quotient before rounding (word 7) and the remainder (word 6).
// Flags word: bits 0-3 cleared, then V; S for a negative quotient or a
//   negative rounded result; Z for a zero result; carry never set.
// Fault word: bit 14 only.  Dest: always one 16-bit word.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"
#include "arith_status.h"
#include "quotient.h"

[[gnu::always_inline]] static inline int32_t DivideMathRegister(const MathStatusWords *status, Operand *operands)
{
    const Operand *source = &operands[DdvOperands::kSource];
    const Operand *dest = &operands[DdvOperands::kDest];

    const int32_t divisor = OperandWord(source);
    if (divisor == 0) {
        StoreWordOfDivisionByZero(status, dest);
        ReportOverflow(status);
        return kHandlerDone;
    }

    const int32_t dividend = MathRegisterValue(status);
    int32_t quotient;
    int32_t remainder;
    if (dividend == INT32_MIN && divisor == -1) {
        // The one quotient beyond 32 bits.
        ReportOverflow(status);
        quotient = INT32_MAX;
        remainder = 0;
    } else {
        quotient = dividend / divisor;
        remainder = dividend - quotient * divisor;
    }

    int32_t result = LimitQuotient(status, quotient, remainder);

    // Signs do not count in the half test, so halves go away from zero.
    if (!QuotientAtLimit(quotient) && RemainderRoundsAway(remainder, divisor, true)) {
        const bool negative = quotient < 0 || (quotient == 0 && (dividend < 0) != (divisor < 0));
        result = negative ? result - 1 : result + 1;
        if (result < 0)
            SetFlags(status, kFlagSign);
    }

    if (result == 0)
        SetFlags(status, kFlagZero);
    StoreWord(dest, LowWord(result));
    return kHandlerDone;
}

int32_t ZEK_HANDLER_CALL HandleDDV(int32_t enable, int32_t operandCount, Operand *operands)
{
    return RunGated<HandleDDV, DdvOperands::kCount, DivideMathRegister>(enable, operandCount, operands);
}
