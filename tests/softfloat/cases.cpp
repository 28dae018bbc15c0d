#include "cases.h"

#include <string.h>

#include "src/instructions/double_quotient.h"
#include "src/instructions/number_forms.h"
#include "src/instructions/scale/finite_product.h"
#include "src/instructions/scale/round_to_word.h"
#include "src/instructions/scale/widened_sum.h"
#include "src/instructions/soft_double.h"

namespace softfloat {
namespace {

const char *const kNames[kOpCount] = {"add",    "sub",  "mul",  "div",     "widen", "narrow",
                                      "integer", "round", "wsum", "xsum", "xsingle", "fprod"};

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A stream of random words for one case.
struct Random {
    uint64_t state;
    uint64_t Next() { return state = Mix(state); }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) % n); }
};

constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1u;

// A 52-bit fraction of one of several shapes: random, zero, all ones, a run
// of zeros or ones from the top then random, one bit, few bits, the low word
// zero or all ones (where a 32-bit implementation splits), alternating runs.
uint64_t Fraction(Random &r)
{
    const uint64_t random = r.Next() & kFraction;
    const uint32_t run = r.Below(53);
    switch (r.Below(10)) {
    case 0: return random;
    case 1: return r.Below(2) != 0 ? 0 : kFraction;
    case 2: return random >> run;                                   // zeros from the top
    case 3: return (kFraction & ~(kFraction >> run)) | (random >> (run + 1 > 52 ? 52 : run + 1)); // ones from the top
    case 4: return uint64_t{1} << r.Below(52);
    case 5: return (uint64_t{1} << r.Below(52)) | (uint64_t{1} << r.Below(52)) | (uint64_t{1} << r.Below(52));
    case 6: return r.Below(2) != 0 ? random & ~0xFFFFFFFFull : random | 0xFFFFFFFFull;
    case 7: { // a few significant bits at the top: exact products and quotients
        const uint32_t keep = 1 + r.Below(27);
        return random & ~(kFraction >> keep);
    }
    case 8: { // runs of ones and zeros
        uint64_t f = 0;
        for (uint32_t at = 0; at < 52;) {
            const uint32_t length = 1 + r.Below(12);
            if (r.Below(2) != 0)
                f |= (kFraction >> at) & ~(length + at >= 52 ? 0 : kFraction >> (at + length));
            at += length;
        }
        return f;
    }
    default: return random & ~((uint64_t{1} << r.Below(52)) - 1u); // random, low bits clear
    }
}

// An exponent field: anywhere, or near either end of the range.
uint32_t Field(Random &r)
{
    switch (r.Below(6)) {
    case 0: return r.Below(8);            // subnormal and the lowest normals
    case 1: return 2047 - 1 - r.Below(8); // the highest
    default: return 1 + r.Below(2046);
    }
}

uint64_t Double(uint64_t sign, uint32_t field, uint64_t fraction)
{
    return sign << 63 | static_cast<uint64_t>(field) << 52 | (fraction & kFraction);
}

// A random sign and fraction with the given field, drawn in this order (a
// function's arguments are evaluated in an order each compiler chooses).
uint64_t Drawn(Random &r, uint32_t field)
{
    const uint64_t sign = r.Below(2);
    return Double(sign, field, Fraction(r));
}

uint64_t Special(Random &r)
{
    static const uint64_t kValues[] = {
        0, 0x8000000000000000ull, 0x7FF0000000000000ull, 0xFFF0000000000000ull, 0x7FF8000000000000ull,
        0x7FF0000000000001ull, 0xFFF8000000000123ull, 0x7FF4000000000000ull, 0x0000000000000001ull,
        0x000FFFFFFFFFFFFFull, 0x0010000000000000ull, 0x7FEFFFFFFFFFFFFFull, 0x3FF0000000000000ull,
        0xBFF0000000000000ull, 0x3FE0000000000000ull, 0x4340000000000000ull};
    const uint64_t value = kValues[r.Below(sizeof kValues / sizeof kValues[0])];
    return value ^ uint64_t{r.Below(2)} << 63;
}

