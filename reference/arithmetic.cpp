// The arithmetic instructions, step by step.  Integer operands take exact
// integer arithmetic (every product and quotient of 16- and 32-bit integers
// is exact in 64 bits); single operands take the double steps in the order
// given for each instruction.
#include <math.h>

#include "instruction_steps.h"

namespace zekref {

using namespace detail;

namespace {

// Floor of a / b. The signs are moved so the divisor is positive, then the C++ truncation is
// stepped down by one when a negative dividend leaves a remainder: FloorDiv(-7, 2) gives -3 with
// remainder -1, so -4.
int64_t FloorDiv(int64_t a, int64_t b)
{
    if (b < 0) {
        a = -a;
        b = -b;
    }
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Which of the single outcomes a double result into a single Dest is.
struct SingleOutcomes {
    Outcome inRange, toInfinity, beyond, notANumber;
};

// NaN is tested first, since it fails both range comparisons; a value within the limit whose
// nearest single has infinity's bits counts as rounding to infinity.
Outcome SingleOutcome(const SingleOutcomes &names, double value)
{
    const double limit = SingleRangeLimit();
    if (value != value)
        return names.notANumber;
    if (value > limit || value < -limit)
        return names.beyond;
    const uint32_t bits = NearestSingle(value);
    return (bits & 0x7FFFFFFFu) == 0x7F800000u ? names.toInfinity : names.inRange;
}

const SingleOutcomes kMulSingle = {Outcome::kMulSingleInRange, Outcome::kMulSingleToInfinity,
                                   Outcome::kMulSingleBeyond, Outcome::kMulSingleNaN};
const SingleOutcomes kDivSingle = {Outcome::kDivSingleInRange, Outcome::kDivSingleToInfinity,
                                   Outcome::kDivSingleBeyond, Outcome::kDivSingleNaN};

// The integer-destination tail of MUL once the 32-bit product is known.
void MulToWord(int64_t product, StatusWords *status, uint32_t *dest, StepRecord *steps)
{
    // Beyond the word range the math register holds the product, the low half in mr6 and the next
    // half in mr7: 90000 gives mr6 0x5F90 and mr7 1.
    int64_t r = product;
    if (product < -32768 || product > 32767) {
        Overflow(status);
        status->mr6 = Low16(product);
        status->mr7 = Low16(product >> 16);
        NoteInteger(steps, "range check", product, "outside the word range: overflow");
        NoteInteger(steps, "math register", product, "the product, set with the overflow flag");
        // With the select bit clear, the result is limited to 32767 or -32768; with it set, r
        // keeps the product and only its low 16 bits are stored, so 90000 stores 24464.
        if ((status->select & kSelect) == 0) {
            r = product > 0 ? 32767 : -32768;
            NoteInteger(steps, "limited", r);
            Decides(steps, Outcome::kMulWordLimited);
        } else {
            NoteInteger(steps, "wrapped", static_cast<int16_t>(Low16(r)));
            Decides(steps, Outcome::kMulWordWrapped);
        }
    } else {
        NoteInteger(steps, "range check", product);
        Decides(steps, Outcome::kMulWordInRange);
    }
    const uint16_t stored = Low16(r);
    PutWord(dest, stored);
    NoteInteger(steps, "stored", static_cast<int16_t>(stored));
    // Z and S follow the stored word, not the product: a wrapped 65536 stores 0 and sets Z, and a
    // wrapped 40000 stores 0x9C40 and sets S.
    if (stored == 0)
        status->flags |= Z;
    else if (stored & 0x8000)
        status->flags |= S;
}

} // namespace

// Ties go up: NearestHalfUp(5, 2) is FloorDiv(12, 4) = 3, and NearestHalfUp(-5, 2) is FloorDiv(-8,
// 4) = -2.
int64_t NearestHalfUp(int64_t dividend, int64_t divisor)
{
    // floor(x + 1/2) with x = dividend / divisor
    return FloorDiv(2 * dividend + divisor, 2 * divisor);
}

// Rounds the magnitudes with ties upward and puts the sign back, so ties go away from zero: (-5,
// 2) gives (10 + 2) / 4 = 3, then -3. The divisor must be nonzero.
int64_t NearestHalfAway(int64_t dividend, int64_t divisor)
{
    const bool negative = (dividend < 0) != (divisor < 0);
    const int64_t a = dividend < 0 ? -dividend : dividend;
    const int64_t b = divisor < 0 ? -divisor : divisor;
    const int64_t magnitude = (2 * a + b) / (2 * b);
    return negative ? -magnitude : magnitude;
}

void ComputeMUL(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest)
{
    ComputeMUL(build, a, b, destIsFloat, status, dest, nullptr);
}

void ComputeMUL(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest, StepRecord *steps)
{
    const bool floatA = build.IsFloat(a.isFloat), floatB = build.IsFloat(b.isFloat);
    if (!floatA && !floatB) {
        // Two 16-bit factors give at most 2^30 in magnitude, which is exact in int64 and lies
        // inside 32 bits.
        const int64_t product = Signed16(a.value) * Signed16(b.value);
        NoteInteger(steps, "product", product, "exact: integer operands");
        if (build.IsFloat(destIsFloat)) {
            if (product == 0)
                status->flags |= Z;
            else if (product < 0)
                status->flags |= S;
            // A zero product of a negative integer is -0.0 in double.
            const bool negativeZero = product == 0 && ((Signed16(a.value) < 0) != (Signed16(b.value) < 0));
            *dest = negativeZero ? 0x80000000u : StoredSingle(steps, static_cast<double>(product));
            if (negativeZero)
                Note(steps, "stored", -0.0);
            // An integer product lies far inside the single range, so this path never overflows
            // and always decides in range.
            Decides(steps, Outcome::kMulSingleInRange);
        } else {
            MulToWord(product, status, dest, steps);
        }
        return;
    }
    const double p = NumberValue(build, a) * NumberValue(build, b);
    Note(steps, "product", p, "in double");
    if (build.IsFloat(destIsFloat)) {
        const double limit = SingleRangeLimit();
        // NaN fails both comparisons, so it raises no overflow and, below, neither Z nor S.
        if (p > limit || p < -limit) {
            Overflow(status);
            Note(steps, "range check", p, "beyond the overflow limit: overflow");
        } else {
            Note(steps, "range check", p, p != p ? "not a number: no overflow" : "within the overflow limit");
        }
        if (p == 0.0)
            status->flags |= Z;
        else if (p < 0.0)
            status->flags |= S;
        *dest = StoredSingle(steps, p);
        Decides(steps, SingleOutcome(kMulSingle, p));
        return;
    }
    // With single sources into a word, the double product passes through Truncated and then takes
    // the same word tail as integer operands.
    MulToWord(Truncated(steps, "truncated", p), status, dest, steps);
}

void ComputeDIV(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest)
{
    ComputeDIV(build, a, b, destIsFloat, status, dest, nullptr);
}

void ComputeDIV(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest, StepRecord *steps)
{
    const bool floatA = build.IsFloat(a.isFloat), floatB = build.IsFloat(b.isFloat);
    const bool toSingle = build.IsFloat(destIsFloat);
    const double x = NumberValue(build, a);
    const double y = NumberValue(build, b);
    Note(steps, "dividend", x);
    Note(steps, "divisor", y);

    // This is tested before anything else, and -0.0 compares equal, so any zero divisor lands
    // here, even with a NaN dividend: +infinity's bits go into a single, or 32767 into a word with
    // mr6 0 and mr7 32767, with overflow in both cases.
    if (y == 0.0) {
        if (toSingle) {
            *dest = 0x7F800000u;
            Note(steps, "stored", WidenSingle(*dest));
        } else {
            PutWord(dest, 32767);
            status->mr7 = 32767;
            status->mr6 = 0;
            NoteInteger(steps, "stored", 32767);
        }
        Decides(steps, toSingle ? Outcome::kDivSingleByZero : Outcome::kDivByZero);
        Overflow(status);
        return;
    }
    // A single destination takes one double division with MUL's range and flag tests, and skips
    // the remainder and rounding below.
    if (toSingle) {
        const double q = x / y;
        Note(steps, "quotient", q, "in double");
        const double limit = SingleRangeLimit();
        if (q > limit || q < -limit)
            Overflow(status);
        if (q == 0.0)
            status->flags |= Z;
        else if (q < 0.0)
            status->flags |= S;
        *dest = StoredSingle(steps, q);
        Decides(steps, SingleOutcome(kDivSingle, q));
        return;
    }

    const bool exact = !floatA && !floatB;
    int64_t qt, rm;
    if (exact) {
        // C++ division truncates toward zero and the remainder keeps the dividend's sign, so -7 /
        // 2 gives qt -3 and rm -1.
        qt = Signed16(a.value) / Signed16(b.value);
        rm = Signed16(a.value) - qt * Signed16(b.value);
        NoteInteger(steps, "truncated quotient", qt, "exact: integer operands");
        NoteInteger(steps, "remainder", rm);
    } else {
        const double q = x / y;
        Note(steps, "quotient", q, "in double");
        qt = Truncated(steps, "truncated quotient", q);
        const double product = static_cast<double>(qt) * y;
        Note(steps, "truncated quotient * divisor", product);
        Note(steps, "dividend - that", x - product);
        rm = Truncated(steps, "remainder", x - product);
    }

    int64_t r = qt;
    bool overflowed = false;
    if (qt > 32767) {
        r = 32767;
        overflowed = true;
        Overflow(status);
    } else if (qt < -32768) {
        r = -32768;
        overflowed = true;
        Overflow(status);
    }
    if (qt < 0)
        status->flags |= S;
    // The math register gets the remainder and the limited quotient before rounding, so rounding
    // never shows in it.
    status->mr6 = Low16(rm);
    status->mr7 = Low16(r);

    if (overflowed && (status->select & kSelect) != 0) {
        r = Low16(qt);
        NoteInteger(steps, "wrapped", static_cast<int16_t>(Low16(qt)));
        Decides(steps, Outcome::kDivWrapped);
    } else if (overflowed) {
        NoteInteger(steps, "limited", r);
        Decides(steps, Outcome::kDivLimited);
    } else if (rm == 0) {
        Decides(steps, Outcome::kDivExact);
    } else if (qt >= 32767 || qt <= -32768) {
        NoteInteger(steps, "result", r);
        Decides(steps, Outcome::kDivAtLimit);
    } else {
        int64_t w;
        bool half;
        if (exact) {
            const int64_t bb = Signed16(b.value);
            // w is 1 when the remainder exceeds half the divisor and 2 at an exact half, where
            // half still needs 2 * rm to equal the divisor with its sign.
            w = (bb < 0 ? -bb : bb) / (rm < 0 ? -rm : rm);
            half = 2 * rm == bb;
        } else {
            // With double sources, w comes from the quotient of the doubles; a w of 0 rounds as 1
            // does.
            w = Truncate32(fabs(y / static_cast<double>(rm)));
            half = static_cast<double>(2 * rm) == y;
        }
        NoteInteger(steps, "w", w, "|divisor| / |remainder|, truncated");
        NoteInteger(steps, "half test", half ? 1 : 0, half ? "2 * remainder = divisor" : "2 * remainder != divisor");
        // w is 2 with a failed half test when 2 * remainder is the divisor's
        // negative: an exact half of a negative quotient, which is kept.
        const bool negativeHalf = w == 2 && !half && static_cast<double>(-2 * rm) == y;
        // Ties split by sign: 7 / 2 (rm 1) and -7 / -2 (rm -1) pass the half test and round to 4,
        // while -7 / 2 and 7 / -2 fail it, decide kDivHalfNotRounded and keep -3.
        const Outcome outcome = (w == 0 || w == 1) ? Outcome::kDivRounded
                                : (w == 2 && half) ? Outcome::kDivHalfRounded
                                : negativeHalf     ? Outcome::kDivHalfNotRounded
                                                   : Outcome::kDivKept;
        if (w == 0 || w == 1 || (w == 2 && half)) {
            // A zero quotient takes its direction from the operands' signs: -2 / 3 gives qt 0, rm
            // -2 and w 1, so r becomes -1 and sets S.
            const bool negative = qt < 0 || (qt == 0 && ((x < 0.0) != (y < 0.0)));
            r = negative ? r - 1 : r + 1;
            if (r < 0)
                status->flags |= S;
        }
        NoteInteger(steps, "rounded", r);
        Decides(steps, outcome);
    }
    // Z is tested on the stored 16 bits after rounding, so a wrap that leaves 0 sets it.
    const uint16_t stored = Low16(r);
    if (stored == 0)
        status->flags |= Z;
    PutWord(dest, stored);
    NoteInteger(steps, "stored", static_cast<int16_t>(stored));
}

void ComputeDDV(uint32_t sourceValue, StatusWords *status, uint16_t *dest)
{
    ComputeDDV(sourceValue, status, dest, nullptr);
}

void ComputeDDV(uint32_t sourceValue, StatusWords *status, uint16_t *dest, StepRecord *steps)
{
    const int64_t s = Signed16(sourceValue);
    // The dividend is the math register read as signed 32 bits, mr7 high and mr6 low: mr7 1 and
    // mr6 0x5F90 give 90000.
    const int64_t m = static_cast<int32_t>(static_cast<uint32_t>(status->mr7) << 16 | status->mr6);
    NoteInteger(steps, "math register", m);
    NoteInteger(steps, "divisor", s);
    // A zero divisor ends as in DIV's word case: 32767 is stored, mr6 becomes 0, mr7 32767, and
    // overflow is set.
    if (s == 0) {
        *dest = 32767;
        status->mr6 = 0;
        status->mr7 = 32767;
        Overflow(status);
        NoteInteger(steps, "stored", 32767);
        Decides(steps, Outcome::kDdvByZero);
        return;
    }
    int64_t q, rm;
    // This pair takes q INT32_MAX and remainder 0 with overflow, and the check below then limits
    // it to 32767, overflowing again.
    if (m == INT32_MIN && s == -1) {
        Overflow(status);
        q = INT32_MAX;
        rm = 0;
    } else {
        q = m / s;
        rm = m - q * s;
    }
    NoteInteger(steps, "q", q, "truncated quotient");
    NoteInteger(steps, "remainder", rm);
    int64_t r = q;
    if (q > 32767) {
        r = 32767;
        Overflow(status);
    } else if (q < -32768) {
        r = -32768;
        Overflow(status);
    }
    if (q < 0)
        status->flags |= S;
    status->mr6 = Low16(rm);
    status->mr7 = Low16(r);
    if (r != q) {
        NoteInteger(steps, "limited", r);
        Decides(steps, Outcome::kDdvLimited);
    } else if (rm == 0) {
        Decides(steps, Outcome::kDdvExact);
    } else if (q >= 32767 || q <= -32768) {
        NoteInteger(steps, "result", r);
        Decides(steps, Outcome::kDdvAtLimit);
    } else {
        // w is |divisor| / |remainder| truncated, and rm divides s with w 2 only when |s| is
        // exactly 2|rm|. So both 7 / 2 and -7 / 2 count as ties and round away from zero, to 4 and
        // -4.
        const int64_t w = (s < 0 ? -s : s) / (rm < 0 ? -rm : rm);
        const bool half = w == 2 && s % rm == 0;
        NoteInteger(steps, "w", w, "|divisor| / |remainder|, truncated");
        if (w == 0 || w == 1 || half) {
            const bool negative = q < 0 || (q == 0 && ((m < 0) != (s < 0)));
            r = negative ? r - 1 : r + 1;
            if (r < 0)
                status->flags |= S;
        }
        NoteInteger(steps, "rounded", r);
        Decides(steps, half ? Outcome::kDdvHalfRounded : w <= 1 ? Outcome::kDdvRounded : Outcome::kDdvKept);
    }
    // Z follows r after rounding; r lies within the word range here, so its low 16 bits are zero
    // only when r is.
    if (r == 0)
        status->flags |= Z;
    *dest = Low16(r);
    NoteInteger(steps, "stored", static_cast<int16_t>(*dest));
}

} // namespace zekref
