// SCL: Dest = Source * Rate / 10000 + Offset.
//
// Stores: Dest, the nearest single when Dest is a single, else RoundToWord of
// the result (halves away from zero, wrapped to 16 bits).
// Flags: none; the math status block is never touched, so SCL runs without it.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"
#include "round_to_word.h"

namespace {

enum : int32_t { kSclOperands = 4 };

} // namespace

int32_t ZEK_HANDLER_CALL HandleSCL(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, kSclOperands))
        return 1;

    const double source = OperandNumber(&operands[0]);
    const double rate = OperandNumber(&operands[1]);
    const double offset = OperandNumber(&operands[2]);
    const Operand *dest = &operands[3];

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
