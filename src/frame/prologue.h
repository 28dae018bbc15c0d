// How every handler begins: a false input condition or an operand count other
// than the table's does nothing; the instructions that use the math status
// block then pass its gate and clear the four arithmetic flags.
#ifndef ZEK_FRAME_PROLOGUE_H
#define ZEK_FRAME_PROLOGUE_H

#include <stdint.h>

#include "math_status.h"

static inline bool InstructionMayRun(int32_t enable, int32_t operandCount, int32_t tableCount)
{
    return !(enable == 0 || operandCount != tableCount);
}

// True when the instruction computes; the flags word then has bits 0-3 clear.
static inline bool BeginGatedInstruction(int32_t enable, int32_t operandCount,
                                         int32_t tableCount, MathStatusWords *status)
{
    if (!InstructionMayRun(enable, operandCount, tableCount))
        return false;
    if (!PassMathStatusGate(status))
        return false;
    *status->flags = static_cast<uint16_t>(*status->flags & ~kArithmeticFlags);
    return true;
}

#endif
