// MUL: Dest = Src A x Src B.
//
// Sources: 16-bit integers or singles, in any mix, widened to double; the
//   product is formed in double (exact for every pair of sources).  Two
//   integer sources multiply in 32-bit integers instead, other finite sources
//   in 64-bit integers from their significands, infinities and NaNs by their
//   fixed rules, all to the same results: no floating-point routine runs.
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
#include "../exact_operand.h"
#include "../number_forms.h"
#include "arith_status.h"

// The single-range limit's significand, 53 bits with the leading one at bit
// 52 (its exponent is 128).
constexpr uint64_t kSingleLimitSignificand = kDoubleLeadingOne | (kSingleRangeLimitBits & kDoubleFractionBits);

// Integer Dest, from the product truncated to 32 bits.
[[gnu::always_inline]] static inline void StoreWordProduct(const MathStatusWords *status, const Operand *dest, int32_t whole)
{
    uint16_t stored = LowWord(whole);
    if (BeyondWordRange(whole)) {
        ReportOverflow(status);
        LoadMathRegister(status, LowWord(whole), HighWord(whole));
        if (!WrapSelected(status))
            stored = whole > 0 ? LowWord(kWordMax) : LowWord(kWordMin);
    }
    StoreWord(dest, stored);

    // From the stored word, so a wrapped result takes the sign it shows.
    if (stored == 0)
        SetFlags(status, kFlagZero);
    else if ((stored & kWordSignBit) != 0)
        SetFlags(status, kFlagSign);
}

// Finite nonzero sources, at least one a single.  Their significands lie in
// [2^23, 2^24), so their product P lies in [2^46, 2^48): the 64-bit integer
// holds it exactly, as the double does (48 bits, exponents far inside the
// double's range), and P x 2^(exponent A + exponent B) is the double product
// itself.  So each test on the double reads as a test on P and its exponent,
// and rounding P once gives what rounding the double gives:
// - the single Dest is P rounded once to single (SingleBitsOfParts);
// - the double is never zero and is negative exactly when the signs differ;
// - beyond the limit L: at exponent 128 P against L's significand, above it
//   always, below it never;
// - the integer conversion truncates P's shifted value, or meets a limit from
//   2^31 on.
// P is formed from both significands shifted up to bit 31 (so P x 2^16, in
// [2^62, 2^64)), so that its high word holds the leading bits and 32-bit
// shifts suffice; `scale` is the exponent of the product of the leading ones.
[[gnu::always_inline]] static inline void MultiplyFinite(const MathStatusWords *status, uint32_t sign,
                                                         uint32_t significandA, uint32_t significandB,
                                                         int scale, const Operand *dest)
{
    const uint64_t product = static_cast<uint64_t>(significandA) * significandB;
    const uint32_t highWord = static_cast<uint32_t>(product >> 32); // in [2^30, 2^32)
    const uint32_t lowWord = static_cast<uint32_t>(product);
    const int high = static_cast<int>(highWord >> 31); // 1 when the leading one is at bit 63
    // The product lies in [2^exponent, 2^(exponent + 1)).
    const int exponent = scale + high;

    if (OperandIsFloat(dest)) {
        if (exponent > 128 || (exponent == 128 && product >> (10 + high) > kSingleLimitSignificand))
            ReportOverflow(status);
        if (sign != 0)
            SetFlags(status, kFlagSign);
        // The leading 32 bits, and whether any bit below them is set.
        const uint32_t leading = high != 0 ? highWord : highWord << 1 | lowWord >> 31;
        const uint32_t below = high != 0 ? lowWord : lowWord << 1;
        StoreSingleBits(dest, SingleBitsOfParts(sign, leading, exponent, below != 0));
        return;
    }

    int32_t whole;
    if (exponent < 0) {
        whole = 0;
    } else if (exponent >= 31) {
        whole = sign != 0 ? INT32_MIN : INT32_MAX;
    } else {
        // At most 31 integer bits: all of them in the high word.
        const uint32_t magnitude = highWord >> (30 + high - exponent);
        whole = static_cast<int32_t>(sign != 0 ? 0u - magnitude : magnitude);
    }
    StoreWordProduct(status, dest, whole);
}