// The structured families of a binary operation.
Case Structured(int op, uint64_t index, Random &r)
{
    const uint32_t difference = static_cast<uint32_t>(ExponentDifferenceOf(index));
    const uint32_t cancel = static_cast<uint32_t>(index / 16 / 65 % 4);
    const uint64_t fractionA = Fraction(r);
    uint64_t fractionB = Fraction(r);
    if (op == kMul || op == kDiv) {
        // Exponents whose sum or difference lands anywhere, at the ends too.
        const uint32_t fieldA = Field(r);
        uint32_t fieldB = Field(r);
        if (r.Below(2) != 0) {
            // The result's exponent near a boundary: A's chosen, B's made to fit.
            const int32_t target = r.Below(2) != 0 ? static_cast<int32_t>(r.Below(60)) - 54
                                                   : 2047 - 4 + static_cast<int32_t>(r.Below(8));
            const int32_t b = op == kMul ? target + 1023 - static_cast<int32_t>(fieldA)
                                         : static_cast<int32_t>(fieldA) - target + 1023;
            fieldB = b < 0 ? 0 : b > 2046 ? 2046 : static_cast<uint32_t>(b);
        }
        return {Double(r.Below(2), fieldA, fractionA), Double(r.Below(2), fieldB, fractionB)};
    }
    // Addition and subtraction: B lies `difference` binary places below A.
    uint32_t fieldA = Field(r);
    if (fieldA < difference + 1 && r.Below(4) != 0)
        fieldA = difference + 1 + r.Below(2046 - difference);
    const int32_t b = static_cast<int32_t>(fieldA) - static_cast<int32_t>(difference);
    const uint32_t fieldB = b < 0 ? 0 : static_cast<uint32_t>(b);
    uint64_t signA = r.Below(2);
    uint64_t signB = r.Below(2);
    if (cancel != 0) {
        // Magnitudes subtracted: for a close pair, leading fraction bits in
        // common; for any pair, A just above a power of two.
        signB = op == kAdd ? signA ^ 1u : signA;
        const uint32_t common = cancel == 1 ? 0 : cancel == 2 ? 1 : 2 + r.Below(51);
        if (difference == 0) {
            const uint64_t top = kFraction & ~(kFraction >> common);
            fractionB = (fractionA & top) | (fractionB & ~top);
        } else if (difference == 1) {
            // 1.f - 0.1g: leading bits cancel when f starts with zeros and g with ones.
            fractionB |= kFraction & ~(kFraction >> common);
            return {Double(signA, fieldA, fractionA >> common), Double(signB, fieldB, fractionB)};
        } else {
            return {Double(signA, fieldA, fractionA >> (common + r.Below(8))), Double(signB, fieldB, fractionB)};
        }
    }
    return {Double(signA, fieldA, fractionA), Double(signB, fieldB, fractionB)};
}

// A pair whose exact result lies halfway between two doubles (or beside it).
Case Tie(int op, Random &r)
{
    const uint32_t field = 60 + r.Below(1900);
    const uint64_t a = Drawn(r, field);
    if (op == kAdd || op == kSub) {
        // B = half a unit of A (or a quarter, or three quarters), either sign.
        const uint32_t below = 53 + r.Below(3);
        const uint64_t fraction = r.Below(2) != 0 ? 0 : uint64_t{1} << 51 | (r.Below(2) != 0 ? 1u : 0u);
        const uint64_t sign = r.Below(2);
        return {a, Double(sign, field - below, fraction)};
    }
    // Products of few-bit significands: exact, or a tie at the 54th bit.
    const uint64_t fa = (r.Next() & kFraction) & ~(kFraction >> 27);
    const uint64_t fb = ((r.Next() & kFraction) & ~(kFraction >> 27)) | uint64_t{1} << 25;
    const uint64_t signA = r.Below(2);
    const uint32_t fieldA = 1023 + r.Below(64) - 32;
    const uint64_t signB = r.Below(2);
    const uint32_t fieldB = 1023 + r.Below(64) - 32;
    return {Double(signA, fieldA, fa), Double(signB, fieldB, fb)};
}

// An operand of the scaling instructions: bit 32 set for a finite single
// (normal, subnormal or zero) in the low 32 bits, else a 16-bit word.  The
// single's exponent field near `field` (an 8-bit field) where given.
uint64_t ScaleOperand(Random &r, int32_t field)
{
    if (r.Below(4) == 0)
        return r.Below(8) == 0 ? 0u : (r.Next() >> 48);
    const uint32_t fraction = static_cast<uint32_t>(Fraction(r) >> 29);
    int32_t f = field < 0 ? static_cast<int32_t>(r.Below(255)) : field;
    f = f < 0 ? 0 : f > 254 ? 254 : f;
    if (r.Below(32) == 0)
        f = 0; // subnormals and zeros
    return uint64_t{1} << 32 | static_cast<uint64_t>(r.Below(2)) << 31 | static_cast<uint64_t>(f) << 23 | fraction;
}

// The operand field of a word's leading bit, for aiming a single near it.
int32_t FieldNear(Random &r, uint64_t operand, int32_t spread)
{
    const int32_t base = (operand >> 32) != 0 ? static_cast<int32_t>(operand >> 23 & 0xFFu) : 127 + 8;
    return base + static_cast<int32_t>(r.Below(2 * spread + 1)) - spread;
}

