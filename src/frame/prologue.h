// How every handler begins: a false input condition or an operand count other
// than the table's does nothing; the instructions that use the math status
// block then pass its gate (RunGated) and clear the four arithmetic flags.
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

// The gate, in one style for every handler that uses the math status block:
//
//   int32_t ZEK_HANDLER_CALL HandleX(int32_t enable, int32_t operandCount, Operand *operands)
//   {
//       return RunGated<HandleX, XOperands::kCount, ComputeX>(enable, operandCount, operands);
//   }
//
// After InstructionMayRun the held block is read inline: one load and a test.
// A call that finds none is handed to FetchStatusBlockAndRun, which fetches
// the block if the module may and calls the handler again (it then finds the
// block held), or does nothing.  Out of line and reached by a tail call, so
// that the handler's own path needs no stack frame.  The body, always inlined,
// runs with the block's words and its four arithmetic flags cleared.
using GatedHandler = int32_t(ZEK_HANDLER_CALL *)(int32_t enable, int32_t operandCount, Operand *operands);
int32_t FetchStatusBlockAndRun(GatedHandler handler, int32_t enable, int32_t operandCount, Operand *operands);

using GatedBody = int32_t (*)(const MathStatusWords *status, Operand *operands);

template <GatedHandler handler, int32_t tableCount, GatedBody body>
[[gnu::always_inline]] static inline int32_t RunGated(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, tableCount))
        return kHandlerDone;
    uint16_t *const block = heldStatusBlock;
    if (block == nullptr) // enable and the count as tested: no register kept for them
        return FetchStatusBlockAndRun(handler, 1, tableCount, operands);
    const MathStatusWords status = ClearArithmeticFlags(block);
    return body(&status, operands);
}

#endif
