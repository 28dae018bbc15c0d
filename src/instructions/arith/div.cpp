// DIV: Dest = Src A / Src B.
//
// Sources: 16-bit integers or singles, in any mix, widened to double.  Two
//   integer sources divide in 32-bit integers instead, other finite sources
//   by integer long division of their significands, to the same results;
//   infinities, NaNs and the few quotients named below take the double steps.
// Division by zero (either zero): Dest 32767, or +infinity for a single
//   Dest; V and the fault bit; for an integer Dest the math register becomes
//   32767 : 0.
// Single Dest: the double quotient rounded to the nearest single; beyond the
//   single-range limit it becomes an infinity and sets V and the fault bit.
//   Z and S describe the double quotient (a NaN sets neither).  The math
//   register is not touched.
// Integer Dest: the quotient truncated to 32 bits, limited to -32768..32767
//   (V and the fault bit when limited), then rounded to nearest by a remainder
//   test, an exact half toward +infinity; a quotient at the limit is never
//   rounded.  With overflow-select set an overflowing quotient stores its low
//   16 bits instead, unrounded.  The math register receives the limited
//   quotient (word 7) and the remainder (word 6) before wrap and rounding.
//   S follows the quotient, Z the stored word.
// Flags word: bits 0-3 cleared, then V, Z, S as above; carry never set.
// Fault word: bit 14 only.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../double_quotient.h"
#include "../exact_operand.h"
#include "../number_forms.h"
#include "arith_status.h"
#include "quotient.h"

// Division by zero, whatever the dividend.
static void StoreDivisionByZero(const MathStatusWords *status, const Operand *dest)
{
    if (OperandIsFloat(dest))
        StoreSingleBits(dest, kSingleInfinityBits);
    else
        StoreWordOfDivisionByZero(status, dest);
    ReportOverflow(status);
}

// Integer Dest, from the truncated quotient and its remainder: the range
// limit, the math register, then the wrap or the rounding, the flags and the
// store.  `roundStep` is what rounding to nearest adds to the quotient: +1,
// -1, or 0 when the remainder is below the half.
static void StoreWordQuotient(const MathStatusWords *status, const Operand *dest,
                              int32_t truncated, int32_t remainder, int32_t roundStep)
{
    int32_t result = LimitQuotient(status, truncated, remainder);
    const bool overflowed = result != truncated;

    if (overflowed && WrapSelected(status)) {
        result = truncated;
    } else if (roundStep != 0 && !QuotientAtLimit(truncated)) {
        result += roundStep;
        if (result < 0)
            SetFlags(status, kFlagSign);
    }

    const uint16_t stored = LowWord(result);
    if (stored == 0)
        SetFlags(status, kFlagZero);
    StoreWord(dest, stored);
}

// The double steps, for what the integer forms below leave to them.
[[gnu::noinline]] static void DivideInDouble(uint16_t *block, const Operand *srcA, const Operand *srcB,
                                             const Operand *dest)
{
    const MathStatusWords statusWords = MathStatusWordsOf(block);
    const MathStatusWords *status = &statusWords;
    const double dividend = OperandNumber(srcA);
    const double divisor = OperandNumber(srcB);

    // A NaN divisor compares unequal to zero and goes on to a NaN quotient.
    if (DoubleIsZero(divisor)) {
        StoreDivisionByZero(status, dest);
        return;
    }

    if (OperandIsFloat(dest)) {
        const double quotient = QuotientOfDoubles(dividend, divisor);
        if (BeyondSingleRange(quotient))
            ReportOverflow(status);
        if (DoubleIsZero(quotient))
            SetFlags(status, kFlagZero);
        else if (DoubleIsNegative(quotient))
            SetFlags(status, kFlagSign);
        StoreSingle(dest, quotient);
        return;
    }

    const int32_t truncated = TruncateToInt32(QuotientOfDoubles(dividend, divisor));
    // In double even for integer-valued singles: only the integer part of the
    // remainder takes part in the rounding test.
    const int32_t remainder =
        TruncateToInt32(DoubleDifference(dividend, DoubleProduct(DoubleOfInteger(truncated), divisor)));

    // The half test costs a double division: only where rounding can apply.
    int32_t roundStep = 0;
    if (remainder != 0 && !QuotientAtLimit(truncated)) {
        // RemainderRoundsAway's rule, read through w itself, since the
        // divisor need not be an integer: |divisor / remainder| is 0 or 1
        // past the half, 2 or more at or below it; only an exact positive
        // half (2 x remainder equal to the divisor, signs included) rounds,
        // so halves go toward +infinity.
        const double remainderValue = DoubleOfInteger(remainder);
        const int32_t ratio = TruncateToInt32(QuotientOfDoubles(divisor, remainderValue));
        const bool ratioOne = ratio >= -1 && ratio <= 1;
        const bool ratioTwo = ratio == 2 || ratio == -2;
        // 2 x remainder == divisor: equal bits, as neither is a zero or a NaN.
        const bool twiceIsDivisor = BitsFromDouble(DoubleProduct(2.0, remainderValue)) == BitsFromDouble(divisor);
        if (ratioOne || (ratioTwo && twiceIsDivisor)) {
            const bool negative =
                truncated < 0 ||
                (truncated == 0 && DoubleIsNegative(dividend) != DoubleIsNegative(divisor));
            roundStep = negative ? -1 : 1;
        }
    }
    StoreWordQuotient(status, dest, truncated, remainder, roundStep);
}