// A source that is an infinity or a NaN.  The double product is a NaN for a
// NaN source or an infinity times a zero, else an infinity whose sign the
// sources' signs give; the double steps' tests and conversions of those are
// fixed: a NaN sets no flag and stores the one quiet NaN or the word 0, an
// infinity is beyond the limit (V and the fault bit, S when negative) and
// stores itself or converts to the 32-bit limit of its sign.
[[gnu::noinline]] static void MultiplyInfinityOrNaN(uint16_t *block, const Operand *srcA, const Operand *srcB,
                                                    const Operand *dest)
{
    const MathStatusWords statusWords = MathStatusWordsOf(block);
    const MathStatusWords *status = &statusWords;
    const ExactOperand a = NormalisedOperandOf(srcA); // a zero shows as significand 0
    const ExactOperand b = NormalisedOperandOf(srcB);
    const bool infinityA = OperandIsInfinityOrNaN(srcA) && (srcA->value & kSingleFractionBits) == 0;
    const bool infinityB = OperandIsInfinityOrNaN(srcB) && (srcB->value & kSingleFractionBits) == 0;
    const bool nan = (OperandIsInfinityOrNaN(srcA) && !infinityA) || (OperandIsInfinityOrNaN(srcB) && !infinityB) ||
                     (infinityA && !infinityB && b.significand == 0) ||
                     (infinityB && !infinityA && a.significand == 0);
    const uint32_t sign = SingleSignOf(a.negative != b.negative);
    if (!OperandIsFloat(dest)) {
        StoreWordProduct(status, dest, nan ? 0 : (sign != 0 ? INT32_MIN : INT32_MAX));
        return;
    }
    if (nan) {
        StoreSingleBits(dest, kSingleDefaultNaN);
        return;
    }
    ReportOverflow(status);
    if (sign != 0)
        SetFlags(status, kFlagSign);
    StoreSingleBits(dest, sign | kSingleInfinityBits);
}

// Every call but integer sources into an integer Dest: integer sources into
// a single, infinities and NaNs, zeros, and the finite products the two
// paths below leave.  Apart from the handler so that its common path stays
// short.
// Returns the handler's result, so that the handler ends in a jump to it.
[[gnu::noinline]] static int32_t MultiplyGeneralCase(uint16_t *block, const Operand *operands)
{
    const MathStatusWords statusWords = MathStatusWordsOf(block);
    const MathStatusWords *status = &statusWords;
    const Operand *srcA = &operands[MulOperands::kSourceA];
    const Operand *srcB = &operands[MulOperands::kSourceB];
    const Operand *dest = &operands[MulOperands::kDest];

    if (!OperandIsFloat(srcA) && !OperandIsFloat(srcB)) {
        // Integer sources into a single: the 32-bit product, exact.
        const int32_t wordA = OperandWord(srcA);
        const int32_t wordB = OperandWord(srcB);
        const int32_t product = wordA * wordB;
        if (product == 0)
            SetFlags(status, kFlagZero);
        else if (product < 0)
            SetFlags(status, kFlagSign);
        // Zero times a negative number is -0.0 in double.
        const uint32_t zeroSign = product == 0 && (wordA < 0) != (wordB < 0) ? kSingleSignBit : 0u;
        StoreSingleBits(dest, SingleBitsFromInteger(product) | zeroSign);
        return kHandlerDone;
    }
    if (OperandIsInfinityOrNaN(srcA) || OperandIsInfinityOrNaN(srcB)) {
        MultiplyInfinityOrNaN(block, srcA, srcB, dest);
        return kHandlerDone;
    }
    const ExactOperand a = NormalisedOperandOf(srcA);
    const ExactOperand b = NormalisedOperandOf(srcB);
    if (a.significand != 0 && b.significand != 0) {
        MultiplyFinite(status, SingleSignOf(a.negative != b.negative), a.significand << 8, b.significand << 8,
                       a.exponent + b.exponent + 46, dest);
    } else if (OperandIsFloat(dest)) {
        // The double product is a zero, its sign the sources' signs combined.
        SetFlags(status, kFlagZero);
        StoreSingleBits(dest, SingleSignOf(a.negative != b.negative));
    } else {
        StoreWordProduct(status, dest, 0);
    }
    return kHandlerDone;
}

