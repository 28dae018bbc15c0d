// MUL: Dest = Src A x Src B.
//
// Sources: 16-bit integers or singles, in any mix, widened to double; the
//   product is formed in double (exact for every pair of sources).  Two
//   integer sources multiply in 32-bit integers instead, to the same result.
// Single Dest: the product rounded to the nearest single; beyond the
//   single-range limit it becomes an infinity and sets V and the fault bit.
//   Z and S describe the double product (a NaN sets neither).
// Integer Dest: the product truncated to 32 bits.  Outside -32768..32767 it
//   sets V and the fault bit, loads the math register with the 32-bit product
//   and stores 32767 / -32768, or its low 16 bits when overflow-select is set.
//   Z and S describe the stored word.
// Flags word: bits 0-3 cleared, then V, Z, S as above; carry never set.
// Math register: written only on integer overflow.  Fault word: bit 14 only.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"
#include "arith_status.h"

int32_t ZEK_HANDLER_CALL HandleMUL(int32_t enable, int32_t operandCount, Operand *operands)
{
    MathStatusWords status;
    if (!BeginGatedInstruction(enable, operandCount, MulOperands::kCount, &status))
        return kHandlerDone;

    const Operand *srcA = &operands[MulOperands::kSourceA];
    const Operand *srcB = &operands[MulOperands::kSourceB];
    const Operand *dest = &operands[MulOperands::kDest];

    // Integer sources: the product of two 16-bit integers (at most 2^30) is
    // exact in 32 bits, as it is in double, so no floating-point call is made.
    const bool integerSources = !OperandIsFloat(srcA) && !OperandIsFloat(srcB);

    if (OperandIsFloat(dest)) {
        if (integerSources) {
            const int32_t wordA = OperandWord(srcA);
            const int32_t wordB = OperandWord(srcB);
            const int32_t product = wordA * wordB;
            if (product == 0)
                SetFlags(&status, kFlagZero);
            else if (product < 0)
                SetFlags(&status, kFlagSign);
            // Zero times a negative number is -0.0 in double.
            const uint32_t zeroSign = product == 0 && (wordA < 0) != (wordB < 0) ? kSingleSignBit : 0u;
            StoreSingleBits(dest, SingleBitsFromInteger(product) | zeroSign);
            return kHandlerDone;
        }
        const double product = OperandNumber(srcA) * OperandNumber(srcB);
        if (BeyondSingleRange(product))
            ReportOverflow(&status);
        // From the double: a product that underflows to a stored 0.0 is not zero.
        if (DoubleIsZero(product))
            SetFlags(&status, kFlagZero);
        else if (DoubleIsNegative(product))
            SetFlags(&status, kFlagSign);
        StoreSingle(dest, product);
        return kHandlerDone;
    }

    const int32_t whole = integerSources
        ? OperandWord(srcA) * OperandWord(srcB)
        : TruncateToInt32(OperandNumber(srcA) * OperandNumber(srcB));
    uint16_t stored = LowWord(whole);
    if (BeyondWordRange(whole)) {
        ReportOverflow(&status);
        LoadMathRegister(&status, LowWord(whole), HighWord(whole));
        if (!WrapSelected(&status))
            stored = whole > 0 ? LowWord(kWordMax) : LowWord(kWordMin);
    }
    StoreWord(dest, stored);

    // From the stored word, so a wrapped result takes the sign it shows.
    if (stored == 0)
        SetFlags(&status, kFlagZero);
    else if ((stored & kWordSignBit) != 0)
        SetFlags(&status, kFlagSign);
    return kHandlerDone;
}