// Single Dest, finite nonzero sources: a / b = (A / B) x 2^k for the
// significands A, B in [2^23, 2^24).  Long division gives the quotient's 24
// leading bits, a rounding bit and a sticky bit (a nonzero remainder): enough
// to round the exact quotient once to single.  The double steps round twice,
// to double first; that gives the same single because the exact quotient of
// two 24-bit significands is never within some 2^-50 (relative) of a point where
// the single rounding changes (a value halfway between singles, normal or
// subnormal, or the overflow threshold) unless it lies on it, while the
// double rounding moves it by 2^-53 at most and is exact on such points.
// The flags read the double quotient: never zero, negative when the signs
// differ; beyond the limit L always from exponent 129 on, never up to 127,
// at exponent 128 as said below.
static void DivideIntoSingle(const MathStatusWords *status, const ExactOperand &a, const ExactOperand &b,
                             const Operand *dest)
{
    uint32_t numerator = a.significand;
    const uint32_t denominator = b.significand;
    int exponent = a.exponent - b.exponent;
    if (numerator < denominator) {
        numerator <<= 1;
        exponent -= 1;
    }
    // Now 1 <= numerator / denominator < 2: the quotient lies in
    // [2^exponent, 2^(exponent + 1)).  At exponent 128 a quotient above 2^128
    // exceeds it by (numerator - denominator) / denominator >= 2^-24
    // (relative), far more than L and the double rounding (below 2^-26
    // together): beyond L unless it is 2^128 itself.
    const bool negative = a.negative != b.negative;
    if (exponent > 128 || (exponent == 128 && numerator != denominator))
        ReportOverflow(status);
    if (negative)
        SetFlags(status, kFlagSign);
    uint32_t fraction = 0;
    uint32_t remainder = numerator - denominator;
    // Beyond these exponents the single is an infinity or a zero whatever the fraction.
    if (exponent >= -150 && exponent < 128) {
        // 8 bits a step: the remainder stays below 2^24, so remainder << 8 fits.
        for (int step = 0; step < 3; ++step) {
            remainder <<= 8;
            fraction = fraction << 8 | remainder / denominator;
            remainder %= denominator;
        }
    }
    // The sign joins last: kept as one bit until the store, it costs no shift on the way.
    const uint32_t magnitude = SingleBitsOfParts(0u, kSingleSignBit | fraction << 7, exponent, remainder != 0);
    StoreSingleBits(dest, magnitude | SingleSignOf(a.negative != b.negative));
}

// Integer Dest, finite nonzero sources, with a / b = (A / B) x 2^k below 2^17
// in magnitude (k <= 16).  The double steps' integers are then exact:
// - the truncated quotient: a / b is a multiple of 2^min(ea, eb) over B, so
//   a non-integer quotient lies at least 2^-24 (relative) from every integer,
//   far beyond the double's rounding error; the double quotient truncates as
//   the exact one does;
// - the remainder: the quotient times b (17 and 24 bits) and a minus it
//   (within |b|, a multiple of 2^min(ea, eb)) are exact in double, so the
//   remainder is a - q x b exactly, then truncated (and limited) to 32 bits;
// - the half test: w = |b / remainder| is 0 or 1 exactly when 2|remainder|
//   exceeds |b|, and 2 with 2 x remainder equal to b exactly when they are
//   equal with the same sign: b / remainder lies too far from 2 and 3 for the
//   double's rounding to reach them unless it is there.
// Larger quotients are at the limit (never rounded), and take the double steps.
static void DivideIntoWord(const MathStatusWords *status, const ExactOperand &a, const ExactOperand &b,
                           const Operand *srcA, const Operand *srcB, const Operand *dest)
{
    const int shift = a.exponent - b.exponent;
    if (shift > 16) {
        DivideInDouble(status->block, srcA, srcB, dest);
        return;
    }
    // The truncated quotient's magnitude, and the remainder's as rest x 2^restExponent.
    uint32_t quotient = 0;
    uint32_t rest = a.significand;
    int restExponent = a.exponent;
    if (shift >= 0) {
        // Long division of A x 2^shift by B, 8 bits a step, each below 2^32.
        const int first = shift < 8 ? shift : 8;
        const uint32_t numerator = rest << first;
        quotient = numerator / b.significand;
        rest = numerator % b.significand;
        if (shift > 8) {
            const uint32_t next = rest << (shift - 8);
            quotient = quotient << (shift - 8) | next / b.significand;
            rest = next % b.significand;
        }
        restExponent = b.exponent;
    }
    const bool negative = a.negative != b.negative;
    const int32_t truncated = static_cast<int32_t>(negative ? 0u - quotient : quotient);
    const int32_t remainder = TruncatedScaled(a.negative, rest, restExponent);

    int32_t roundStep = 0;
    if (remainder != 0) {
        // 2|remainder| against |b| = B x 2^eb, scaled to integers: |b| > 1
        // here (it exceeds the remainder), so eb > -24.
        const uint64_t twice = static_cast<uint64_t>(Magnitude(remainder)) << 1;
        const int eb = b.exponent;
        const uint64_t left = eb < 0 ? twice << -eb : twice;
        const uint64_t right = eb > 32 ? ~0ull : static_cast<uint64_t>(b.significand) << (eb > 0 ? eb : 0);
        // An exact half rounds toward +infinity: only that of a positive quotient.
        if (left > right || (left == right && !negative))
            roundStep = negative ? -1 : 1;
    }
    StoreWordQuotient(status, dest, truncated, remainder, roundStep);
}

