// SWP: exchanges the two bytes of each of the first Length words of a file,
// in place, in ascending order.
//
// Stores: file elements 0 to Length - 1; nothing at all when Length is not
// within 1..128.  Flags: none; the math status block is never touched.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"

int32_t ZEK_HANDLER_CALL HandleSWP(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, SwapOperands::kCount))
        return kHandlerDone;

    // A length beyond the file's declared size is refused whole, not cut
    // down to it.
    const int16_t length = OperandWord(&operands[SwapOperands::kLength]);
    if (length > kSwapMaxLength || length <= 0)
        return kHandlerDone;

    uint16_t *file = static_cast<uint16_t *>(operands[SwapOperands::kFile].address);
    for (int index = 0; index < length; ++index) {
        const uint16_t word = file[index];
        file[index] = static_cast<uint16_t>((word << 8) | (word >> 8));
    }
    return kHandlerDone;
}
