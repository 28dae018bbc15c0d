// SCP with finite operands, not all integers: the single or the word the
// double steps give, decided from the exact value of the line in integers
// wherever that is certain, without the double steps.
#ifndef ZEK_INSTRUCTIONS_SCALE_SCALED_SINGLE_H
#define ZEK_INSTRUCTIONS_SCALE_SCALED_SINGLE_H

#include <stdint.h>

#include "../../table/operand.h"
#include "../number_forms.h"

namespace scaled_single {

// An operand as its exponent field and signed significand: a normal
// single's field and significand with its leading one, an integer
// normalised to the same form (leading one at bit 23, the field its
// exponent would have), a zero field 0 and significand 0.
struct FieldOperand {
    uint32_t field;
    int32_t significand; // below 2^24 in magnitude
};

// Reads an operand; false for a subnormal single, an infinity or a NaN.
[[gnu::always_inline]] static inline bool ReadFieldOperand(const Operand *operand, FieldOperand *out)
{
    const uint32_t bits = operand->value;
    if (!OperandIsFloat(operand)) {
        const int32_t word = OperandWord(operand);
        const uint32_t magnitude = Magnitude(word);
        const int shift = __builtin_clz(magnitude | 1u) - 8; // 8 or more: |word| <= 2^15
        out->significand = static_cast<int32_t>(static_cast<uint32_t>(word) << shift);
        out->field = magnitude != 0 ? static_cast<uint32_t>(150 - shift) : 0u;
        return true;
    }
    const uint32_t field = bits >> kSingleFieldShift & kSingleFieldMax;
    if (field - 1u >= kSingleFieldMax - 1u) {
        out->field = 0;
        out->significand = 0;
        return (bits << 1) == 0; // a zero of either sign
    }
    const uint32_t negative = 0u - (bits >> 31); // all ones for a negative single
    out->field = field;
    // The field's low bit is cleared and set again as the leading one.
    out->significand = static_cast<int32_t>((((bits & 0xFFFFFFu) | kSingleLeadingOne) ^ negative) - negative);
    return true;
}

// The operand in units of the group's lowest field `lowest` + 1 (field - 1
// as an unsigned number puts a zero's above every other).  The caller has
// checked that no nonzero operand lies more than 6 places up: below 2^30.
static inline int32_t AlignedOperand(const FieldOperand &operand, uint32_t lowest)
{
    return static_cast<int32_t>(static_cast<uint32_t>(operand.significand) << ((operand.field - 1u - lowest) & 7u));
}

static inline uint32_t Lower(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

static inline uint32_t Higher(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}

// floor(2^24 / (i + 1)) for i = 256 .. 511: 2^31 / top from below for
// every top whose 9 leading bits are i, within 2^-8.
static const uint16_t kInverseGuess[256] = {
    65280, 65027, 64776, 64527, 64280, 64035, 63791, 63550, 63310, 63072, 62836, 62601,
    62368, 62137, 61908, 61680, 61455, 61230, 61008, 60787, 60567, 60349, 60133, 59918,
    59705, 59493, 59283, 59074, 58867, 58661, 58457, 58254, 58052, 57852, 57653, 57456,
    57260, 57065, 56871, 56679, 56488, 56299, 56111, 55924, 55738, 55553, 55370, 55188,
    55007, 54827, 54648, 54471, 54295, 54120, 53946, 53773, 53601, 53430, 53261, 53092,
    52924, 52758, 52593, 52428, 52265, 52103, 51941, 51781, 51622, 51463, 51306, 51150,
    50994, 50840, 50686, 50533, 50382, 50231, 50081, 49932, 49784, 49636, 49490, 49344,
    49200, 49056, 48913, 48770, 48629, 48489, 48349, 48210, 48072, 47934, 47798, 47662,
    47527, 47393, 47259, 47127, 46995, 46863, 46733, 46603, 46474, 46345, 46218, 46091,
    45964, 45839, 45714, 45590, 45466, 45343, 45221, 45100, 44979, 44858, 44739, 44620,
    44501, 44384, 44267, 44150, 44034, 43919, 43804, 43690, 43577, 43464, 43351, 43240,
    43129, 43018, 42908, 42799, 42690, 42581, 42473, 42366, 42259, 42153, 42048, 41943,
    41838, 41734, 41630, 41527, 41425, 41323, 41221, 41120, 41020, 40920, 40820, 40721,
    40622, 40524, 40427, 40329, 40233, 40136, 40041, 39945, 39850, 39756, 39662, 39568,
    39475, 39383, 39290, 39199, 39107, 39016, 38926, 38836, 38746, 38657, 38568, 38479,
    38391, 38304, 38216, 38130, 38043, 37957, 37871, 37786, 37701, 37617, 37532, 37449,
    37365, 37282, 37200, 37117, 37035, 36954, 36873, 36792, 36711, 36631, 36551, 36472,
    36393, 36314, 36235, 36157, 36080, 36002, 35925, 35848, 35772, 35696, 35620, 35544,
    35469, 35394, 35320, 35246, 35172, 35098, 35025, 34952, 34879, 34807, 34735, 34663,
    34592, 34521, 34450, 34379, 34309, 34239, 34169, 34100, 34030, 33961, 33893, 33825,
    33756, 33689, 33621, 33554, 33487, 33420, 33354, 33288, 33222, 33156, 33091, 33026,
    32961, 32896, 32832, 32768,
};

// 2^31 / top for top in 2^15 + 1 .. 2^16, at most one below its floor and
// never above it, as InverseOfTop gives it (zek-scaled-single checks every
// top): the table's guess and one Newton step, x + x (2^31 - top x) / 2^31,
// which never overshoots; the error term (below 2^23) drops 8 bits so that
// its product fits 32 bits, costing under 2^-7.
static inline uint32_t InverseFromTable(uint32_t top)
{
    const uint32_t guess = kInverseGuess[((top - 1u) >> 7) - 256u];
    const uint32_t error = (uint32_t{1} << 31) - top * guess;
    return guess + ((guess * (error >> 8)) >> 23);
}

// One step of the long division below: `partial`, the remainder (below d)
// times 2^11 plus the next 11 bits, divided by d.  The digit is estimated
// from the remainder's top 16 bits as QuotientDigits estimates its digits
// (double_quotient.h: the same operands scaled by 2^-21, an estimate never
// above the digit and at most two below).
[[gnu::always_inline]] static inline uint32_t QuotientStep(uint64_t partial, uint32_t d, uint32_t inverse,
                                                         uint32_t *remainder)
{
    uint32_t digit = ((static_cast<uint32_t>(partial >> 27)) * inverse) >> 20;
    uint64_t rest = partial - static_cast<uint64_t>(digit) * d;
    while (rest >= d) {
        rest -= d;
        digit += 1;
    }
    *remainder = static_cast<uint32_t>(rest);
    return digit;
}

// The next partial dividend: the remainder times 2^11 plus 11 bits.
static inline uint64_t BroughtDown(uint32_t remainder, uint32_t next)
{
    return static_cast<uint64_t>(remainder) << 11 | next;
}

} // namespace scaled_single

// The single SCP's double steps store for five finite operands, not all
// integers; false where it is left to the double steps.
//
// Each group, Input with the input limits and the two scale limits, is
// aligned on its lowest exponent (at most kApartLimit places apart), X, X0,
// X1 and Y0, Y1 integers in units of 2^ex and 2^ey.  With S = X1 - X0, W =
// Y1 - Y0 and D = X - X0, the line's exact value is
//   value = y0 + (x - x0) w / s = (Y0 S + D W) / S x 2^ey,
// the numerator below 2^63.  The differences w and s are exact in double
// (below 2^31 units), so of the double steps only k = s / w, p = k y0,
// base = x0 - p, offset = x - base and v = offset / k round, each by a
// factor 1 + d_i, |d_i| <= u = 2^-53 (no step leaves the normal range).
// With K = s / w, B = x0 - K y0 and c = B / K = (X0 W - Y0 S) / S x 2^ey:
//   base = B + b', |b'| <= |K y0| (2u + u^2)(1 + u) + u |B|,
//   v = (x - base)(1 + d_o)(1 + d_v) / (K (1 + d_k)),
// so |v - value| <= u (3 |value| + 2 |y0| + |c|)(1 + 5u): the error of
// x - base grows with |base| / |x - base|, the cancellation.  (Where the
// steps skip p and base, v = (x - x0) / k and the bound holds a fortiori.)
// In units of 2^ey / |S| that is below
//   u (3 |Y0 S + D W| + 3 |Y0 S| + |X0 W|)(1 + 8u).
// The value is divided out to a 32- or 33-bit quotient of its normalised
// numerator n' = |Y0 S + D W| 2^a by d' = |S| 2^b (remainder units 1/d'):
// the single's 24 bits, the rounding bit q and `past` in units of d' below
// the rounding bit.  The boundaries between singles (their midpoints) are
// the odd values of q, and the boundary below a power of two lies half a
// unit under it (a subnormal's is farther: safe).  The error in remainder
// units is below n' 2^-51 + G 2^(a-53) + 2 (G = 3 |Y0 S| + |X0 W|; n' >=
// 2^63 makes 2^-51 cover 3u (1 + 8u) and the roundings down).  Where the
// distance to the nearest boundary exceeds it, v lies strictly on the same
// side of every boundary as the value and rounds to the same single.  Zero
// numerators (the sign of a zero), results outside the normal singles,
// equal input limits and groups too far apart take the double steps.
//
// Into a word (kWord) the same bound decides RoundToWord of v: for 1 <=
// |value| < 2^29 the word is |value| rounded half up, with the sign, wrapped
// to 16 bits, and v gives the same wherever no odd multiple of 1/2 lies
// within the bound of the value (RoundToWord takes floor(|v| + 1/2) for
// |v| >= 1/2).  The boundaries are then the odd values of 2 |value| = Q
// 2^-t, evenly spaced: the same distance as for q without a power of two.
template <bool kWord>
static inline bool ScaledOfOperands(const Operand *operands, uint32_t *bits)
{
    using namespace scaled_single;
    // The input group first: far apart or equal limits end it early.
    FieldOperand x, x0, x1, y0, y1;
    if (!ReadFieldOperand(&operands[ScpOperands::kInput], &x) ||
        !ReadFieldOperand(&operands[ScpOperands::kInputMin], &x0) ||
        !ReadFieldOperand(&operands[ScpOperands::kInputMax], &x1))
        return false;
    const uint32_t lowX = Lower(x.field - 1u, Lower(x0.field - 1u, x1.field - 1u));
    if (Higher(x.field, Higher(x0.field, x1.field)) - 1u - lowX > 6u)
        return false;
    const int32_t inputMin = AlignedOperand(x0, lowX);
    const int32_t span = AlignedOperand(x1, lowX) - inputMin;
    // (Equal input limits give ScaleMin, left to the double steps; equal
    // scale limits give ScaleMin too, which the numerator Y0 S below then is.)
    if (span == 0)
        return false;
    if (!ReadFieldOperand(&operands[ScpOperands::kScaleMin], &y0) ||
        !ReadFieldOperand(&operands[ScpOperands::kScaleMax], &y1))
        return false;
    const uint32_t lowY = Lower(y0.field - 1u, y1.field - 1u);
    if (Higher(y0.field, y1.field) - 1u - lowY > 6u)
        return false;
    const int32_t scaleMin = AlignedOperand(y0, lowY);
    const int32_t width = AlignedOperand(y1, lowY) - scaleMin;
    const int64_t start = static_cast<int64_t>(scaleMin) * span;
    const int64_t numerator = start + static_cast<int64_t>(AlignedOperand(x, lowX) - inputMin) * width;
    const uint64_t magnitude = static_cast<uint64_t>(numerator < 0 ? -numerator : numerator);
    if (magnitude == 0)
        return false;
    const uint32_t spanMagnitude = Magnitude(span);
    // G = 3 |Y0 S| + |X0 W|, worked out only where it is needed; 3 |Y0| < 2^32.
    const auto cancelling = [&]() {
        return static_cast<uint64_t>(3u * Magnitude(scaleMin)) * spanMagnitude +
               static_cast<uint64_t>(Magnitude(inputMin)) * Magnitude(width);
    };

    // n' = magnitude 2^shiftN in [2^63, 2^64), d' = |S| 2^shiftD in [2^31, 2^32).
    const int shiftN = __builtin_clzll(magnitude);
    const uint64_t dividend = magnitude << shiftN;
    const int shiftD = __builtin_clz(spanMagnitude);
    const uint32_t divisor = spanMagnitude << shiftD;
    // The distance to a boundary is measured against the bound, n' 2^-51 +
    // G 2^(shiftN - 53) + 2 (G = 3 |Y0 S| + |X0 W|), below 2^30 where G <
    // 2^(82 - shiftN): then only a value within 1/d' of q's nearest
    // boundary needs the exact comparison below.
    // (G < 2^63 makes it so for shiftN <= 19.)
    const auto boundSmall = [&]() { return shiftN <= 19 || __builtin_clzll(cancelling() | 1u) >= shiftN - 18; };
    // floor(n' / d') in [2^31, 2^33) by long division: n' >> 33 (below d')
    // and three steps of 11 bits (the first on n' >> 22); a zero remainder with no nonzero bits of
    // n' left ends it early (the rest of the quotient is zeros).
    const uint32_t low = static_cast<uint32_t>(dividend);
    const uint32_t inverse = InverseFromTable((divisor >> 16) + 1u);
    uint32_t remainder;
    const uint32_t first = QuotientStep(dividend >> 22, divisor, inverse, &remainder);
    if constexpr (kWord) {
        // 2 |value| = Q 2^-t.
        const int32_t t = shiftN - shiftD - static_cast<int32_t>(lowY) + 148;
        if (t < 3 || t > 30)
            return false; // |value| below 1, or 2^29 and more
        uint32_t second = 0, third = 0;
        if (remainder != 0 || (low << 10) != 0) {
            second = QuotientStep(BroughtDown(remainder, low >> 11 & 0x7FFu), divisor, inverse, &remainder);
            if (remainder != 0 || (low & 0x7FFu) != 0)
                third = QuotientStep(BroughtDown(remainder, low & 0x7FFu), divisor, inverse, &remainder);
        }
        const uint64_t quotient = static_cast<uint64_t>(first) << 22 | second << 11 | third;
        const uint32_t twice = static_cast<uint32_t>(quotient >> t); // below 2^30
        const uint32_t dropped = static_cast<uint32_t>(quotient) & ((1u << t) - 1u);
        const uint32_t nearest = (twice & 1u) != 0 ? dropped : (1u << t) - 1u - dropped;
        if (nearest == 0 || !boundSmall()) {
            if (shiftN > 53)
                return false;
            const uint64_t bound = (dividend >> 51) + (cancelling() >> (53 - shiftN)) + 2u;
            const uint64_t past = static_cast<uint64_t>(dropped) * divisor + remainder;
            const uint64_t distance = (twice & 1u) != 0 ? past : (static_cast<uint64_t>(divisor) << t) - past;
            if (distance <= bound)
                return false;
        }
        const uint32_t rounded = (twice >> 1) + (twice & 1u);
        *bits = ((numerator < 0) != (span < 0) ? 0u - rounded : rounded) & kWordBits;
        return true;
    }
    // The quotient first 2^22 + second 2^11 + third: q its 25 leading bits.
    const int excess = 7 + static_cast<int>(first >> 10); // 8 for a quotient of 2^32 or more
    uint32_t q = first << (22 - excess);
    if (remainder != 0 || (low << 10) != 0 || !boundSmall()) {
        uint32_t second = 0, third = 0;
        if (remainder != 0 || (low << 10) != 0) {
            second = QuotientStep(BroughtDown(remainder, low >> 11 & 0x7FFu), divisor, inverse, &remainder);
            if (remainder != 0 || (low & 0x7FFu) != 0)
                third = QuotientStep(BroughtDown(remainder, low & 0x7FFu), divisor, inverse, &remainder);
        }
        q |= second << (11 - excess) | third >> excess;
        // `dropped`, the 7 or 8 bits below q, and the remainder put the value
        // `past` = dropped d' + remainder units of 1/d' above q, and unit -
        // past below q + 1 (unit = d' 2^excess, q's last place).  The
        // boundaries are the odd values of q: the distance is past for q
        // odd, unit - past for q even, at least d' >= 2^31 unless dropped
        // is 0 (q odd) or all ones (q even).  (For q = 2^24 the boundary
        // half a unit under it lies at least unit / 2 away.)  An exact
        // quotient that ends at the first step is even and zeros follow.
        const uint32_t dropped = third & ((1u << excess) - 1u);
        const uint32_t nearest = (q & 1u) != 0 ? dropped : (1u << excess) - 1u - dropped;
        if (nearest == 0 || !boundSmall()) {
            if (shiftN > 53)
                return false; // a numerator below 2^10: the bound would pass every distance
            const uint64_t bound = (dividend >> 51) + (cancelling() >> (53 - shiftN)) + 2u;
            const uint64_t unit = static_cast<uint64_t>(divisor) << excess;
            const uint64_t past = static_cast<uint64_t>(dropped) * divisor + remainder;
            uint64_t distance = (q & 1u) != 0 ? past : unit - past;
            if (q == (1u << 24) && past + unit / 2 < distance)
                distance = past + unit / 2;
            if (distance <= bound)
                return false;
        }
    }
    // value = (q + ...) 2^(excess + shiftD - shiftN + lowY - 149), q's
    // leading one at bit 24.
    const int32_t exponent = 24 + excess + shiftD - shiftN + static_cast<int32_t>(lowY) - 149;
    if (static_cast<uint32_t>(exponent + 126) > 253u)
        return false;
    // q odd: the value lies past the midpoint (never on it), so rounds up; a
    // carry to 2^24 moves into the exponent field (255: infinity, as the
    // double rounds there too).
    uint32_t single = (static_cast<uint32_t>(exponent + 126) << 23) + (q >> 1) + (q & 1u);
    if ((numerator < 0) != (span < 0))
        single |= kSingleSignBit;
    *bits = single;
    return true;
}

// The single, or the word (its low 16 bits), that SCP's double steps store.
static inline bool ScaledSingleOfOperands(const Operand *operands, uint32_t *bits)
{
    return ScaledOfOperands<false>(operands, bits);
}

static inline bool ScaledWordOfOperands(const Operand *operands, uint32_t *word)
{
    return ScaledOfOperands<true>(operands, word);
}

#endif