ExactOperand FiniteOf(uint64_t operand)
{
    Operand record{static_cast<uint32_t>(operand), nullptr, static_cast<uint32_t>(operand >> 32)};
    ExactOperand finite{};
    ReadRawOperand(&record, &finite);
    return finite;
}

double WidenedOf(uint64_t operand)
{
    Operand record{static_cast<uint32_t>(operand), nullptr, static_cast<uint32_t>(operand >> 32)};
    return WidenedOperand(&record);
}

// A normal double whose last bit lies near the operand's (the cases where
// ExactSumWithWidened applies), or anywhere.
uint64_t DoubleNear(Random &r, uint64_t operand)
{
    const ExactOperand w = FiniteOf(operand);
    // Last bits 45 places under w's to 10 above (exact sums); half the
    // time 80 under to 40 above, across the sticky alignments' boundaries.
    const bool far = r.Below(2) != 0;
    int32_t field = static_cast<int32_t>(1075 + w.exponent) + static_cast<int32_t>(r.Below(far ? 121 : 56)) -
                    (far ? 80 : 45);
    if (r.Below(8) == 0)
        field = static_cast<int32_t>(1 + r.Below(1998));
    field = field < 1 ? 1 : field > 1998 ? 1998 : field;
    const uint64_t sign = r.Below(2);
    return Double(sign, static_cast<uint32_t>(field), Fraction(r));
}

// A value for RoundToWord: near halves, near the 32-bit limits, anywhere.
uint64_t RoundingValue(Random &r)
{
    const uint64_t sign = uint64_t{r.Below(2)} << 63;
    switch (r.Below(5)) {
    case 0: { // n + 1/2 give or take a few units, n below 2^31 (and beyond)
        const uint32_t top = 1 + r.Below(33);
        const uint64_t n = (r.Next() >> (64 - top));
        double v = static_cast<double>(n) + 0.5;
        uint64_t bits;
        memcpy(&bits, &v, 8);
        return (bits + static_cast<uint64_t>(static_cast<int64_t>(r.Below(7)) - 3)) | sign;
    }
    case 1: {
        const uint32_t field = 1023 - 60 + r.Below(100);
        return Double(0, field, Fraction(r)) | sign;
    }
    case 2: {
        static const uint64_t kValues[] = {0x3FDFFFFFFFFFFFFFull, 0x3FE0000000000000ull, 0x3FDFFFFFFFFFFFFEull,
                                           0x41DFFFFFFFC00000ull, 0x41DFFFFFFFE00000ull, 0x41DFFFFFFFFFFFFFull,
                                           0x41E0000000000000ull, 0x41E0000000100000ull, 0x7FF0000000000000ull,
                                           0x7FF8000000000000ull, 0x0000000000000001ull, 0};
        return kValues[r.Below(sizeof kValues / sizeof kValues[0])] | sign;
    }
    case 3: return Special(r);
    default: return r.Next();
    }
}

} // namespace

const char *OpName(int op)
{
    return op >= 0 && op < kOpCount ? kNames[op] : "?";
}

int OpByName(const char *name)
{
    for (int op = 0; op < kOpCount; ++op)
        if (strcmp(name, kNames[op]) == 0)
            return op;
    return -1;
}

int FamilyOf(uint64_t index)
{
    return static_cast<int>(index % 16);
}

int ExponentDifferenceOf(uint64_t index)
{
    return FamilyOf(index) < 12 ? static_cast<int>(index / 16 % 65) : -1;
}

