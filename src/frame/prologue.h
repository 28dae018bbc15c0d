// How every handler begins: a false input condition or an operand count other
// than the table's does nothing; the instructions that use the math status
// block then pass its gate and clear the four arithmetic flags.
#ifndef ZEK_FRAME_PROLOGUE_H
#define ZEK_FRAME_PROLOGUE_H

#include <stdint.h>

#include "../table/operand.h"
#include "math_status.h"

static inline bool InstructionMayRun(int32_t enable, int32_t operandCount, int32_t tableCount)
{
    return !(enable == 0 || operandCount != tableCount);
}

// The words of a held block, with the four arithmetic flags cleared.
static inline MathStatusWords ClearArithmeticFlags(uint16_t *block)
{
    const MathStatusWords status = MathStatusWordsOf(block);
    *status.flags = static_cast<uint16_t>(*status.flags & ~kArithmeticFlags);
    return status;
}

// A handler that begins with the block in hand (heldStatusBlock) hands a
// call that finds none to this: the gate fetches the block if the module
// may, and the handler is called again (it then finds the block held), or
// the call does nothing.  Out of line, so that the handler's own path needs
// no stack frame.
using GatedHandler = int32_t(ZEK_HANDLER_CALL *)(int32_t enable, int32_t operandCount, Operand *operands);
int32_t FetchStatusBlockAndRun(GatedHandler handler, int32_t enable, int32_t operandCount, Operand *operands);

// True when the instruction computes; the flags word then has bits 0-3 clear.
static inline bool BeginGatedInstruction(int32_t enable, int32_t operandCount,
                                         int32_t tableCount, MathStatusWords *status)
{
    if (!InstructionMayRun(enable, operandCount, tableCount))
        return false;
    if (!PassMathStatusGate(status))
        return false;
    *status = ClearArithmeticFlags(status->block);
    return true;
}

#endif
