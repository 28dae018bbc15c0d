// The instructions, step by step.  Integer operands take exact integer
// arithmetic (every product and quotient of 16- and 32-bit integers is exact
// in 64 bits); single operands take the double steps in the order given for
// each instruction.
#include <math.h>

#include "reference.h"

namespace zekref {

const char *const kMnemonics[kInstructionCount] = {"ABS", "DCD", "DDV", "DIV",  "MUL", "ENC",
                                                   "SCP", "SCL", "SQCW", "SQCF", "SWP"};
const int kOperandCounts[kInstructionCount] = {2, 2, 2, 3, 3, 2, 6, 4, 4, 4, 2};
const OperandRole kRoles[kInstructionCount][6] = {
    {kNumberIn, kNumberOut},
    {kWordIn, kWordOut},
    {kWordIn, kWordOut},
    {kNumberIn, kNumberIn, kNumberOut},
    {kNumberIn, kNumberIn, kNumberOut},
    {kWordIn, kWordOut},
    {kNumberIn, kNumberIn, kNumberIn, kNumberIn, kNumberIn, kNumberOut},
    {kNumberIn, kNumberIn, kNumberIn, kNumberOut},
    {kWordFile, kWordIn, kWordIn, kControl},
    {kWordFile, kWordIn, kWordFile, kControl},
    {kWordFile, kWordIn},
};

bool UsesMathStatus(Instruction which)
{
    return which == kABS || which == kDDV || which == kDIV || which == kMUL || which == kENC;
}

namespace {

constexpr uint16_t V = 0x0002, Z = 0x0004, S = 0x0008;
constexpr uint16_t kFault = 0x4000, kSelect = 0x4000;

int64_t Signed16(uint32_t value)
{
    const int64_t low = value & 0xFFFFu;
    return low >= 0x8000 ? low - 0x10000 : low;
}

uint16_t Low16(int64_t value)
{
    return static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu);
}

void Overflow(StatusWords *status)
{
    status->flags |= V;
    status->fault |= kFault;
}

void PutWord(uint32_t *dest, uint16_t word)
{
    *dest = (*dest & 0xFFFF0000u) | word;
}

// Null-safe recording, so that the steps read the same with or without it.
void Note(StepRecord *steps, const char *name, double value, const char *remark = "")
{
    if (steps != nullptr)
        steps->Note(name, value, remark);
}

void NoteInteger(StepRecord *steps, const char *name, int64_t value, const char *remark = "")
{
    if (steps != nullptr)
        steps->NoteInteger(name, value, remark);
}

void Decides(StepRecord *steps, const char *remark = "")
{
    if (steps != nullptr)
        steps->Decides(remark);
}

// Truncate32, noting a value outside the 32-bit range.
int32_t Truncated(StepRecord *steps, const char *name, double value)
{
    const int32_t whole = Truncate32(value);
    if (steps != nullptr) {
        const bool outside = value != value || value >= 2147483648.0 || value < -2147483648.0;
        steps->NoteInteger(name, whole, outside ? "outside the 32-bit range: the conversion saturates" : "");
        if (outside) {
            steps->outside32 = true;
            steps->outside32Value = value;
        }
    }
    return whole;
}

// A word store that keeps the low 16 bits of `whole`.
uint16_t StoredWord(StepRecord *steps, int64_t whole)
{
    const uint16_t stored = Low16(whole);
    if (steps != nullptr) {
        steps->hasUnwrapped = true;
        steps->unwrapped = whole;
        const int64_t asWord = stored >= 0x8000 ? stored - 0x10000 : stored;
        steps->NoteInteger("stored", asWord, asWord != whole ? "its low 16 bits: outside the word range" : "");
    }
    return stored;
}

// The scaling instructions' word conversion (WordOfScaled) with its steps.
uint16_t ScaledWord(StepRecord *steps, double value)
{
    const double shifted = (value >= 0.0) ? value + 0.5 : value - 0.5;
    Note(steps, value >= 0.0 ? "value + 0.5" : "value - 0.5", shifted);
    const int32_t whole = Truncated(steps, "truncated", shifted);
    Decides(steps);
    return StoredWord(steps, whole);
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    if (b < 0) {
        a = -a;
        b = -b;
    }
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The integer-destination tail of MUL once the 32-bit product is known.
void MulToWord(int64_t product, StatusWords *status, uint32_t *dest, StepRecord *steps)
{
    int64_t r = product;
    if (product < -32768 || product > 32767) {
        Overflow(status);
        status->mr6 = Low16(product);
        status->mr7 = Low16(product >> 16);
        NoteInteger(steps, "math register", product, "the product, set with the overflow flag");
        if ((status->select & kSelect) == 0) {
            r = product > 0 ? 32767 : -32768;
            NoteInteger(steps, "clamped", r, "outside the word range: clamped (overflow select off)");
        } else {
            NoteInteger(steps, "wrapped", static_cast<int16_t>(Low16(r)),
                        "outside the word range: its low 16 bits (overflow select on)");
        }
        Decides(steps);
    } else {
        Note(steps, "range check", 1.0, "inside the word range");
        Decides(steps);
    }
    const uint16_t stored = Low16(r);
    PutWord(dest, stored);
    NoteInteger(steps, "stored", static_cast<int16_t>(stored));
    if (stored == 0)
        status->flags |= Z;
    else if (stored & 0x8000)
        status->flags |= S;
}

// A single Dest: the nearest single to the double result.
uint32_t StoredSingle(StepRecord *steps, double value)
{
    const uint32_t bits = NearestSingle(value);
    Note(steps, "stored", WidenSingle(bits), "the nearest single");
    return bits;
}

} // namespace

double NumberValue(const Build &build, Number n)
{
    if (build.IsFloat(n.isFloat))
        return WidenSingle(n.value);
    return static_cast<double>(Signed16(n.value));
}

uint16_t WordOfScaled(double value)
{
    return ScaledWord(nullptr, value);
}

void StepRecord::Note(const char *name, double value, const char *remark)
{
    steps.push_back({name, value, false, remark, false});
}

void StepRecord::NoteInteger(const char *name, int64_t value, const char *remark)
{
    steps.push_back({name, static_cast<double>(value), true, remark, false});
}

void StepRecord::Decides(const char *remark)
{
    if (steps.empty())
        return;
    steps.back().decides = true;
    if (*remark != '\0')
        steps.back().remark = remark;
}

int64_t NearestHalfUp(int64_t dividend, int64_t divisor)
{
    // floor(x + 1/2) with x = dividend / divisor
    return FloorDiv(2 * dividend + divisor, 2 * divisor);
}

int64_t NearestHalfAway(int64_t dividend, int64_t divisor)
{
    const bool negative = (dividend < 0) != (divisor < 0);
    const int64_t a = dividend < 0 ? -dividend : dividend;
    const int64_t b = divisor < 0 ? -divisor : divisor;
    const int64_t magnitude = (2 * a + b) / (2 * b);
    return negative ? -magnitude : magnitude;
}

bool ScaledExactly(const double inputs[5], int64_t *numerator, int64_t *denominator)
{
    int64_t n[5];
    for (int k = 0; k < 5; ++k) {
        if (!(inputs[k] > -16777216.0 && inputs[k] < 16777216.0) || inputs[k] != floor(inputs[k]))
            return false;
        n[k] = static_cast<int64_t>(inputs[k]);
    }
    // y0 + (x - x0) (y1 - y0) / (x1 - x0)
    int64_t den = n[2] - n[1];
    if (den == 0)
        return false;
    int64_t num = (n[0] - n[1]) * (n[4] - n[3]) + n[3] * den;
    if (den < 0) {
        den = -den;
        num = -num;
    }
    *numerator = num;
    *denominator = den;
    return true;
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
                Note(steps, "stored", -0.0, "a zero product of a negative operand");
            Decides(steps);
        } else {
            MulToWord(product, status, dest, steps);
        }
        return;
    }
    const double p = NumberValue(build, a) * NumberValue(build, b);
    Note(steps, "product", p, "in double");
    if (build.IsFloat(destIsFloat)) {
        const double limit = SingleRangeLimit();
        if (p > limit || p < -limit) {
            Overflow(status);
            Note(steps, "range check", p, "beyond the single range: overflow");
        } else {
            Note(steps, "range check", p, "inside the single range");
        }
        if (p == 0.0)
            status->flags |= Z;
        else if (p < 0.0)
            status->flags |= S;
        *dest = StoredSingle(steps, p);
        Decides(steps);
        return;
    }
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

    if (y == 0.0) {
        if (toSingle) {
            *dest = 0x7F800000u;
            Note(steps, "stored", WidenSingle(*dest), "division by zero: infinity, overflow");
        } else {
            PutWord(dest, 32767);
            status->mr7 = 32767;
            status->mr6 = 0;
            NoteInteger(steps, "stored", 32767, "division by zero: 32767, overflow");
        }
        Decides(steps);
        Overflow(status);
        return;
    }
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
        Decides(steps);
        return;
    }

    const bool exact = !floatA && !floatB;
    int64_t qt, rm;
    if (exact) {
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
    if (overflowed)
        NoteInteger(steps, "limit", r, "the quotient is outside the word range: overflow");
    if (qt < 0)
        status->flags |= S;
    status->mr6 = Low16(rm);
    status->mr7 = Low16(r);

    if (overflowed && (status->select & kSelect) != 0) {
        r = Low16(qt);
        NoteInteger(steps, "wrapped", static_cast<int16_t>(Low16(qt)), "overflow select on: the low 16 bits");
        Decides(steps);
    } else if (rm == 0) {
        Decides(steps, exact ? "no remainder: the truncated quotient is the result"
                             : "truncated to 0: not rounded, the truncated quotient is the result");
    } else if (qt >= 32767 || qt <= -32768) {
        Decides(steps, "at the limit: not rounded");
    } else {
        int64_t w;
        bool half;
        if (exact) {
            const int64_t bb = Signed16(b.value);
            w = (bb < 0 ? -bb : bb) / (rm < 0 ? -rm : rm);
            half = 2 * rm == bb;
        } else {
            w = Truncate32(fabs(y / static_cast<double>(rm)));
            half = static_cast<double>(2 * rm) == y;
        }
        NoteInteger(steps, "w", w, "|divisor| / |remainder|, truncated");
        NoteInteger(steps, "half test", half ? 1 : 0, half ? "2 * remainder = divisor" : "2 * remainder != divisor");
        if (w == 0 || w == 1 || (w == 2 && half)) {
            const bool negative = qt < 0 || (qt == 0 && ((x < 0.0) != (y < 0.0)));
            r = negative ? r - 1 : r + 1;
            if (r < 0)
                status->flags |= S;
            NoteInteger(steps, "rounded", r, negative ? "rounded away: one lower" : "rounded up: one higher");
        } else {
            NoteInteger(steps, "rounded", r, "w > 2, or w = 2 without an exact half: kept");
        }
        Decides(steps);
    }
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
    const int64_t m = static_cast<int32_t>(static_cast<uint32_t>(status->mr7) << 16 | status->mr6);
    NoteInteger(steps, "math register", m);
    NoteInteger(steps, "divisor", s);
    if (s == 0) {
        *dest = 32767;
        status->mr6 = 0;
        status->mr7 = 32767;
        Overflow(status);
        NoteInteger(steps, "stored", 32767, "division by zero: 32767, overflow");
        Decides(steps);
        return;
    }
    int64_t q, rm;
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
    if (r != q)
        NoteInteger(steps, "limit", r, "q is outside the word range: overflow");
    if (q < 0)
        status->flags |= S;
    status->mr6 = Low16(rm);
    status->mr7 = Low16(r);
    if (rm == 0) {
        Decides(steps, "no remainder: q is the result");
    } else if (q >= 32767 || q <= -32768) {
        NoteInteger(steps, "limit", r, "at the limit: not rounded");
        Decides(steps);
    } else {
        const int64_t w = (s < 0 ? -s : s) / (rm < 0 ? -rm : rm);
        const bool half = w == 2 && s % rm == 0;
        NoteInteger(steps, "w", w, "|divisor| / |remainder|, truncated");
        if (w == 0 || w == 1 || half) {
            const bool negative = q < 0 || (q == 0 && ((m < 0) != (s < 0)));
            r = negative ? r - 1 : r + 1;
            if (r < 0)
                status->flags |= S;
            NoteInteger(steps, "rounded", r, negative ? "rounded away: one lower" : "rounded up: one higher");
        } else {
            NoteInteger(steps, "rounded", r, "w > 2, or w = 2 without an exact half: kept");
        }
        Decides(steps);
    }
    if (r == 0)
        status->flags |= Z;
    *dest = Low16(r);
    NoteInteger(steps, "stored", static_cast<int16_t>(*dest));
}

