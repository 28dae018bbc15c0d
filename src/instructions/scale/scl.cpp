// SCL: Dest = Source * Rate / 10000 + Offset.
//
// Stores: Dest, the nearest single when Dest is a single, else RoundToWord of
// the result (halves away from zero, wrapped to 16 bits).
// Flags: none; the math status block is never touched, so SCL runs without it.
//
// Integer Source, Rate and Offset into an integer Dest take an integer path
// to the same word, so no floating-point call is made on the soft-float
// targets.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"
#include "round_to_word.h"

namespace {

enum : int32_t { kSclOperands = 4 };

// The word the double steps give for integer operands, in integers.
//
// The exact value is n / 10000 with n = s * r + 10000 * o, |n| < 1.41e9 < 2^31.
// Its double steps err by at most 2^-53 (|s * r| / 10000 + 2 |value| + 1)
// < 2^-33 in all (the quotient, the sum, the added half: three roundings).
// A value that is not a half lies at least 1/10000 from every half, so v +- 0.5
// truncates as the exact value would; v takes the exact value's sign, since a
// nonzero value is at least 1/10000 from 0 (0 itself stores 0 either way).
// An exact half has n = s * r + 5000 (mod 10000): then s * r / 10000 is a
// multiple of 1/2 below 2^17, so all three steps are exact and the half goes
// away from zero.  Hence the word is n / 10000 rounded half away from zero,
// never beyond 32 bits, wrapped to 16.  The division by the constant compiles
// to a multiply by its reciprocal.
uint16_t ScaledWordOfIntegers(int32_t source, int32_t rate, int32_t offset)
{
    const int32_t tenThousandths = source * rate + 10000 * offset;
    const uint32_t magnitude = tenThousandths < 0 ? 0u - static_cast<uint32_t>(tenThousandths)
                                                  : static_cast<uint32_t>(tenThousandths);
    const uint32_t rounded = (magnitude + 5000u) / 10000u;
    return static_cast<uint16_t>((tenThousandths < 0 ? 0u - rounded : rounded) & 0xFFFFu);
}

} // namespace

int32_t ZEK_HANDLER_CALL HandleSCL(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, kSclOperands))
        return 1;

    const Operand *dest = &operands[3];
    if (!OperandIsFloat(&operands[0]) && !OperandIsFloat(&operands[1]) &&
        !OperandIsFloat(&operands[2]) && !OperandIsFloat(dest)) {
        StoreWord(dest, ScaledWordOfIntegers(OperandWord(&operands[0]), OperandWord(&operands[1]),
                                             OperandWord(&operands[2])));
        return 1;
    }

    const double source = OperandNumber(&operands[0]);
    const double rate = OperandNumber(&operands[1]);
    const double offset = OperandNumber(&operands[2]);

    // Three separately rounded double operations in this order; a divide,
    // not a multiply by one ten-thousandth, decides where halves fall.
    const double product = source * rate;
    const double scaled = product / 10000.0;
    const double result = scaled + offset;

    if (OperandIsFloat(dest))
        StoreSingle(dest, result);
    else
        StoreWord(dest, RoundToWord(result));
    return 1;
}
