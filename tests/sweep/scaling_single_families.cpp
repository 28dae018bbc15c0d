// SCL and SCP with single operands, and with integer operands into a single
// where the single is hardest to decide, against the reference.
#include <string.h>

#include <utility>

#include "engine.h"
#include "families.h"
#include "random_values.h"
#include "reference.h"
#include "src/instructions/double_quotient.h"
#include "src/instructions/scale/scaled_product.h"

using zekref::Number;

namespace {

// A finite single of significand `significand` (2^23 .. 2^24 - 1) with a
// random sign and exponent field 1 .. 254.
uint32_t SingleOfSignificand(uint32_t significand, Random *random)
{
    const uint32_t field = 1 + random->Below(254);
    return (random->Below(2) ? 0x80000000u : 0u) | field << 23 | (significand & 0x7FFFFFu);
}

// Any finite single: every exponent field, subnormals and zeros included.
uint32_t AnyFiniteSingle(Random *random)
{
    return (static_cast<uint32_t>(random->Next()) & 0x807FFFFFu) | random->Below(255) << 23;
}

// A single from 2^-15 to 2^25, either sign: lines of converter-like values.
uint32_t ModerateSingle(Random *random)
{
    return (static_cast<uint32_t>(random->Next()) & 0x807FFFFFu) | (112u + random->Below(40)) << 23;
}

using zekref::DoubleOf;

constexpr uint32_t kLeading = 0x800000u;

} // namespace

// ---- SCL of singles: the product divided by 10000 in integers -------------------
//
// Source and Rate: any finite singles; significand pairs whose product
// normalised is near 625 * 2^54 / 2^10 (where the quotient by 625 changes
// from 55 to 54 bits and rounding carries into the exponent); pairs whose
// product is a multiple of 625 (exact quotients); the special singles; an
// integer Rate now and then.  Offsets: zero, integers, special singles, any.
// Both kinds of Dest.
Domain SclSingleRuns(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = full ? 65536 : 48;
    return domain;
}

void CheckSCLSingles(Worker &w, const Domain &domain, uint64_t item)
{
    const int perItem = domain.full ? (1 << 16) : 16384;
    Random random{0x5C300000ull + item};
    for (int i = 0; i < perItem; ++i) {
        Number n[5];
        switch (i % 5) {
        case 0:
            n[0] = Single(AnyFiniteSingle(&random));
            n[1] = Single(AnyFiniteSingle(&random));
            break;
        case 1: {
            // 625 * 2^38 lies between 2^47 and 2^48, so its factors are both
            // 24-bit significands once the first is above 2^23.3.
            const uint32_t a = 10240000u + random.Below(16777216u - 10240000u);
            const uint32_t b = static_cast<uint32_t>((625ull << 38) / a) + random.Below(7) - 3;
            n[0] = Single(SingleOfSignificand(a, &random));
            n[1] = Single(SingleOfSignificand(b < kLeading ? kLeading : b > 0xFFFFFFu ? 0xFFFFFFu : b, &random));
            break;
        }
        case 2: {
            const uint32_t a = 625u * (13422u + random.Below(26843u - 13422u)); // 2^23 .. 2^24
            n[0] = Single(SingleOfSignificand(a, &random));
            n[1] = Single(SingleOfSignificand(kLeading | random.Below(kLeading), &random));
            break;
        }
        case 3:
            n[0] = Single(InterestingSingle(&random));
            n[1] = Single(InterestingSingle(&random));
            break;
        default:
            n[0] = Single(AnyFiniteSingle(&random));
            n[1] = Integer(random.Word(), &random);
            break;
        }
        if (random.Below(2))
            std::swap(n[0], n[1]);
        switch (random.Below(4)) {
        case 0:
            n[2] = Integer(0, &random);
            break;
        case 1:
            n[2] = Integer(random.Word(), &random);
            break;
        case 2:
            n[2] = Single(InterestingSingle(&random));
            break;
        default:
            n[2] = Single(AnyFiniteSingle(&random));
            break;
        }
        CheckScalingOfNumbers(w, zekref::kSCL, n, random.Below(2));
        // The product's quotient by 10000 itself, against the processor's
        // double steps: the sum and the store that follow hide most of its
        // last bit.
        Operand source = Op(n[0].value, n[0].isFloat), rate = Op(n[1].value, n[1].isFloat);
        ExactOperand s, r;
        if (ReadNormalisedOperand(&source, &s) && ReadNormalisedOperand(&rate, &r)) {
            const double want = OperandNumber(&source) * OperandNumber(&rate) / 10000.0;
            w.Check([&] { return zekref::BitsOf(ScaledProduct(s, r)) == zekref::BitsOf(want); },
                    [&] {
                        return "SCL product of " + Hex(n[0].value) + " and " + Hex(n[1].value) + " / 10000: got " +
                               Hex(zekref::BitsOf(ScaledProduct(s, r))) + ", want " + Hex(zekref::BitsOf(want));
                    });
        }
    }
}