void ComputeABS(const Build &build, Number source, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest)
{
    ComputeABS(build, source, destIsFloat, status, dest, nullptr);
}

void ComputeABS(const Build &build, Number source, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest, StepRecord *steps)
{
    const bool toSingle = build.IsFloat(destIsFloat);
    if (!build.IsFloat(source.isFloat)) {
        const int64_t n = Signed16(source.value);
        if (n == -32768)
            status->flags |= V;
        const int64_t magnitude = n < 0 ? -n : n;
        NoteInteger(steps, "magnitude", magnitude,
                    n == -32768 ? "32768 has no word: overflow, -32768 is kept" : "");
        Decides(steps);
        if (toSingle)
            *dest = StoredSingle(steps, static_cast<double>(magnitude));
        else
            PutWord(dest, StoredWord(steps, n == -32768 ? n : magnitude));
        return;
    }
    const double magnitude = DoubleOf(BitsOf(WidenSingle(source.value)) & ~(1ull << 63));
    Note(steps, "magnitude", magnitude);
    if (toSingle) {
        *dest = StoredSingle(steps, magnitude);
        Decides(steps);
        return;
    }
    const int32_t whole = Truncated(steps, "truncated", magnitude);
    Decides(steps);
    PutWord(dest, StoredWord(steps, whole));
}

