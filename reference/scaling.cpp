// The scaling instructions, step by step, and the exact line that tells an
// exact half.
#include <math.h>

#include "instruction_steps.h"

namespace zekref {

using namespace detail;

namespace {

// The outcomes ScaledWord may report for an SCL word store; kScpWord is SCP's list in the same
// order.
const WordOutcomes kSclWord = {Outcome::kSclInRange, Outcome::kSclHalf, Outcome::kSclWrapped, Outcome::kSclBeyond32,
                               Outcome::kSclNaN};
const WordOutcomes kScpWord = {Outcome::kScpInRange, Outcome::kScpHalf, Outcome::kScpWrapped, Outcome::kScpBeyond32,
                               Outcome::kScpNaN};

} // namespace

uint16_t WordOfScaled(double value)
{
    return ScaledWord(nullptr, value, kSclWord);
}


bool ScaledExactly(const double inputs[5], int64_t *numerator, int64_t *denominator)
{
    int64_t n[5];
    for (int k = 0; k < 5; ++k) {
        // Each input must be an integer strictly inside ±2^24, and a NaN fails the comparison, so
        // each difference below stays under 2^25 and each product under 2^50, far inside int64.
        if (!(inputs[k] > -16777216.0 && inputs[k] < 16777216.0) || inputs[k] != floor(inputs[k]))
            return false;
        n[k] = static_cast<int64_t>(inputs[k]);
    }
    // y0 + (x - x0) (y1 - y0) / (x1 - x0)
    int64_t den = n[2] - n[1];
    if (den == 0)
        return false;
    // The line over the common denominator, (x - x0)(y1 - y0) + y0(x1 - x0): x 5, x0 0, x1 10, y0
    // 0, y1 100 gives den 10 and num 500, so 50.
    int64_t num = (n[0] - n[1]) * (n[4] - n[3]) + n[3] * den;
    // Negating both keeps the value and makes the denominator positive, as callers are promised.
    if (den < 0) {
        den = -den;
        num = -num;
    }
    *numerator = num;
    *denominator = den;
    return true;
}

void ComputeSCL(const Build &build, Number source, Number rate, Number offset, uint32_t destIsFloat,
                uint32_t *dest, StepRecord *steps)
{
    const bool allIntegers =
        !build.IsFloat(source.isFloat) && !build.IsFloat(rate.isFloat) && !build.IsFloat(offset.isFloat);
    // The exact path needs every operand and Dest to be integers under this build's isFloat test;
    // any single sends the call to the double steps.
    if (allIntegers && !build.IsFloat(destIsFloat)) {
        // Exact: the double steps cannot move a result across a half here,
        // since the exact value is a multiple of 1/10000.
        const int64_t n = Signed16(source.value) * Signed16(rate.value) + 10000 * Signed16(offset.value);
        const int64_t product = Signed16(source.value) * Signed16(rate.value);
        NoteInteger(steps, "product", product, "exact: integer operands");
        Note(steps, "quotient", static_cast<double>(product) / 10000.0, "product / 10000");
        Note(steps, "sum", static_cast<double>(n) / 10000.0, "quotient + offset, a multiple of 1/10000");
        // n is the sum times 10000, so rounding n / 10000 half away from zero gives the word:
        // source 3, rate 5000, offset 0 gives n 15000, rounded 2.
        const int64_t rounded = NearestHalfAway(n, 10000);
        NoteInteger(steps, "rounded", rounded);
        // The remainder of |n| finds an exact half of either sign: n -15000 leaves 5000 too.
        const int64_t rest = (n < 0 ? -n : n) % 10000;
        // Wrapping is tested first, so a half outside -32768..32767 counts as wrapped; source
        // 32767, rate 20000 gives 65534, wrapped.
        Decides(steps, rounded > 32767 || rounded < -32768 ? Outcome::kSclWrapped
                       : rest == 5000                       ? Outcome::kSclHalf
                                                            : Outcome::kSclInRange);
        PutWord(dest, StoredWord(steps, rounded));
        return;
    }
    const double p = NumberValue(build, source) * NumberValue(build, rate);
    Note(steps, "product", p);
    const double q = p / 10000.0;
    Note(steps, "quotient", q, "product / 10000");
    const double v = q + NumberValue(build, offset);
    Note(steps, "sum", v, "quotient + offset");
    // A single Dest stores the sum as a single and ends in kSclSingle; a word Dest lets ScaledWord
    // pick among kSclWord.
    if (build.IsFloat(destIsFloat)) {
        *dest = StoredSingle(steps, v);
        Decides(steps, Outcome::kSclSingle);
    } else {
        PutWord(dest, ScaledWord(steps, v, kSclWord));
    }
}

void ComputeSCP(const Build &build, const Number inputs[5], uint32_t destIsFloat, uint32_t *dest,
                StepRecord *steps)
{
    const double x = NumberValue(build, inputs[0]);
    const double x0 = NumberValue(build, inputs[1]);
    const double x1 = NumberValue(build, inputs[2]);
    const double y0 = NumberValue(build, inputs[3]);
    const double y1 = NumberValue(build, inputs[4]);
    double v;
    const double width = y1 - y0;
    Note(steps, "width", width, "ScaleMax - ScaleMin");
    bool decided = false; // by a degenerate range
    // Equal scale limits make every input give ScaleMin.
    if (width == 0.0) {
        v = y0;
        Note(steps, "value", v);
        Decides(steps, Outcome::kScpEqualScaleLimits);
        decided = true;
    } else {
        const double span = x1 - x0;
        Note(steps, "span", span, "InputMax - InputMin");
        const double k = span / width;
        Note(steps, "k", k, "span / width");
        // A zero k, as from equal input limits, would be divided by below, so ScaleMin is taken
        // instead.
        if (k == 0.0) {
            v = y0;
            Note(steps, "value", v);
            Decides(steps, Outcome::kScpEqualInputLimits);
            decided = true;
        } else {
            const double ky0 = k * y0;
            Note(steps, "product", ky0, "k * ScaleMin");
            const double base = x0 - ky0;
            Note(steps, "base", base, "InputMin - product");
            const double moved = x - base;
            Note(steps, "offset", moved, "Input - base");
            // v = y0 + (x - x0) / k in rounded double steps: x 5, x0 0, x1 10, y0 0, y1 100 gives
            // k 0.1, base 0, value 50.
            v = moved / k;
            Note(steps, "value", v, "offset / k");
        }
    }
    if (build.IsFloat(destIsFloat)) {
        *dest = StoredSingle(steps, v);
        if (!decided)
            Decides(steps, Outcome::kScpSingle);
    } else {
        // decided is passed on, telling ScaledWord that a degenerate range has already set the
        // outcome.
        PutWord(dest, ScaledWord(steps, v, kScpWord, decided));
    }
}

} // namespace zekref
