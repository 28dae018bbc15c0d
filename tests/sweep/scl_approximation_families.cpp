// SCL into a single where the approximation of approximate_single.h decides:
// values on both sides of every boundary its bound creates, against the
// reference's double steps.
#include <stdint.h>

#include <string>
#include <utility>

#include "engine.h"
#include "families.h"
#include "random_values.h"
#include "reference.h"
#include "src/instructions/scale/approximate_single.h"

using zekref::Number;

namespace {

// The single significand x 2^exponent (significand below 2^24, the value
// inside the single range: normal or subnormal, exactly), or false.
bool SingleOfParts(bool negative, uint64_t significand, int exponent, uint32_t *bits)
{
    if (significand == 0 || significand >= (1u << 24))
        return false;
    while (significand < (1u << 23) && exponent > -149) {
        significand <<= 1;
        exponent -= 1;
    }
    if (exponent < -149 || exponent > 104)
        return false;
    const uint32_t field = significand >= (1u << 23) ? static_cast<uint32_t>(exponent + 150) : 0u;
    *bits = (negative ? 0x80000000u : 0u) | field << 23 | (static_cast<uint32_t>(significand) & 0x7FFFFFu);
    return true;
}

// A Rate r with r / 10000 a power of two 2^k, as an integer or a single.
Number ExactRate(Random *random, int *k)
{
    static const int32_t kRates[] = {10000, 5000, 20000, 2500, 1250, 625};
    static const int kPowers[] = {0, -1, 1, -2, -3, -4};
    const uint32_t which = random->Below(6);
    *k = kPowers[which];
    const int32_t rate = kRates[which];
    if (random->Below(2) != 0)
        return Integer(random->Below(2) != 0 ? rate : -rate, random);
    uint32_t bits = 0;
    SingleOfParts(random->Below(2) != 0, static_cast<uint64_t>(rate), 0, &bits);
    return Single(bits);
}

// A distance from a rounding boundary in units of 2^-20 of the result's last
// place: zero (a tie), one unit, around the bound (2^-11 places: 2^9 units)
// on either side, or anywhere up to half a place.
int64_t Distance(Random *random)
{
    switch (random->Below(5)) {
    case 0:
        return 0;
    case 1:
        return random->Below(2) != 0 ? 1 : -1;
    case 2:
    case 3: {
        const int64_t near = static_cast<int64_t>(1u << (5 + random->Below(9))) + random->Below(64) - 32;
        return random->Below(2) != 0 ? near : -near;
    }
    default:
        return static_cast<int64_t>(random->Below(1u << 20)) - (1 << 19);
    }
}

// The binade of the result's last place: anywhere, or at the edges of the
// normal range (results near 2^-126 and near 2^128).
int Exponent(Random *random)
{
    switch (random->Below(6)) {
    case 0:
        return -149 + static_cast<int>(random->Below(3)); // leading one at 2^-126 .. 2^-124
    case 1:
        return 102 + static_cast<int>(random->Below(3)); // leading one at 2^125 .. 2^127
    default:
        return -140 + static_cast<int>(random->Below(240));
    }
}

// A case whose exact value lies `Distance` from the boundary between two
// singles: t = T x 2^e with its half place h, the boundary t + h.  One
// term is a single of t's binade, the other, with 20 more bits of
// resolution, carries the half place and the distance, added to the first
// or taken from the next single above.  The product is Source x Rate /
// 10000 with Rate / 10000 a power of two, so it is exact and the double
// steps round only the sum.  Either term is the product.
bool BoundaryCase(Random *random, Number n[3])
{
    uint32_t t = (1u << 23) + (1u << 11) + random->Below((1u << 23) - (1u << 12));
    int e = Exponent(random);
    if (random->Below(16) == 0) {
        // The largest singles: the boundary at their top is 2^128 - 2^103,
        // where the rounding overflows.
        t = 0xFFFFFFu - random->Below(4);
        e = 104;
    }
    const int64_t c = random->Below(16); // the small term's whole places
    const int64_t distance = Distance(random); // units of 2^(e - 20)
    const bool negative = random->Below(2) != 0;
    const bool apart = random->Below(2) != 0; // the terms' signs opposite
    const uint64_t large = apart ? t + c + 1 : t - c;
    const int64_t small = ((2 * c + 1) << 19) + (apart ? -distance : distance);
    uint32_t big = 0;
    uint32_t little = 0;
    if (!SingleOfParts(negative, large, e, &big) || small <= 0 ||
        !SingleOfParts(negative != apart, static_cast<uint64_t>(small), e - 20, &little))
        return false;
    int k = 0;
    const Number rate = ExactRate(random, &k);
    const bool productIsBig = random->Below(2) != 0;
    const uint32_t product = productIsBig ? big : little;
    // Source = product / 2^k, rate's sign folded in.
    const uint32_t field = product >> 23 & 0xFFu;
    if (field == 0 || static_cast<int>(field) - k < 1 || static_cast<int>(field) - k > 254)
        return false;
    const bool rateNegative = rate.isFloat != 0 ? (rate.value >> 31) != 0 : static_cast<int16_t>(rate.value) < 0;
    const uint32_t source = ((product & 0x807FFFFFu) | static_cast<uint32_t>(static_cast<int>(field) - k) << 23) ^
                            (rateNegative ? 0x80000000u : 0u);
    n[0] = Single(source);
    n[1] = rate;
    n[2] = Single(productIsBig ? little : big);
    if (random->Below(2) != 0)
        std::swap(n[0], n[1]);
    return true;
}

// Any finite single within the exponent fields given.
uint32_t SingleBetween(Random *random, uint32_t lowField, uint32_t highField)
{
    const uint32_t field = lowField + random->Below(highField - lowField + 1);
    return (static_cast<uint32_t>(random->Next()) & 0x807FFFFFu) | field << 23;
}

// Random operands of every kind, Offset placed from far below the product
// to far above it (the alignments' limits), results anywhere.
void RandomCase(Random *random, Number n[3])
{
    for (int k = 0; k < 2; ++k) {
        switch (random->Below(4)) {
        case 0:
            n[k] = Integer(random->Word(), random);
            break;
        case 1:
            n[k] = Single(SingleBetween(random, 0, 254));
            break;
        default:
            n[k] = Single(SingleBetween(random, 100, 160));
            break;
        }
    }
    // The product's binade, roughly: Offset from 2^-80 to 2^80 times it.
    auto field = [](const Number &v) {
        if (v.isFloat == 0)
            return 127 + 8;
        return static_cast<int>(v.value >> 23 & 0xFFu);
    };
    const int productField = field(n[0]) + field(n[1]) - 127 - 13;
    const int offsetField = productField + static_cast<int>(random->Below(161)) - 80;
    if (random->Below(16) == 0) {
        // Results near the smallest normal single: tiny operands.
        n[0] = Single(SingleBetween(random, 0, 40));
        n[1] = random->Below(2) != 0 ? Integer(random->Word(), random) : Single(SingleBetween(random, 100, 150));
        n[2] = Single(SingleBetween(random, 0, 4));
    } else if (random->Below(8) == 0)
        n[2] = Integer(random->Word(), random);
    else if (offsetField >= 1 && offsetField <= 254)
        n[2] = Single(SingleBetween(random, static_cast<uint32_t>(offsetField), static_cast<uint32_t>(offsetField)));
    else
        n[2] = Single(SingleBetween(random, 0, 254));
}

// The approximation's answer for the operands, as the handler reads them.
bool Approximated(const Number n[3])
{
    ExactOperand exact[3];
    for (int k = 0; k < 3; ++k) {
        const Operand operand = Op(n[k].value, n[k].isFloat);
        if (!ReadNormalOperand(&operand, &exact[k], k < 2))
            return false;
    }
    uint32_t bits;
    return ApproximatedScaledSingle(exact[0], exact[1], exact[2], &bits);
}

} // namespace

Domain SclApproximationRuns(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = full ? 16384 : 32;
    return domain;
}

// Each item: boundary cases and random ones, a single Dest (and now and then
// an integer one); every item must see the approximation decide and decline.
void CheckSCLApproximation(Worker &w, const Domain &, uint64_t item)
{
    Random random{0x5C1A0000ull + item};
    uint64_t decided = 0;
    uint64_t declined = 0;
    for (int i = 0; i < 16384; ++i) {
        Number n[3];
        if (i % 2 == 0 || !BoundaryCase(&random, n))
            RandomCase(&random, n);
        if (Approximated(n))
            ++decided;
        else
            ++declined;
        CheckScalingOfNumbers(w, zekref::kSCL, n, random.Below(8) != 0 ? 1 : 0);
    }
    w.Check([&] { return decided > 1000 && declined > 100; },
            [&] {
                return "SCL approximation: item " + std::to_string(item) + " decided " + std::to_string(decided) +
                       ", declined " + std::to_string(declined) + " (both expected)";
            });
}
