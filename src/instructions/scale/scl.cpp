// SCL: Dest = Source * Rate / 10000 + Offset.
//
// Stores: Dest, the nearest single when Dest is a single, else RoundToWord of
// the result (halves away from zero, wrapped to 16 bits).
// Flags: none; the math status block is never touched, so SCL runs without it.
//
// Integer Source, Rate and Offset take an integer path to the same word or
// single, so no floating-point call is made on the soft-float targets (into
// a single, wherever its rounding is certain; the rest takes the double steps).
// In the double steps, finite Source and Rate give s * r / 10000 in integers
// (scaled_product.h); the sum and the store are own exact operations too.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"
#include "../exact_operand.h"
#include "approximate_single.h"
#include "widened_operand.h"
#include "scaled_product.h"
#include "round_to_word.h"
#include "single_of_fraction.h"
#include "widened_sum.h"

namespace {

// The word the double steps give for integer operands, in integers.
//
// The exact value is n / 10000 with n = s * r + 10000 * o, |n| < 1.41e9 < 2^31.
// Its double steps err by at most 2^-53 (|s * r| / 10000 + 2 |value| + 1)
// < 2^-33 in all (the quotient, the sum, the added half: three roundings).
// A value that is not a half lies at least 1/10000 from every half, so v +- 0.5
// truncates as the exact value would; v takes the exact value's sign, since a
// nonzero value is at least 1/10000 from 0 (0 itself stores 0 either way).
// An exact half has n = 5000 (mod 10000), so that s * r = 5000 (mod 10000):
// then s * r / 10000 is a multiple of 1/2 below 2^17, so all three steps are
// exact and the half goes away from zero.  Hence the word is n / 10000 rounded half away from zero,
// never beyond 32 bits, wrapped to 16.  The division by the constant compiles
// to a multiply by its reciprocal.
uint16_t ScaledWordOfIntegers(int32_t source, int32_t rate, int32_t offset)
{
    const int32_t tenThousandths = source * rate + 10000 * offset;
    const uint32_t magnitude = Magnitude(tenThousandths);
    const uint32_t rounded = (magnitude + 5000u) / 10000u;
    return static_cast<uint16_t>((tenThousandths < 0 ? 0u - rounded : rounded) & kWordBits);
}

// The single the double steps give for integer operands, in integers; false
// where it is left to the double steps.
//
// From the same n: the errors above add up to less than 2^-53 (|s * r| + |n|
// + 1) / 10000, the bound SingleBitsOfFraction needs.  Where 625 divides n,
// the value is a multiple of 1/16 and s * r / 10000 one as well, so the steps
// are exact and the value's own rounding (ties to even) is the answer.  A zero
// value is +0.0 in double too (q = -o, and q + o is +0.0, -0.0 + 0.0 as well).
bool ScaledSingleOfIntegers(int32_t source, int32_t rate, int32_t offset, uint32_t *bits)
{
    const int32_t product = source * rate;
    const int32_t tenThousandths = product + 10000 * offset;
    if (tenThousandths == 0) {
        *bits = 0;
        return true;
    }
    const uint32_t magnitude = Magnitude(tenThousandths);
    const uint64_t errorBound =
        magnitude % 625u == 0 ? 0 : static_cast<uint64_t>(Magnitude(product)) + magnitude + 1;
    if (!SingleBitsOfFraction(magnitude, 10000u, errorBound, bits))
        return false;
    if (tenThousandths < 0)
        *bits |= kSingleSignBit;
    return true;
}

// The store of the double steps' result.
[[gnu::always_inline]] inline int32_t StoreResult(const Operand *dest, double result)
{
    if (OperandIsFloat(dest))
        StoreSingle(dest, result);
    else
        StoreWord(dest, RoundedWord(result));
    return kHandlerDone;
}

// The double steps and the store.  Out of line, so that the integer paths
// keep their few values in registers.
// Returns the handler's result, so that the handler ends in a jump to it.
[[gnu::noinline]] int32_t StoreByDoubleSteps(const Operand *operands)
{
    // Three separately rounded double operations in this order; a divide,
    // not a multiply by one ten-thousandth, decides where halves fall.  For
    // finite Source and Rate the first two are done in integers.
    // The sum from the significands where its operands fit (widened_sum.h).
    // Where Offset's last bits lie close to the product's, its sum with the
    // unpacked product (ScaledProductParts) is the sum with the double
    // ScaledProduct packs: the same value, so the same exact sum.  Where
    // they lie farther apart (ExactSumOfParts declines only for that, with
    // Offset not a zero), the sticky alignment ApartSumWithWidened would
    // make of that double, from the same parts (they never carry).
    const Operand *dest = &operands[SclOperands::kDest];
    ExactOperand source, rate, offset; // normalised, normalised, raw
    ExactSum sum;
    bool summed;
    double scaled;
    if (ReadNormalisedOperand(&operands[SclOperands::kSource], &source) &&
        ReadNormalisedOperand(&operands[SclOperands::kRate], &rate)) {
        const ExactSum product = ScaledProductParts(source, rate);
        summed = product.exact != 0 && ReadRawOperand(&operands[SclOperands::kOffset], &offset) &&
                 (ExactSumOfParts(product.exact, product.exponent, product.negative, offset, &sum) ||
                  ApartSumOfParts(product.exact, product.exponent, product.negative, offset, &sum));
        scaled = summed ? 0.0 : DoubleOfScaledParts(product);
    } else {
        // An infinity or a NaN in Source or Rate: the product is an
        // infinity or a quiet NaN, which the division by 10000 returns
        // unchanged, and so does the sum with a finite Offset.
        scaled =
            DoubleProduct(OperandNumber(&operands[SclOperands::kSource]), OperandNumber(&operands[SclOperands::kRate]));
        if (ReadRawOperand(&operands[SclOperands::kOffset], &offset))
            return StoreResult(dest, scaled);
        summed = false;
    }
    if (summed) {
        if (OperandIsFloat(dest)) {
            StoreSingleBits(dest, SingleOfSum(sum));
            return kHandlerDone;
        }
        return StoreResult(dest, DoubleOfSum(sum));
    }
    return StoreResult(dest, DoubleSum(scaled, WidenedOperand(&operands[SclOperands::kOffset])));
}

// Into a single: the single an approximation of the exact value decides
// (approximate_single.h), else the double steps.  Apart from them, so that
// they keep their registers for the cases it leaves, and the word paths do
// not pass through it.
[[gnu::noinline]] int32_t StoreScaledSingle(const Operand *operands)
{
    ExactOperand source, rate, offset;
    uint32_t bits;
    if (ReadNormalOperand(&operands[SclOperands::kSource], &source, true) &&
        ReadNormalOperand(&operands[SclOperands::kRate], &rate, true) &&
        ReadNormalOperand(&operands[SclOperands::kOffset], &offset, false) &&
        ApproximatedScaledSingle(source, rate, offset, &bits)) {
        StoreSingleBits(&operands[SclOperands::kDest], bits);
        return kHandlerDone;
    }
    return StoreByDoubleSteps(operands);
}

} // namespace

int32_t ZEK_HANDLER_CALL HandleSCL(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, SclOperands::kCount))
        return kHandlerDone;

    const Operand *dest = &operands[SclOperands::kDest];
    if (!IsFloatWordSet(operands[SclOperands::kSource].isFloat | operands[SclOperands::kRate].isFloat | operands[SclOperands::kOffset].isFloat)) {
        const int32_t source = OperandWord(&operands[SclOperands::kSource]);
        const int32_t rate = OperandWord(&operands[SclOperands::kRate]);
        const int32_t offset = OperandWord(&operands[SclOperands::kOffset]);
        if (!OperandIsFloat(dest)) {
            StoreWord(dest, ScaledWordOfIntegers(source, rate, offset));
            return kHandlerDone;
        }
        uint32_t bits;
        if (ScaledSingleOfIntegers(source, rate, offset, &bits)) {
            StoreSingleBits(dest, bits);
            return kHandlerDone;
        }
    }

    if (OperandIsFloat(dest))
        return StoreScaledSingle(operands);
    return StoreByDoubleSteps(operands);
}
