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

double NumberValue(const Build &build, Number n)
{
    if (build.IsFloat(n.isFloat))
        return WidenSingle(n.value);
    return static_cast<double>(Signed16(n.value));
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
void MulToWord(int64_t product, StatusWords *status, uint32_t *dest)
{
    int64_t r = product;
    if (product < -32768 || product > 32767) {
        Overflow(status);
        status->mr6 = Low16(product);
        status->mr7 = Low16(product >> 16);
        if ((status->select & kSelect) == 0)
            r = product > 0 ? 32767 : -32768;
    }
    const uint16_t stored = Low16(r);
    PutWord(dest, stored);
    if (stored == 0)
        status->flags |= Z;
    else if (stored & 0x8000)
        status->flags |= S;
}

} // namespace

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

void ComputeMUL(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest)
{
    const bool floatA = build.IsFloat(a.isFloat), floatB = build.IsFloat(b.isFloat);
    if (!floatA && !floatB) {
        const int64_t product = Signed16(a.value) * Signed16(b.value);
        if (build.IsFloat(destIsFloat)) {
            if (product == 0)
                status->flags |= Z;
            else if (product < 0)
                status->flags |= S;
            // A zero product of a negative integer is -0.0 in double.
            const bool negativeZero = product == 0 && ((Signed16(a.value) < 0) != (Signed16(b.value) < 0));
            *dest = negativeZero ? 0x80000000u : NearestSingle(static_cast<double>(product));
        } else {
            MulToWord(product, status, dest);
        }
        return;
    }
    const double p = NumberValue(build, a) * NumberValue(build, b);
    if (build.IsFloat(destIsFloat)) {
        const double limit = SingleRangeLimit();
        if (p > limit || p < -limit)
            Overflow(status);
        if (p == 0.0)
            status->flags |= Z;
        else if (p < 0.0)
            status->flags |= S;
        *dest = NearestSingle(p);
        return;
    }
    MulToWord(Truncate32(p), status, dest);
}

void ComputeDIV(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest)
{
    const bool floatA = build.IsFloat(a.isFloat), floatB = build.IsFloat(b.isFloat);
    const bool toSingle = build.IsFloat(destIsFloat);
    const double x = NumberValue(build, a);
    const double y = NumberValue(build, b);

    if (y == 0.0) {
        if (toSingle) {
            *dest = 0x7F800000u;
        } else {
            PutWord(dest, 32767);
            status->mr7 = 32767;
            status->mr6 = 0;
        }
        Overflow(status);
        return;
    }
    if (toSingle) {
        const double q = x / y;
        const double limit = SingleRangeLimit();
        if (q > limit || q < -limit)
            Overflow(status);
        if (q == 0.0)
            status->flags |= Z;
        else if (q < 0.0)
            status->flags |= S;
        *dest = NearestSingle(q);
        return;
    }

    const bool exact = !floatA && !floatB;
    int64_t qt, rm;
    if (exact) {
        qt = Signed16(a.value) / Signed16(b.value);
        rm = Signed16(a.value) - qt * Signed16(b.value);
    } else {
        qt = Truncate32(x / y);
        const double product = static_cast<double>(qt) * y;
        rm = Truncate32(x - product);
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
    status->mr6 = Low16(rm);
    status->mr7 = Low16(r);

    if (overflowed && (status->select & kSelect) != 0) {
        r = Low16(qt);
    } else if (rm != 0 && !(qt >= 32767 || qt <= -32768)) {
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
        if (w == 0 || w == 1 || (w == 2 && half)) {
            const bool negative = qt < 0 || (qt == 0 && ((x < 0.0) != (y < 0.0)));
            r = negative ? r - 1 : r + 1;
            if (r < 0)
                status->flags |= S;
        }
    }
    const uint16_t stored = Low16(r);
    if (stored == 0)
        status->flags |= Z;
    PutWord(dest, stored);
}

void ComputeDDV(uint32_t sourceValue, StatusWords *status, uint16_t *dest)
{
    const int64_t s = Signed16(sourceValue);
    if (s == 0) {
        *dest = 32767;
        status->mr6 = 0;
        status->mr7 = 32767;
        Overflow(status);
        return;
    }
    const int64_t m = static_cast<int32_t>(static_cast<uint32_t>(status->mr7) << 16 | status->mr6);
    int64_t q, rm;
    if (m == INT32_MIN && s == -1) {
        Overflow(status);
        q = INT32_MAX;
        rm = 0;
    } else {
        q = m / s;
        rm = m - q * s;
    }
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
    if (rm != 0 && !(q >= 32767 || q <= -32768)) {
        const int64_t w = (s < 0 ? -s : s) / (rm < 0 ? -rm : rm);
        if (w == 0 || w == 1 || (w == 2 && s % rm == 0)) {
            const bool negative = q < 0 || (q == 0 && ((m < 0) != (s < 0)));
            r = negative ? r - 1 : r + 1;
            if (r < 0)
                status->flags |= S;
        }
    }
    if (r == 0)
        status->flags |= Z;
    *dest = Low16(r);
}

void ComputeABS(const Build &build, Number source, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest)
{
    const bool toSingle = build.IsFloat(destIsFloat);
    if (!build.IsFloat(source.isFloat)) {
        const int64_t n = Signed16(source.value);
        if (n == -32768)
            status->flags |= V;
        const int64_t magnitude = n < 0 ? -n : n;
        if (toSingle)
            *dest = NearestSingle(static_cast<double>(magnitude));
        else
            PutWord(dest, Low16(n == -32768 ? n : magnitude));
        return;
    }
    const double magnitude = DoubleOf(BitsOf(WidenSingle(source.value)) & ~(1ull << 63));
    if (toSingle)
        *dest = NearestSingle(magnitude);
    else
        PutWord(dest, Low16(Truncate32(magnitude)));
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
                uint32_t *dest)
{
    const bool allIntegers =
        !build.IsFloat(source.isFloat) && !build.IsFloat(rate.isFloat) && !build.IsFloat(offset.isFloat);
    if (allIntegers && !build.IsFloat(destIsFloat)) {
        // Exact: the double steps cannot move a result across a half here,
        // since the exact value is a multiple of 1/10000.
        const int64_t n = Signed16(source.value) * Signed16(rate.value) + 10000 * Signed16(offset.value);
        PutWord(dest, Low16(NearestHalfAway(n, 10000)));
        return;
    }
    const double p = NumberValue(build, source) * NumberValue(build, rate);
    const double q = p / 10000.0;
    const double v = q + NumberValue(build, offset);
    if (build.IsFloat(destIsFloat))
        *dest = NearestSingle(v);
    else
        PutWord(dest, WordOfScaled(v));
}

void ComputeSCP(const Build &build, const Number inputs[5], uint32_t destIsFloat, uint32_t *dest)
{
    const double x = NumberValue(build, inputs[0]);
    const double x0 = NumberValue(build, inputs[1]);
    const double x1 = NumberValue(build, inputs[2]);
    const double y0 = NumberValue(build, inputs[3]);
    const double y1 = NumberValue(build, inputs[4]);
    double v;
    const double width = y1 - y0;
    if (width == 0.0) {
        v = y0;
    } else {
        const double k = (x1 - x0) / width;
        if (k == 0.0) {
            v = y0;
        } else {
            const double ky0 = k * y0;
            const double base = x0 - ky0;
            const double moved = x - base;
            v = moved / k;
        }
    }
    if (build.IsFloat(destIsFloat))
        *dest = NearestSingle(v);
    else
        PutWord(dest, WordOfScaled(v));
}

} // namespace zekref