Case MakeCase(int op, uint64_t index)
{
    Random r{Mix(index * 8 + static_cast<uint64_t>(op) + 0x5EED)};
    if (op == kWiden || op == kInteger) {
        if (index < (uint64_t{1} << 32))
            return {index, 0};
        return {r.Next() & 0xFFFFFFFFu, 0};
    }
    if (op == kNarrow) {
        // Exponents around the single range, fractions whose dropped 29 bits
        // are patterned (exact halves among them).
        uint32_t field;
        switch (r.Below(4)) {
        case 0: field = 1023 - 160 + r.Below(40); break; // the single subnormals
        case 1: field = 1023 + 120 + r.Below(12); break;  // overflow
        case 2: field = Field(r); break;
        default: field = 1023 - 126 + r.Below(254); break;
        }
        uint64_t fraction = Fraction(r);
        if (r.Below(4) == 0)
            fraction = (fraction & ~0x1FFFFFFFull) | 0x10000000u; // a tie
        if (r.Below(16) == 0)
            return {Special(r), 0};
        return {Double(r.Below(2), field, fraction), 0};
    }
    if (op == kRound)
        return {RoundingValue(r), 0};
    if (op == kWidenedSum) {
        const uint64_t a = ScaleOperand(r, -1);
        if (r.Below(8) == 0) {
            // The same value or its negative in the other form (a word and
            // a single), or nearly: exact and near cancellations.
            // Made from the parts alone, the same on every build.
            const ExactOperand f = FiniteOf(a);
            const bool negative = f.negative != (r.Below(2) != 0);
            const int32_t step = static_cast<int32_t>(r.Below(3)) - 1;
            if ((a >> 32) != 0) {
                // A single as a word, where it is a whole number below 2^15.
                if (f.significand == 0 || f.exponent < -23 || f.exponent > 0 ||
                    (f.significand & ((1u << -f.exponent) - 1u)) != 0 || (f.significand >> -f.exponent) > 32767u)
                    return {a, ScaleOperand(r, -1)};
                const int32_t magnitude = static_cast<int32_t>(f.significand >> -f.exponent);
                return {a, static_cast<uint16_t>((negative ? -magnitude : magnitude) + step)};
            }
            // A word as a single.
            const uint32_t bits = SingleBitsFromInteger(negative ? -static_cast<int32_t>(f.significand)
                                                                 : static_cast<int32_t>(f.significand));
            const uint32_t near = bits + static_cast<uint32_t>(step);
            return {a, uint64_t{1} << 32 | ((near >> 23 & 0xFFu) == 0xFFu ? bits : near)};
        }
        // Up to 45 places apart, where the sum is exact; half the time up
        // to 90, past the sticky alignment's boundary.
        return {a, ScaleOperand(r, FieldNear(r, a, r.Below(2) != 0 ? 45 : 90))};
    }
    if (op == kExactSum || op == kExactSingle) {
        const uint64_t w = ScaleOperand(r, -1);
        return {DoubleNear(r, w), w};
    }
    if (op == kFiniteProduct) {
        uint64_t s = ScaleOperand(r, -1);
        if (FiniteOf(s).significand == 0)
            s = 1;
        const uint64_t sign = r.Below(2);
        const uint32_t field = 1023 - 278 + r.Below(557);
        return {Double(sign, field, Fraction(r)), s};
    }
    switch (FamilyOf(index)) {
    case 12: return Tie(op, r);
    case 13: return {Drawn(r, r.Below(3)), Drawn(r, Field(r))};
    case 14: return {r.Below(2) != 0 ? Special(r) : Drawn(r, Field(r)), Special(r)};
    case 15: return {r.Next(), r.Next()};
    default: {
        Case c = Structured(op, index, r);
        if (r.Below(2) != 0) { // either operand first
            const uint64_t t = c.a;
            c.a = c.b;
            c.b = t;
        }
        return c;
    }
    }
}

uint64_t OwnResult(int op, Case c)
{
    switch (op) {
    case kAdd: return soft_double::Sum(c.a, c.b);
    case kSub: return soft_double::Difference(c.a, c.b);
    case kMul: return soft_double::Product(c.a, c.b);
    case kDiv: return BitsFromDouble(QuotientOfDoubles(DoubleFromBits(c.a), DoubleFromBits(c.b)));
    case kWiden: return soft_double::OfSingle(static_cast<uint32_t>(c.a));
    case kNarrow: return SingleBitsNearest(DoubleFromBits(c.a));
    case kInteger: return soft_double::OfInteger(static_cast<int32_t>(static_cast<uint32_t>(c.a)));
    case kRound: return RoundToWord(DoubleFromBits(c.a));
    case kWidenedSum: {
        return BitsFromDouble(SumOfWidened(FiniteOf(c.a), FiniteOf(c.b)));
    }
    case kExactSum:
    case kExactSingle: {
        // SCP's sums go on to ApartSumWithWidened, SCL's into a single not.
        ExactSum sum;
        if (!ExactSumWithWidened(DoubleFromBits(c.a), FiniteOf(c.b), &sum) &&
            (op == kExactSingle || !ApartSumWithWidened(DoubleFromBits(c.a), FiniteOf(c.b), &sum))) {
            const double general = DoubleSum(DoubleFromBits(c.a), WidenedOf(c.b));
            return op == kExactSum ? BitsFromDouble(general) : SingleBitsNearest(general);
        }
        return op == kExactSum ? BitsFromDouble(DoubleOfSum(sum)) : SingleOfSum(sum);
    }
    case kFiniteProduct: return BitsFromDouble(ProductWithFinite(DoubleFromBits(c.a), FiniteOf(c.b)));
    default: return 0;
    }
}

} // namespace softfloat