// ---- SCP of singles ------------------------------------------------------------------
//
// Every single as Input on the identity line 0..1 onto 0..1 (all 2^32 in the
// full sweep, a stride and every exponent field in the sample): each widening
// and each store; the widening also alone, and for every integer word.  Then random lines of singles and integers, equal limits
// among them.
Domain ScpSingleRuns(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = full ? 65536 : 64;
    return domain;
}

void CheckSCPSingles(Worker &w, const Domain &domain, uint64_t item)
{
    Random random{0x5C400000ull + item};
    if (item == 0) {
        // The widening itself, for every integer word.
        for (int32_t word = -32768; word <= 32767; ++word) {
            const Operand operand = Op(static_cast<uint16_t>(word) | 0x5A5A0000u, 0);
            w.Check([&] { return zekref::BitsOf(WidenedOperand(&operand)) == zekref::BitsOf(static_cast<double>(word)); },
                    [&] { return "widening of the word " + std::to_string(word); });
        }
    }
    const uint32_t identityCount = domain.full ? 65536u : 1024u;
    for (uint32_t j = 0; j < identityCount; ++j) {
        const uint32_t bits = domain.full ? static_cast<uint32_t>(item) << 16 | j
                                          : static_cast<uint32_t>(item) << 26 | j << 16 | (j * 0x9E37u & 0xFFFFu);
        const Number n[5] = {Single(bits), Integer(0, &random), Single(0x3F800000u), Single(0), Integer(1, &random)};
        CheckScalingOfNumbers(w, zekref::kSCP, n, j & 1);
        const Operand operand = Op(bits, 1);
        float single;
        memcpy(&single, &bits, sizeof single);
        w.Check([&] { return single != single || zekref::BitsOf(WidenedOperand(&operand)) == zekref::BitsOf(static_cast<double>(single)); },
                [&] { return "widening of the single " + Hex(bits); });
    }
    const int randomCount = domain.full ? (1 << 16) : 8192;
    for (int i = 0; i < randomCount; ++i) {
        Number n[5];
        // Signed zeros, ones and infinities now and then, together: the
        // zero and sign rules of the steps.
        static const uint32_t kSmall[] = {0x00000000u, 0x80000000u, 0x3F800000u, 0xBF800000u, 0x7F800000u, 0xFF800000u};
        const bool small = random.Below(4) == 0;
        for (Number &number : n) {
            if (small && random.Below(4) != 0) {
                number = Single(random.OneOf(kSmall));
                continue;
            }
            switch (random.Below(4)) {
            case 0:
                number = Integer(random.Word(), &random);
                break;
            case 1:
                number = Single(InterestingSingle(&random));
                break;
            default:
                number = Single(ModerateSingle(&random));
                break;
            }
        }
        if (random.Below(8) == 0)
            n[2] = n[1];
        if (random.Below(8) == 0)
            n[4] = n[3];
        CheckScalingOfNumbers(w, zekref::kSCP, n, random.Below(2));
    }
}

// ---- Integer operands into a single, where the single is hardest -----------------
//
// Values near 0 or 1 after a large cancellation: SCL with an Offset that
// cancels Source * Rate / 10000 to within a few units; SCP with Input at or
// near InputMin, a wide scale and a short input span, so that the double
// steps err by a large part of a small value, and ScaleMin near the value
// or cancelling the rise to within a few units.
Domain ScaleSingleEdgeRuns(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = full ? 65536 : 64;
    return domain;
}

