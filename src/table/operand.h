// The run-time operand record and the handler signature.
#ifndef ZEK_TABLE_OPERAND_H
#define ZEK_TABLE_OPERAND_H

#include <stdint.h>

#include "../frame/binding.h"

// One operand of a handler call; the records of a call lie back to back in the
// order of the table row.  12 bytes on the 32-bit targets; on a 64-bit
// development build `address` is 8 bytes wide and the record 24.
struct Operand {
    uint32_t value;   // a 16-bit integer in the low half, or the bits of a single
    void *address;    // the operand's storage in controller data
    uint32_t isFloat; // nonzero when the operand is a single
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(Operand) == 12, "operand record is 12 bytes");
#endif

typedef int32_t(ZEK_HANDLER_CALL *InstructionHandler)(int32_t enable, int32_t operandCount,
                                                      Operand *operands);

static inline bool OperandIsFloat(const Operand *operand)
{
    return IsFloatWordSet(operand->isFloat);
}

#endif
