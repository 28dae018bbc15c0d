// ABS: Dest = |Source|.
//
// Source: a 16-bit integer or a single, widened to double; the magnitude is
//   the double with its sign bit cleared (-0.0 gives +0.0).  An integer
//   source takes its magnitude in 32-bit integers instead, to the same result.
// Single Dest: the magnitude as a single (exact for every source).
// Integer Dest: the magnitude truncated toward zero to 32 bits, its low 16
//   bits stored with no range check (NaN gives 0, 2^31 and beyond -1).  The
//   integer -32768 has no magnitude in 16 bits and is stored unchanged.
// Flags word: bits 0-3 cleared; V set for the integer source -32768, into
//   either Dest.  No Z, no S, no carry.  Nothing else in the math status.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../exact_operand.h"
#include "../number_forms.h"
#include "arith_status.h"

[[gnu::always_inline]] static inline int32_t StoreMagnitude(const MathStatusWords *status, Operand *operands)
{
    const Operand *source = &operands[AbsOperands::kSource];
    const Operand *dest = &operands[AbsOperands::kDest];

    // Integer source: its magnitude (at most 32768) is exact as an integer and
    // as a single, so no floating-point call is made.  Laid out first: the
    // common source.
    if (__builtin_expect(!OperandIsFloat(source), 1)) {
        const int32_t word = OperandWord(source);
        if (word == kWordMin)
            SetFlags(status, kFlagOverflow);
        const int32_t magnitude = word < 0 ? -word : word;
        if (OperandIsFloat(dest))
            StoreSingleBits(dest, SingleBitsFromInteger(magnitude));
        else
            StoreWord(dest, LowWord(magnitude)); // 32768 stores as 0x8000, the source itself
        return kHandlerDone;
    }

    // A single source, read from its bits: widening is exact, so the
    // magnitude rounds back to the single with its sign bit cleared (a NaN
    // to the one quiet NaN), and truncates as its exact value does (an
    // infinity to the upper limit, a NaN to 0).
    const uint32_t bits = source->value & ~kSingleSignBit;
    const bool nan = bits > kSingleInfinityBits;
    if (OperandIsFloat(dest)) {
        StoreSingleBits(dest, nan ? kSingleDefaultNaN : bits);
        return kHandlerDone;
    }
    int32_t whole = 0;
    if (bits == kSingleInfinityBits) {
        whole = INT32_MAX;
    } else if (!nan) {
        const ExactOperand exact = NormalisedOperandOf(source);
        whole = TruncatedScaled(false, exact.significand, exact.exponent);
    }
    StoreWord(dest, LowWord(whole));
    return kHandlerDone;
}

int32_t ZEK_HANDLER_CALL HandleABS(int32_t enable, int32_t operandCount, Operand *operands)
{
    return RunGated<HandleABS, AbsOperands::kCount, StoreMagnitude>(enable, operandCount, operands);
}
