/*
 * Checks the reference's conversions against the compiler's own casts on twenty million seeded
 * doubles, and checks the step names the reference records for four fixed calls.
 * ReferenceSelfCheck stops at the first mismatch after printing it. ReferenceStepsCheck prints
 * every mismatch and then returns whether all of them matched.
 */
#include "reference_self_check.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "random_values.h"
#include "reference.h"

bool ReferenceSelfCheck()
{
    // A fixed seed gives the same twenty million draws on every run.
    Random random{0x5E1F};
    if (zekref::BitsOf(zekref::SingleRangeLimit()) != 0x47F00000026DCFC0ull) {
        fprintf(stderr, "self-check: the single-range limit is %llX\n",
                static_cast<unsigned long long>(zekref::BitsOf(zekref::SingleRangeLimit())));
        return false;
    }
    for (uint64_t i = 0; i < 20000000; ++i) {
        uint64_t bits = random.Next();
        // Clearing the low 30 bits also clears the single's last bit, so 0x10000000 lands exactly
        // halfway between two neighbouring singles and tests rounding ties.
        if (i % 4 == 1) // near the single grid, halves included
            bits = (zekref::BitsOf(zekref::WidenSingle(static_cast<uint32_t>(bits))) & ~0x3FFFFFFFull) |
                   (random.Below(2) ? 0x10000000ull : random.Next() & 0x3FFFFFFFull);
        // This keeps the sign and fraction but sets the exponent field to 863 .. 1222, roughly
        // 2^-160 to 2^199, which spans the single range and goes past it.
        if (i % 4 == 2) // moderate magnitudes
            bits = (bits & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1023 - 160 + random.Below(360)) << 52);
        const double d = zekref::DoubleOf(bits);
        float f = static_cast<float>(d);
        uint32_t fb;
        memcpy(&fb, &f, sizeof fb);
        // The cast's NaN bits vary, so a NaN input must give this one quiet NaN pattern.
        if (d != d)
            fb = 0x7FC00000u;
        if (zekref::NearestSingle(d) != fb) {
            fprintf(stderr, "self-check: NearestSingle(%a) = %08X, the cast gives %08X\n", d,
                    zekref::NearestSingle(d), fb);
            return false;
        }
        // The same draw's low 32 bits are reused as a single.
        const uint32_t single = static_cast<uint32_t>(bits);
        float s;
        memcpy(&s, &single, sizeof s);
        const double widened = zekref::WidenSingle(single);
        // A NaN single need only widen to a NaN; otherwise the bits must match exactly, so signed
        // zeros and subnormals count.
        if (!(s != s ? widened != widened : zekref::BitsOf(widened) == zekref::BitsOf(static_cast<double>(s)))) {
            fprintf(stderr, "self-check: WidenSingle(%08X)\n", single);
            return false;
        }
        int32_t t;
        // The expected truncation saturates: NaN gives 0, 2^31 or more gives INT32_MAX, and
        // -2^31-1 or less gives INT32_MIN; -2147483648.5 still takes the cast and gives INT32_MIN.
        if (d != d)
            t = 0;
        else if (d >= 2147483648.0)
            t = INT32_MAX;
        else if (d <= -2147483649.0)
            t = INT32_MIN;
        else
            t = static_cast<int32_t>(d);
        if (zekref::Truncate32(d) != t) {
            fprintf(stderr, "self-check: Truncate32(%a) = %d, want %d\n", d, zekref::Truncate32(d), t);
            return false;
        }
    }
    return true;
}

namespace {

// The steps of a call, as "name; name*; ..." (* the deciding step).
std::string StepNames(const zekref::StepRecord &record)
{
    std::string text;
    for (const zekref::StepNote &step : record.steps)
        text += step.name + (step.decides ? "*" : "") + "; ";
    return text;
}

} // namespace

bool ReferenceStepsCheck()
{
    const zekref::Build build{false};
    struct Case {
        const char *call;
        zekref::StepRecord record;
        const char *steps;
    } cases[] = {
        {"DIV 7 2 into a single", {}, "dividend; divisor; quotient; stored*; "},
        {"DIV 7 2 into a word", {}, "dividend; divisor; truncated quotient; remainder; w; half test; rounded*; stored; "},
        {"MUL 300 300 into a word", {}, "product; range check; math register; limited*; stored; "},
        {"DDV 2 after 7", {}, "math register; divisor; q; remainder; w; rounded*; stored; "},
    };
    uint32_t dest = 0;
    uint16_t word = 0;
    zekref::StatusWords status{};
    // The fifth argument, 1 or 0, is what the case names call a single or a word destination.
    zekref::ComputeDIV(build, {7, 0}, {2, 0}, 1, &status, &dest, &cases[0].record);
    zekref::ComputeDIV(build, {7, 0}, {2, 0}, 0, &status, &dest, &cases[1].record);
    zekref::ComputeMUL(build, {300, 0}, {300, 0}, 0, &status, &dest, &cases[2].record);
    // DDV's dividend is taken from the status words, so they are cleared and mr6 is set to the 7
    // in the case name.
    status = {};
    status.mr6 = 7;
    zekref::ComputeDDV(2, &status, &word, &cases[3].record);
    bool ok = true;
    for (const Case &c : cases) {
        // The whole text is compared, so the order, the names and the step marked as deciding must
        // all match.
        if (StepNames(c.record) != c.steps) {
            fprintf(stderr, "self-check: the steps of %s are %s, not %s\n", c.call, StepNames(c.record).c_str(),
                    c.steps);
            ok = false;
        }
    }
    return ok;
}
