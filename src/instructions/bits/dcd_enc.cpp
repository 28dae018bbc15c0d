// DCD: Dest = the word with bit (Source AND 0x000F) set.
//   Stores: Dest.  Flags: none; the math status block is never touched.
//
// ENC: Dest = the index of the lowest set bit of Source (0 for Source 0).
//   Stores: Dest.  Flags: carry, overflow, zero and sign cleared; overflow set
//   when more than one bit of Source is set, zero set when Source is 0.  Bits
//   4-15 of the flags word are left alone.  Runs only through the gate.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"

int32_t ZEK_HANDLER_CALL HandleDCD(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, DecodeOperands::kCount))
        return kHandlerDone;

    const unsigned bit = OperandBits16(&operands[DecodeOperands::kSource]) & 0x000Fu;
    StoreWord(&operands[DecodeOperands::kDest], static_cast<uint16_t>(1u << bit));
    return kHandlerDone;
}

[[gnu::always_inline]] static inline int32_t StoreLowestBit(const MathStatusWords *status, Operand *operands)
{
    const uint16_t source = OperandBits16(&operands[DecodeOperands::kSource]);
    const Operand *dest = &operands[DecodeOperands::kDest];
    if (source == 0) {
        StoreWord(dest, 0);
        SetFlags(status, kFlagZero);
        return kHandlerDone;
    }

    // Dest receives the index of the lowest set bit; any further set bit
    // reports the ambiguity.
    StoreWord(dest, static_cast<uint16_t>(__builtin_ctz(source)));
    if ((source & (source - 1u)) != 0)
        SetFlags(status, kFlagOverflow);
    return kHandlerDone;
}

int32_t ZEK_HANDLER_CALL HandleENC(int32_t enable, int32_t operandCount, Operand *operands)
{
    return RunGated<HandleENC, DecodeOperands::kCount, StoreLowestBit>(enable, operandCount, operands);
}
