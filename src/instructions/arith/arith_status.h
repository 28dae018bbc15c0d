// Math status updates shared by the arithmetic instructions.  Every change is
// read-modify-write: only the named bits move.
#ifndef ZEK_INSTRUCTIONS_ARITH_ARITH_STATUS_H
#define ZEK_INSTRUCTIONS_ARITH_ARITH_STATUS_H

#include <stdint.h>

#include "../../frame/math_status.h"
#include "../number_forms.h"

// Every overflow or division by zero of MUL, DIV and DDV: the overflow flag,
// then the fault bit.  The fault bit is never cleared here; the user program
// owns that.
static inline void ReportOverflow(const MathStatusWords *status)
{
    SetFlags(status, kFlagOverflow);
    *status->fault = static_cast<uint16_t>(*status->fault | kFaultOverflowBit);
}

// Overflow-select bit 14: wrap to the low 16 bits instead of clamping.
static inline bool WrapSelected(const MathStatusWords *status)
{
    return (*status->overflowSelect & kSelectWrapBit) != 0;
}

// The math register: a signed 32-bit value, low half in word 6.
static inline int32_t MathRegisterValue(const MathStatusWords *status)
{
    const uint32_t high = status->mathRegister[1];
    return static_cast<int32_t>(high << 16 | status->mathRegister[0]);
}

static inline void LoadMathRegister(const MathStatusWords *status, uint16_t low, uint16_t high)
{
    status->mathRegister[0] = low;
    status->mathRegister[1] = high;
}

#endif
