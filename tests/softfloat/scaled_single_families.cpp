// zek-scaled-single's families of cases (scaled_single.cpp describes them).
#include <stdint.h>
#include <string.h>

#include <cmath>

#include "tests/softfloat/scaled_single.h"

namespace scaled_check {

namespace {

// A group of operands at `base` and 0 .. spread places above it.
Operand Member(Draw &draw, int32_t base, uint32_t spread)
{
    const uint32_t pick = draw.Below(32);
    if (pick == 0)
        return Single(draw.Coin() ? kSingleSignBit : 0u);
    if (pick == 1)
        return Word(static_cast<int16_t>(draw.Next()));
    return draw.SingleNear(base + static_cast<int32_t>(draw.Below(spread + 1)));
}

} // namespace

void RandomFamily(Draw &draw, long cases, Tally *tally)
{
    for (long i = 0; i < cases; ++i) {
        Case c;
        const int32_t ex = static_cast<int32_t>(draw.Below(120)) - 80;
        const int32_t ey = static_cast<int32_t>(draw.Below(120)) - 80;
        for (int j = 0; j < 3; ++j)
            c.operands[j] = Member(draw, ex, 8);
        for (int j = 3; j < 5; ++j)
            c.operands[j] = Member(draw, ey, 8);
        Check(c, tally);
    }
}

// A whole or halved number times 2^scale as a single.
Operand Whole(int32_t value, int32_t scale)
{
    if (value == 0)
        return Single(0u);
    const uint32_t magnitude = Magnitude(value);
    const int shift = __builtin_clz(magnitude) - 8;
    return Single(SingleOf(value < 0, magnitude << shift, scale - shift));
}

void ExactFamily(Draw &draw, long cases, Tally *tally)
{
    for (long i = 0; i < cases; ++i) {
        Case c;
        const int32_t sx = static_cast<int32_t>(draw.Below(40)) - 20, sy = static_cast<int32_t>(draw.Below(40)) - 20;
        const int32_t x0 = static_cast<int32_t>(draw.Below(20001)) - 10000;
        const int32_t parts = 1 + static_cast<int32_t>(draw.Below(16));
        const int32_t span = parts * (1 + static_cast<int32_t>(draw.Below(2000))) * (draw.Coin() ? 1 : -1);
        const int32_t at = static_cast<int32_t>(draw.Below(static_cast<uint32_t>(3 * parts + 1))) - parts;
        const int32_t y0 = static_cast<int32_t>(draw.Below(20001)) - 10000;
        const int32_t y1 = static_cast<int32_t>(draw.Below(20001)) - 10000;
        c.operands[0] = Whole(x0 + span / parts * at, sx);
        c.operands[1] = Whole(x0, sx);
        c.operands[2] = Whole(x0 + span, sx);
        c.operands[3] = Whole(y0, sy);
        c.operands[4] = Whole(y1, sy);
        if (draw.Below(8) == 0)
            c.operands[draw.Below(5)] = Word(static_cast<int16_t>(draw.Below(2001)) - 1000);
        Check(c, tally);
    }
}

// Steps Input one unit at a time across a target; counts the decision's turns.
void Window(const Case &start, int32_t ex, int32_t center, int32_t reach, Tally *tally)
{
    bool previous = false;
    for (int32_t j = -reach; j <= reach; ++j) {
        const int64_t x = static_cast<int64_t>(center) + j;
        if (x <= -(int64_t{1} << 24) || x >= (int64_t{1} << 24))
            continue;
        Case c = start;
        c.operands[0] = Whole(static_cast<int32_t>(x), ex);
        const bool decided = Check(c, tally);
        if (j > -reach && decided != previous)
            ++tally->turns;
        previous = decided;
    }
}

// ScaleMin Y0 2^ey and ScaleMax w = 1 .. 6 units away, InputMin 0 or a
// single of Input's exponent, InputMax 2^0 .. 2^6 times as large: the value
// Y0 + (X - X0) w / S moves by w / S units of 2^ey (as little as 2^-29) a
// unit of Input.  Input is aimed at the midpoint nearest to where a random
// Input puts the value (a half unit past a whole one, ScaleMin's binade),
// and stepped across it.  InputMax 2^23 2^k, InputMin 0 and w = 1, 2, 4
// make the midpoint an exact tie.
void MidpointFamily(Draw &draw, long cases, Tally *tally)
{
    const int32_t reach = 48;
    for (long i = 0; i < cases; i += 2 * reach + 1) {
        Case c;
        const int32_t ex = static_cast<int32_t>(draw.Below(100)) - 60;
        const int32_t ey = static_cast<int32_t>(draw.Below(100)) - 60;
        const bool tie = draw.Below(4) == 0;
        const bool negative = draw.Coin();
        const uint32_t y0 = draw.Significand();
        const int32_t w = tie ? 1 << draw.Below(3) : 1 + static_cast<int32_t>(draw.Below(6));
        if (y0 + static_cast<uint32_t>(w) >= (1u << 24))
            continue;
        c.operands[3] = Single(SingleOf(negative, y0, ey));
        c.operands[4] = Single(SingleOf(negative, y0 + static_cast<uint32_t>(w), ey));
        const int32_t k = static_cast<int32_t>(draw.Below(tie ? 3 : 7));
        const int32_t x0 = tie || draw.Coin() ? 0 : static_cast<int32_t>(draw.Below(1u << 22)) - (1 << 21);
        const uint32_t x1 = tie ? 0x800000u : draw.Significand();
        c.operands[1] = Whole(x0, ex);
        c.operands[2] = Single(SingleOf(false, x1, ex + k));
        const double span = std::ldexp(static_cast<double>(x1), k) - x0;
        const double guess = static_cast<double>(0x800000u + draw.Below(0x800000u));
        const double moved = (guess - x0) * w / span; // units of the value past ScaleMin
        const double aim = x0 + (std::floor(moved) + 0.5) * span / w;
        if (!(aim > 0x800000 + reach && aim < 0x1000000 - reach))
            continue;
        Window(c, ex, static_cast<int32_t>(std::llround(aim)), reach, tally);
    }
}

// Input near the line's zero: ScaleMin large beside the value, base large
// beside Input - base.
void CancelFamily(Draw &draw, long cases, Tally *tally)
{
    const int32_t reach = 16;
    for (long i = 0; i < cases; i += 2 * reach + 1) {
        Case c;
        const int32_t ex = static_cast<int32_t>(draw.Below(100)) - 60;
        const int32_t ey = static_cast<int32_t>(draw.Below(100)) - 60;
        c.operands[1] = draw.SingleNear(ex + static_cast<int32_t>(draw.Below(4)));
        c.operands[2] = draw.SingleNear(ex + static_cast<int32_t>(draw.Below(4)));
        c.operands[3] = draw.SingleNear(ey + static_cast<int32_t>(draw.Below(4)));
        c.operands[4] = draw.SingleNear(ey + static_cast<int32_t>(draw.Below(4)));
        // The zero of the line, x = x0 - y0 (x1 - x0) / (y1 - y0), in units of 2^ex.
        double v[5];
        for (int j = 1; j < 5; ++j) {
            const uint64_t bits = Widened(c.operands[j]);
            memcpy(&v[j], &bits, 8);
        }
        if (v[4] == v[3] || v[2] == v[1])
            continue;
        double aim = std::ldexp(v[1] - v[3] * (v[2] - v[1]) / (v[4] - v[3]), -ex);
        if (draw.Coin()) {
            // Half the time at a power of two m steps of Input away from the
            // zero, where the boundary below lies half as far as above.
            const double slope = std::ldexp((v[4] - v[3]) / (v[2] - v[1]), ex); // value per unit of Input
            const double away = slope * static_cast<double>(1 + draw.Below(1u << 20));
            int exponent;
            std::frexp(away, &exponent);
            aim += std::ldexp(away < 0 ? -1.0 : 1.0, exponent - 1) / slope;
        }
        if (!(std::fabs(aim) < 16000000.0))
            continue;
        Window(c, ex, static_cast<int32_t>(std::llround(aim)), reach, tally);
    }
}

void ApartFamily(Draw &draw, long cases, Tally *tally)
{
    for (long i = 0; i < cases; ++i) {
        Case c;
        const int32_t ex = static_cast<int32_t>(draw.Below(100)) - 60;
        const int32_t ey = static_cast<int32_t>(draw.Below(100)) - 60;
        for (int j = 0; j < 5; ++j)
            c.operands[j] = draw.SingleNear(j < 3 ? ex : ey);
        // One operand of a group (or both of the scale limits' ends) 6 or 7 places up.
        const int32_t far = 6 + static_cast<int32_t>(draw.Below(2));
        const uint32_t which = draw.Below(5);
        c.operands[which] = draw.SingleNear((which < 3 ? ex : ey) + far);
        if (draw.Coin())
            c.operands[(which + 1) % 5] = draw.SingleNear(((which + 1) % 5 < 3 ? ex : ey) - far + 6);
        Check(c, tally);
    }
}

void EdgesFamily(Draw &draw, long cases, Tally *tally)
{
    for (long i = 0; i < cases; ++i) {
        Case c;
        const uint32_t kind = draw.Below(6);
        int32_t ex = static_cast<int32_t>(draw.Below(60)) - 30;
        int32_t ey = static_cast<int32_t>(draw.Below(60)) - 30;
        if (kind == 0)
            ex = -149 - static_cast<int32_t>(draw.Below(8)); // subnormal inputs
        if (kind == 1)
            ey = -149 - static_cast<int32_t>(draw.Below(8)); // subnormal scale limits
        if (kind == 2)
            ey = -150 + static_cast<int32_t>(draw.Below(12)); // results about 2^-126
        if (kind == 3)
            ey = 98 + static_cast<int32_t>(draw.Below(8)); // results about 2^128
        for (int j = 0; j < 5; ++j) {
            const int32_t e = (j < 3 ? ex : ey) + static_cast<int32_t>(draw.Below(4));
            if (e < -149) {
                // A subnormal single: its fraction alone.
                c.operands[j] = Single((draw.Coin() ? kSingleSignBit : 0u) |
                                       (draw.Significand() >> static_cast<uint32_t>(-149 - e + 1)));
            } else if (e > 104) {
                c.operands[j] = Single(SingleOf(draw.Coin(), draw.Significand(), 104));
            } else {
                c.operands[j] = draw.SingleNear(e);
            }
        }
        if (kind == 4) {
            // Zeros of either sign, equal limits, Input at InputMin.
            const uint32_t pick = draw.Below(6);
            if (pick == 0)
                c.operands[2] = c.operands[1];
            if (pick == 1)
                c.operands[4] = c.operands[3];
            if (pick == 2)
                c.operands[0] = c.operands[1];
            for (int j = 0; j < 5; ++j)
                if (draw.Below(3) == 0)
                    c.operands[j] = Single(draw.Coin() ? kSingleSignBit : 0u);
        }
        if (kind == 5) {
            // ScaleMax just below the overflow: values about 2^128 and beyond.
            c.operands[3] = Single(draw.Coin() ? 0u : SingleOf(false, draw.Significand(), 104));
            c.operands[4] = Single(0x7F7FFFFFu - draw.Below(64));
            c.operands[1] = Single(0u);
            c.operands[2] = Whole(1 << 10, 0);
            c.operands[0] = Whole((1 << 10) + static_cast<int32_t>(draw.Below(8)), 0);
        }
        Check(c, tally);
    }
}

} // namespace scaled_check