// Every call with a single source, apart from the handler so that its
// integer path stays short.
// Returns the handler's result, so that the handler ends in a jump to it.
[[gnu::noinline]] static int32_t DivideWithSingles(uint16_t *block, const Operand *operands)
{
    const MathStatusWords statusWords = MathStatusWordsOf(block);
    const MathStatusWords *status = &statusWords;
    const Operand *srcA = &operands[DivOperands::kSourceA];
    const Operand *srcB = &operands[DivOperands::kSourceB];
    const Operand *dest = &operands[DivOperands::kDest];

    if (OperandIsInfinityOrNaN(srcA) || OperandIsInfinityOrNaN(srcB)) {
        DivideInDouble(status->block, srcA, srcB, dest);
        return kHandlerDone;
    }
    const ExactOperand a = NormalisedOperandOf(srcA);
    const ExactOperand b = NormalisedOperandOf(srcB);
    if (b.significand == 0) {
        StoreDivisionByZero(status, dest);
    } else if (a.significand == 0) {
        // The double quotient is a zero, truncating to 0 with remainder 0.
        if (OperandIsFloat(dest)) {
            SetFlags(status, kFlagZero);
            StoreSingleBits(dest, SingleSignOf(a.negative != b.negative));
        } else {
            StoreWordQuotient(status, dest, 0, 0, 0);
        }
    } else if (OperandIsFloat(dest)) {
        DivideIntoSingle(status, a, b, dest);
    } else {
        DivideIntoWord(status, a, b, srcA, srcB, dest);
    }
    return kHandlerDone;
}

[[gnu::always_inline]] static inline int32_t Divide(const MathStatusWords *status, Operand *operands)
{
    const Operand *srcA = &operands[DivOperands::kSourceA];
    const Operand *srcB = &operands[DivOperands::kSourceB];
    const Operand *dest = &operands[DivOperands::kDest];

    // Integer sources: for 16-bit operands the 32-bit integer quotient,
    // remainder and half test equal those of the double computation, so no
    // floating-point call is made.
    if (!OperandIsFloat(srcA) && !OperandIsFloat(srcB)) {
        const int32_t dividend = OperandWord(srcA);
        const int32_t divisor = OperandWord(srcB);
        if (divisor == 0) {
            StoreDivisionByZero(status, dest);
            return kHandlerDone;
        }
        const bool negative = (dividend < 0) != (divisor < 0);
        if (OperandIsFloat(dest)) {
            if (dividend == 0)
                SetFlags(status, kFlagZero);
            else if (negative)
                SetFlags(status, kFlagSign);
            StoreSingleBits(dest, SingleBitsOfQuotient(dividend, divisor));
            return kHandlerDone;
        }
        const int32_t truncated = dividend / divisor;
        const int32_t remainder = dividend % divisor;
        // An exact half rounds toward +infinity: only that of a positive quotient.
        const bool roundsAway = RemainderRoundsAway(remainder, divisor, !negative);
        StoreWordQuotient(status, dest, truncated, remainder,
                          roundsAway ? (negative ? -1 : 1) : 0);
        return kHandlerDone;
    }

    return DivideWithSingles(status->block, operands);
}

int32_t ZEK_HANDLER_CALL HandleDIV(int32_t enable, int32_t operandCount, Operand *operands)
{
    return RunGated<HandleDIV, DivOperands::kCount, Divide>(enable, operandCount, operands);
}