// Two single sources; two normal ones, the common case, are read straight
// from their fields here, in a function of few registers.
[[gnu::noinline]] static int32_t MultiplySingles(uint16_t *block, const Operand *operands)
{
    const uint32_t bitsA = operands[MulOperands::kSourceA].value;
    const uint32_t bitsB = operands[MulOperands::kSourceB].value;
    const uint32_t fieldA = bitsA >> kSingleFieldShift & kSingleFieldMax;
    const uint32_t fieldB = bitsB >> kSingleFieldShift & kSingleFieldMax;
    if (fieldA - 1u >= kSingleFieldMax - 1u || fieldB - 1u >= kSingleFieldMax - 1u)
        return MultiplyGeneralCase(block, operands);
    const MathStatusWords status = MathStatusWordsOf(block);
    MultiplyFinite(&status, (bitsA ^ bitsB) & kSingleSignBit, bitsA << 8 | kSingleSignBit,
                   bitsB << 8 | kSingleSignBit, static_cast<int>(fieldA + fieldB) - 254,
                   &operands[MulOperands::kDest]);
    return kHandlerDone;
}

// An integer and a single source; a nonzero integer and a normal single, as
// common, are read straight from their fields here, the integer's magnitude
// shifted up to bit 31.
[[gnu::noinline]] static int32_t MultiplyWordBySingle(uint16_t *block, const Operand *operands)
{
    const Operand *srcA = &operands[MulOperands::kSourceA];
    const Operand *srcB = &operands[MulOperands::kSourceB];
    const Operand *single = OperandIsFloat(srcA) ? srcA : srcB;
    const int32_t word = OperandWord(OperandIsFloat(srcA) ? srcB : srcA);
    const uint32_t field = single->value >> kSingleFieldShift & kSingleFieldMax;
    if (word == 0 || field - 1u >= kSingleFieldMax - 1u)
        return MultiplyGeneralCase(block, operands);
    const MathStatusWords status = MathStatusWordsOf(block);
    const uint32_t magnitude = Magnitude(word);
    const int leading = __builtin_clz(magnitude);
    const uint32_t sign = (single->value ^ (word < 0 ? kSingleSignBit : 0u)) & kSingleSignBit;
    MultiplyFinite(&status, sign, magnitude << leading, single->value << 8 | kSingleSignBit,
                   static_cast<int>(field) - 127 + (31 - leading), &operands[MulOperands::kDest]);
    return kHandlerDone;
}

[[gnu::always_inline]] static inline int32_t Multiply(const MathStatusWords *status, Operand *operands)
{
    uint16_t *const block = status->block;
    const Operand *srcA = &operands[MulOperands::kSourceA];
    const Operand *srcB = &operands[MulOperands::kSourceB];
    const Operand *dest = &operands[MulOperands::kDest];

    // Integer sources: the product of two 16-bit integers (at most 2^30) is
    // exact in 32 bits, as it is in double, so no floating-point call is made.
    if (!OperandIsFloat(srcA) && !OperandIsFloat(srcB) && !OperandIsFloat(dest)) {
        StoreWordProduct(status, dest, OperandWord(srcA) * OperandWord(srcB));
        return kHandlerDone;
    }
    if (OperandIsFloat(srcA) && OperandIsFloat(srcB))
        return MultiplySingles(block, operands);
    if (OperandIsFloat(srcA) || OperandIsFloat(srcB))
        return MultiplyWordBySingle(block, operands);
    return MultiplyGeneralCase(block, operands);
}

int32_t ZEK_HANDLER_CALL HandleMUL(int32_t enable, int32_t operandCount, Operand *operands)
{
    return RunGated<HandleMUL, MulOperands::kCount, Multiply>(enable, operandCount, operands);
}