void CheckScaleSingleEdges(Worker &w, const Domain &domain, uint64_t item)
{
    const int perItem = domain.full ? (1 << 16) : 16384;
    Random random{0x5C500000ull + item};
    auto clampWord = [](int64_t v) { return static_cast<int32_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    for (int i = 0; i < perItem; ++i) {
        const int32_t s = random.Word(), r = random.Word();
        const int32_t o = clampWord(-(s * r / 10000) + static_cast<int32_t>(random.Below(5)) - 2);
        const Number scl[5] = {Integer(s, &random), Integer(r, &random), Integer(o, &random)};
        CheckScalingOfNumbers(w, zekref::kSCL, scl, 1);

        const int32_t x0 = random.Word();
        const int32_t span = static_cast<int32_t>(random.Below(64)) + 1;
        const int32_t x1 = clampWord(random.Below(2) ? int64_t{x0} + span : int64_t{x0} - span);
        const int32_t width = random.Word();
        const int32_t moved = random.Below(2) ? static_cast<int32_t>(random.Below(7)) - 3
                                              : static_cast<int32_t>(random.Below(2 * span + 1)) - span;
        const int32_t near = static_cast<int32_t>(random.Below(9)) - 4;
        const uint32_t shape = random.Below(3);
        const int32_t y0 = shape == 0 ? near : shape == 1 ? random.Word() : clampWord(near - moved * width / span);
        const Number scp[5] = {Integer(clampWord(int64_t{x0} + moved), &random), Integer(x0, &random), Integer(x1, &random),
                               Integer(y0, &random), Integer(clampWord(int64_t{y0} + width), &random)};
        CheckScalingOfNumbers(w, zekref::kSCP, scp, 1);
    }
}

// ---- The double quotient of SCP against the processor's divide ------------------------
//
// The inverse it estimates digits with, for every divisor; random doubles of
// every exponent against each other; significands with
// long runs of ones and zeros (quotients next to a rounding boundary and
// exact ones); dividends that are the divisor times a short number, plus
// or minus a unit (remainders of one and exact quotients); exponent pairs
// at the ends of the normal range, divisors that are powers of two.
Domain QuotientRuns(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = full ? 65536 : 64;
    return domain;
}

namespace {

// A significand (52 fraction bits) of runs: from `random`, ones and zeros in
// stretches.
uint64_t RunsSignificand(Random *random)
{
    uint64_t bits = 0;
    int at = 0;
    while (at < 52) {
        const int length = 1 + static_cast<int>(random->Below(20));
        if (random->Below(2))
            bits |= ((length >= 64 ? ~uint64_t{0} : (uint64_t{1} << length) - 1u) << at) & ((uint64_t{1} << 52) - 1u);
        at += length;
    }
    return bits;
}

} // namespace

void CheckQuotients(Worker &w, const Domain &domain, uint64_t item)
{
    if (item == 0) {
        // The divisor's inverse, for every top the division can meet.
        for (uint32_t top = (1u << 15) + 1; top <= 1u << 16; ++top) {
            const uint32_t floor = (1u << 31) / top;
            const uint32_t inverse = InverseOfTop(top);
            w.Check([&] { return inverse <= floor && inverse + 1 >= floor; },
                    [&] { return "inverse of " + std::to_string(top) + ": " + std::to_string(inverse); });
        }
    }
    const int perItem = domain.full ? (1 << 16) : 32768;
    Random random{0x5C600000ull + item};
    for (int i = 0; i < perItem; ++i) {
        double a, b;
        switch (i % 4) {
        case 0:
            a = DoubleOf(random.Next());
            b = DoubleOf(random.Next());
            break;
        case 1: {
            const uint64_t field = 1 + random.Below(2046);
            a = DoubleOf((random.Next() & 0x8000000000000000ull) | field << 52 | RunsSignificand(&random));
            b = DoubleOf((random.Next() & 0x8000000000000000ull) | uint64_t{1 + random.Below(2046)} << 52 | RunsSignificand(&random));
            break;
        }
        case 2: {
            b = DoubleOf((random.Next() & 0x800FFFFFFFFFFFFFull) | uint64_t{1000 + random.Below(48)} << 52);
            const double multiple = b * static_cast<double>(1 + random.Below(1 << 20));
            a = DoubleOf(zekref::BitsOf(multiple) + random.Below(3) - 1);
            break;
        }
        default: {
            const uint64_t ends[] = {1, 2, 3, 1021, 1022, 1023, 1024, 1025, 2044, 2045, 2046};
            a = DoubleOf((random.Next() & 0x800FFFFFFFFFFFFFull) | random.OneOf(ends) << 52);
            b = DoubleOf((random.Next() & (random.Below(2) ? 0x800FFFFFFFFFFFFFull : 0x8000000000000000ull)) |
                         random.OneOf(ends) << 52); // powers of two among them
            break;
        }
        }
        w.Check([&] { return zekref::BitsOf(QuotientOfDoubles(a, b)) == zekref::BitsOf(a / b); },
                [&] {
                    return "quotient " + Hex(zekref::BitsOf(a)) + " / " + Hex(zekref::BitsOf(b)) + ": got " +
                           Hex(zekref::BitsOf(QuotientOfDoubles(a, b))) + ", want " + Hex(zekref::BitsOf(a / b));
                });
    }
}
