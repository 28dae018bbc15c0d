// SCP: Output = the line through (InputMin, ScaleMin) and (InputMax, ScaleMax)
// at Input, extrapolated outside the range; ScaleMin for a degenerate range.
//
// Stores: Output, the nearest single when Output is a single, else RoundToWord
// of the result (halves away from zero, wrapped to 16 bits).
// Flags: none; the math status block is never touched, so SCP runs without it.
//
// Five integer operands take an integer path to the same word wherever the
// line's value is not an exact half and stays inside 31 bits, and to the same
// single wherever its rounding is certain; the rest takes the double steps,
// each an own exact operation (soft_double.h, double_quotient.h).
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"
#include "../double_quotient.h"
#include "widened_operand.h"
#include "finite_product.h"
#include "round_to_word.h"
#include "scaled_single.h"
#include "single_of_fraction.h"
#include "widened_sum.h"

namespace {

// Not an infinity or a NaN, read from the bits.
static inline bool DoubleIsFinite(double value)
{
    return (BitsFromDouble(value) & ~kDoubleSignBit) < kDoubleInfinityBits;
}

// The line's value at `input`.  The order of the double operations is part of
// the result: with an inexact k an exact half lands on one side or the other,
// so no algebraically equal form will do.  Comparisons are IEEE: a NaN width
// or k is not zero and carries through to the result (the zero tests read the
// bits, as the comparison with 0.0 would decide).
double MapOntoScale(double input, double inputMin, double inputMax, double scaleMin,
                    double scaleMax)
{
    const double width = DoubleDifference(scaleMax, scaleMin);
    if (DoubleIsZero(width))
        return scaleMin;
    const double span = DoubleDifference(inputMax, inputMin);
    // Input span per unit of scale; an infinite width with a finite span
    // gives 0 and falls under the same guard as equal input limits.
    const double k = QuotientOfDoubles(span, width);
    if (DoubleIsZero(k))
        return scaleMin;
    // base = InputMin - k * ScaleMin.  With ScaleMin a zero and k finite the
    // product is a zero, and a nonzero InputMin minus a zero is InputMin
    // itself: the two operations are skipped.
    double base = inputMin;
    if (!DoubleIsZero(scaleMin) || !DoubleIsFinite(k) || DoubleIsZero(inputMin)) {
        const double product = DoubleProduct(k, scaleMin);
        base = DoubleDifference(inputMin, product);
    }
    const double offset = DoubleDifference(input, base);
    return QuotientOfDoubles(offset, k);
}

// The line through integer limits, in integers.  Each difference is exact
// and below 2^16, the rise below 2^32.
struct IntegerLine {
    int32_t inputMin;
    int32_t scaleMin;
    int32_t width; // ScaleMax - ScaleMin
    int32_t span;  // InputMax - InputMin
    int32_t moved; // Input - InputMin
    uint32_t spanMagnitude;
    uint32_t rise; // |moved * width|
    bool falling;  // the value is ScaleMin - rise / |span|, not + rise / |span|
};

// Reads the five integer operands; false for equal limits, where the double
// steps give ScaleMin exactly.  Inlined into both paths, so that the line's
// values stay in registers.
[[gnu::always_inline]] inline bool ReadIntegerLine(const Operand *operands, IntegerLine *line)
{
    line->inputMin = OperandWord(&operands[ScpOperands::kInputMin]);
    line->scaleMin = OperandWord(&operands[ScpOperands::kScaleMin]);
    line->width = OperandWord(&operands[ScpOperands::kScaleMax]) - line->scaleMin;
    line->span = OperandWord(&operands[ScpOperands::kInputMax]) - line->inputMin;
    if (line->width == 0 || line->span == 0)
        return false;
    line->moved = OperandWord(&operands[ScpOperands::kInput]) - line->inputMin;
    line->falling = ((line->moved < 0) != (line->width < 0)) != (line->span < 0);
    line->spanMagnitude = Magnitude(line->span);
    line->rise = Magnitude(line->moved) * Magnitude(line->width);
    return true;
}

// The word the double steps give for integer operands, in integers; false
// where that word is left to the double steps.
//
// The exact value is ScaleMin +- rise / |span|, so its fraction is a multiple
// of 1/|span| and a value that is not a half lies at least 1 / (2 |span|) >=
// 2^-17 from every half.  The five double steps (k, product, base, offset,
// quotient) and the added half err by at most 2^-53 (4 |value| + 3 |ScaleMin|
// + |InputMin * width / span| + 1) plus terms of order 2^-106, below 2^-19.6
// while |value| < 2^31.  So v +- 0.5 truncates as the exact value would (and
// v has its sign, or the value is 0, which stores 0 either way): the word is
// the value rounded to nearest.  At an exact half an inexact k can move v to
// either side, and beyond 31 bits the truncation saturates: both are left to
// the double steps.
bool ScaledWordOfIntegers(const Operand *operands, uint16_t *word)
{
    IntegerLine line;
    if (!ReadIntegerLine(operands, &line)) {
        *word = LowWord(line.scaleMin);
        return true;
    }
    // One 32-bit division.
    const uint32_t whole = line.rise / line.spanMagnitude;
    const uint32_t twiceRemainder = 2u * (line.rise % line.spanMagnitude);
    if (twiceRemainder == line.spanMagnitude || whole > 0x7FFF0000u)
        return false;
    const uint32_t step = whole + (twiceRemainder > line.spanMagnitude ? 1u : 0u);
    const uint32_t result = static_cast<uint32_t>(line.scaleMin) + (line.falling ? 0u - step : step);
    *word = static_cast<uint16_t>(result & kWordBits);
    return true;
}

// The single the double steps give for integer operands, in integers; false
// where it is left to the double steps.
//
// The value is numerator / |span|, numerator = ScaleMin * |span| +- rise.
// The differences of the limits are exact; the five double steps k = span /
// width, p = k * ScaleMin, base = InputMin - p, offset = Input - base and v =
// offset / k each round by a factor 1 + d_i, |d_i| <= u = 2^-53.  With c =
// InputMin * width / span - ScaleMin (k exact) and S = ScaleMin:
//   (v - value)(1 + d1) = value ((1 + d4)(1 + d5) - 1 - d1)
//       + (S ((1 + d1)(1 + d2) - 1)(1 + d3) - c d3)(1 + d4)(1 + d5),
// so |v - value| <= u A (1 + 4u) / (1 - u), A = 3 |value| + 2 |S| + |c|.
// (Where S is 0, p and base are skipped: d2 = d3 = 0, and d4 = 0 below.)
// The bound checked is u B / |span|, B = 2 |value| + 3 |S| + |c + S| (times
// |span| 2^53: E = 2 |numerator| + 3 |S| |span| + |InputMin| |width| < 2^35,
// plus 1 for the factor (1 + 6u)).  B >= A where it matters:
// - d4 = 0 (S = 0, or Input - base exact): the value term is 2 |value|,
//   and |S| + |c + S| >= |c|.
// - otherwise Input is not within a factor 2 of base (Sterbenz), so
//   |Input - base| > |base| / 2 and |c| < 2.0001 |value| + 7u |S|.  A wrong
//   single needs |v - value| to reach the distance from the value to a
//   boundary between singles, at least 2^(e-25) / |span| > 2^-42 |value|
//   where 2^e <= |value| < 2^25 (|span| < 2^16; from 2^25 on the boundaries
//   are whole numbers, 1 / |span| > 2^-16 away, beyond any error): so
//   |value| < 2^-11 A (1 + 5u), hence |value| < 2^-9.9 |S|, and B - A >=
//   2 |S| - 2 |c| - |value| > 1.98 |S| > 0.
// The bound is nearly reached (searched: 0.999 E), and the double steps'
// single differs from the value's where it is: half of it, one without the
// InputMin term or with 2 |S| is wrong on some inputs (scp_test.cpp).
// A zero value is left to the double steps (v may be a tiny nonzero), except
// with ScaleMin 0 and Input at InputMin: then base is InputMin exactly and
// v = +0.0 / k, a zero with the sign of k.
bool ScaledSingleOfIntegers(const Operand *operands, uint32_t *bits)
{
    IntegerLine line;
    if (!ReadIntegerLine(operands, &line)) {
        *bits = SingleBitsFromInteger(line.scaleMin);
        return true;
    }
    const int64_t numerator = static_cast<int64_t>(line.scaleMin) * line.spanMagnitude +
                              (line.falling ? -static_cast<int64_t>(line.rise) : static_cast<int64_t>(line.rise));
    if (numerator == 0) {
        if (line.scaleMin != 0 || line.moved != 0)
            return false;
        *bits = (line.width < 0) != (line.span < 0) ? kSingleSignBit : 0u;
        return true;
    }
    const uint64_t magnitude = static_cast<uint64_t>(numerator < 0 ? -numerator : numerator);
    // E + 1 = 2 (|numerator| + |S| |span|) + |S| |span| + |InputMin| |width| + 1.
    const uint64_t scaleMinTerm = static_cast<uint64_t>(Magnitude(line.scaleMin)) * line.spanMagnitude;
    const uint64_t errorBound = 2 * (magnitude + scaleMinTerm) + scaleMinTerm +
                                static_cast<uint64_t>(Magnitude(line.inputMin)) * Magnitude(line.width) + 1;
    if (!SingleBitsOfFraction(magnitude, line.spanMagnitude, errorBound, bits))
        return false;
    if (numerator < 0)
        *bits |= kSingleSignBit;
    return true;
}

// a - b for finite operands, from the significands (widened_sum.h).
[[gnu::always_inline]] inline double DifferenceOfFinite(ExactOperand a, ExactOperand b)
{
    return SumOfWidened(a, Negated(b));
}

// MapOntoScale for five finite operands, the same operations with what their
// forms allow (each gives the bits of the step it replaces):
// - the differences of two operands from their significands;
// - width and span are finite (below 2^129) and, width not zero, k lies
//   between 2^-278 and 2^278: finite, normal, and k x ScaleMin (2^-149 ..
//   2^128) a normal double, from ScaleMin's significand (finite_product.h);
// - ScaleMin a zero: k x ScaleMin is a zero of sign k's xor ScaleMin's, and
//   base = InputMin minus it is InputMin where that is not a zero, else a
//   zero that is negative only when InputMin is -0 and the product +0 (IEEE
//   subtraction of zeros); so base is an operand, and Input - base a
//   difference of operands;
// - InputMin a zero and the product not: base = 0 - product is -product;
// - otherwise base = InputMin + (-product) and offset = Input + (-base) from
//   the significands where they fit (widened_sum.h; a zero base takes the
//   general way, an exact cancellation is +0 either way).
double MapFiniteOntoScale(ExactOperand input, ExactOperand inputMin, ExactOperand inputMax,
                          ExactOperand scaleMin, ExactOperand scaleMax)
{
    const double width = DifferenceOfFinite(scaleMax, scaleMin);
    if (DoubleIsZero(width))
        return WidenedOfExact(scaleMin);
    const double k = QuotientOfDoubles(DifferenceOfFinite(inputMax, inputMin), width);
    if (DoubleIsZero(k))
        return WidenedOfExact(scaleMin);
    double offset;
    if (scaleMin.significand == 0) {
        ExactOperand base = inputMin;
        if (inputMin.significand == 0)
            base.negative = inputMin.negative && DoubleIsNegative(k) == scaleMin.negative;
        offset = DifferenceOfFinite(input, base);
    } else {
        const double product = ProductWithFinite(k, scaleMin);
        const double negatedProduct = DoubleFromBits(BitsFromDouble(product) ^ kDoubleSignBit);
        double base = negatedProduct;
        if (inputMin.significand != 0 && !SumWithWidened(negatedProduct, inputMin, &base))
            base = DoubleDifference(WidenedOfExact(inputMin), product);
        const double negatedBase = DoubleFromBits(BitsFromDouble(base) ^ kDoubleSignBit);
        if (!SumWithWidened(negatedBase, input, &offset))
            offset = DoubleDifference(WidenedOfExact(input), base);
    }
    return QuotientOfDoubles(offset, k);
}

// The double steps and the store.  Out of line, so that the integer path
// keeps its few values in registers.
[[gnu::noinline]] void StoreByDoubleSteps(const Operand *operands)
{
    ExactOperand input, inputMin, inputMax, scaleMin, scaleMax;
    double result;
    if (ReadRawOperand(&operands[ScpOperands::kInput], &input) &&
        ReadRawOperand(&operands[ScpOperands::kInputMin], &inputMin) &&
        ReadRawOperand(&operands[ScpOperands::kInputMax], &inputMax) &&
        ReadRawOperand(&operands[ScpOperands::kScaleMin], &scaleMin) &&
        ReadRawOperand(&operands[ScpOperands::kScaleMax], &scaleMax))
        result = MapFiniteOntoScale(input, inputMin, inputMax, scaleMin, scaleMax);
    else
        result = MapOntoScale(WidenedOperand(&operands[ScpOperands::kInput]), WidenedOperand(&operands[ScpOperands::kInputMin]),
                              WidenedOperand(&operands[ScpOperands::kInputMax]), WidenedOperand(&operands[ScpOperands::kScaleMin]),
                              WidenedOperand(&operands[ScpOperands::kScaleMax]));
    const Operand *output = &operands[ScpOperands::kOutput];
    if (OperandIsFloat(output))
        StoreSingle(output, result);
    else
        StoreWord(output, RoundToWord(result));
}

} // namespace

