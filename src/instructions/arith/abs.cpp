// ABS: Dest = |Source|.
//
// Source: a 16-bit integer or a single, widened to double; the magnitude is
//   the double with its sign bit cleared (-0.0 gives +0.0).
// Single Dest: the magnitude as a single (exact for every source).
// Integer Dest: the magnitude truncated toward zero to 32 bits, its low 16
//   bits stored with no range check (NaN gives 0, 2^31 and beyond -1).  The
//   integer -32768 has no magnitude in 16 bits and is stored unchanged.
// Flags word: bits 0-3 cleared; V set for the integer source -32768, into
//   either Dest.  No Z, no S, no carry.  Nothing else in the math status.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"
#include "arith_status.h"

int32_t ZEK_HANDLER_CALL HandleABS(int32_t enable, int32_t operandCount, Operand *operands)
{
    MathStatusWords status;
    if (!BeginGatedInstruction(enable, operandCount, 2, &status))
        return 1;

    const Operand *source = &operands[0];
    const Operand *dest = &operands[1];

    const bool integerMinimum = !OperandIsFloat(source) && OperandWord(source) == -32768;
    if (integerMinimum)
        SetFlags(&status, kFlagOverflow);

    const double magnitude =
        DoubleFromBits(BitsFromDouble(OperandNumber(source)) & ~(1ull << 63));

    if (OperandIsFloat(dest)) {
        StoreSingle(dest, magnitude);
        return 1;
    }
    if (integerMinimum)
        StoreWord(dest, OperandBits16(source));
    else
        StoreWord(dest, LowWord(TruncateToInt32(magnitude)));
    return 1;
}