uint16_t ComputeDCD(uint32_t sourceValue)
{
    static const uint16_t kBits[16] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020,
                                       0x0040, 0x0080, 0x0100, 0x0200, 0x0400, 0x0800,
                                       0x1000, 0x2000, 0x4000, 0x8000};
    return kBits[sourceValue & 0xF];
}

void ComputeENC(uint32_t sourceValue, StatusWords *status, uint16_t *dest)
{
    const unsigned word = sourceValue & 0xFFFFu;
    if (word == 0) {
        *dest = 0;
        status->flags |= Z;
        return;
    }
    *dest = static_cast<uint16_t>(__builtin_ctz(word));
    if (__builtin_popcount(word) > 1)
        status->flags |= V;
}

void ComputeSCL(const Build &build, Number source, Number rate, Number offset, uint32_t destIsFloat,
                uint32_t *dest, StepRecord *steps)
{
    const bool allIntegers =
        !build.IsFloat(source.isFloat) && !build.IsFloat(rate.isFloat) && !build.IsFloat(offset.isFloat);
    if (allIntegers && !build.IsFloat(destIsFloat)) {
        // Exact: the double steps cannot move a result across a half here,
        // since the exact value is a multiple of 1/10000.
        const int64_t n = Signed16(source.value) * Signed16(rate.value) + 10000 * Signed16(offset.value);
        const int64_t product = Signed16(source.value) * Signed16(rate.value);
        NoteInteger(steps, "product", product, "exact: integer operands");
        Note(steps, "quotient", static_cast<double>(product) / 10000.0, "product / 10000");
        Note(steps, "sum", static_cast<double>(n) / 10000.0, "quotient + offset, a multiple of 1/10000");
        const int64_t rounded = NearestHalfAway(n, 10000);
        NoteInteger(steps, "rounded", rounded, "to nearest, a half away from zero");
        Decides(steps);
        PutWord(dest, StoredWord(steps, rounded));
        return;
    }
    const double p = NumberValue(build, source) * NumberValue(build, rate);
    Note(steps, "product", p);
    const double q = p / 10000.0;
    Note(steps, "quotient", q, "product / 10000");
    const double v = q + NumberValue(build, offset);
    Note(steps, "sum", v, "quotient + offset");
    if (build.IsFloat(destIsFloat)) {
        *dest = StoredSingle(steps, v);
        Decides(steps);
    } else {
        PutWord(dest, ScaledWord(steps, v));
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
    if (width == 0.0) {
        v = y0;
        Note(steps, "value", v, "no width: ScaleMin");
    } else {
        const double span = x1 - x0;
        Note(steps, "span", span, "InputMax - InputMin");
        const double k = span / width;
        Note(steps, "k", k, "span / width");
        if (k == 0.0) {
            v = y0;
            Note(steps, "value", v, "k is 0: ScaleMin");
        } else {
            const double ky0 = k * y0;
            Note(steps, "product", ky0, "k * ScaleMin");
            const double base = x0 - ky0;
            Note(steps, "base", base, "InputMin - product");
            const double moved = x - base;
            Note(steps, "offset", moved, "Input - base");
            v = moved / k;
            Note(steps, "value", v, "offset / k");
        }
    }
    if (build.IsFloat(destIsFloat)) {
        *dest = StoredSingle(steps, v);
        Decides(steps);
    } else {
        PutWord(dest, ScaledWord(steps, v));
    }
}

} // namespace zekref