int32_t ZEK_HANDLER_CALL HandleSCP(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, ScpOperands::kCount))
        return kHandlerDone;

    const Operand *output = &operands[ScpOperands::kOutput];
    if (!IsFloatWordSet(operands[ScpOperands::kInput].isFloat | operands[ScpOperands::kInputMin].isFloat | operands[ScpOperands::kInputMax].isFloat |
                        operands[ScpOperands::kScaleMin].isFloat | operands[ScpOperands::kScaleMax].isFloat)) {
        if (!OperandIsFloat(output)) {
            uint16_t word;
            if (ScaledWordOfIntegers(operands, &word)) {
                StoreWord(output, word);
                return kHandlerDone;
            }
        } else {
            uint32_t bits;
            if (ScaledSingleOfIntegers(operands, &bits)) {
                StoreSingleBits(output, bits);
                return kHandlerDone;
            }
        }
    } else if (OperandIsFloat(output)) {
        uint32_t bits;
        if (ScaledSingleOfOperands(operands, &bits)) {
            StoreSingleBits(output, bits);
            return kHandlerDone;
        }
    } else {
        uint32_t word;
        if (ScaledWordOfOperands(operands, &word)) {
            StoreWord(output, static_cast<uint16_t>(word));
            return kHandlerDone;
        }
    }
    StoreByDoubleSteps(operands);
    return kHandlerDone;
}
