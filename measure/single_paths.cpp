// MUL and DIV calls with single sources that take the integer paths: the
// calls the soft-float check traces besides the integer-source ones.
#include <math.h>

#include "path_makers.h"

namespace zekpaths {

namespace {

// Singles of every kind the integer paths take: normal and subnormal, both
// zeros, powers of two, the largest, values near the 16-bit limits, ties,
// quotients at 2^128; infinities and NaNs (MUL only).
const uint32_t kSingles[] = {
    0x00000000u, 0x80000000u, 0x00000001u, 0x00000003u, 0x807FFFFFu, 0x00800000u, 0x3F800000u, 0xBF800000u,
    0x3F000000u, 0x40400000u, 0xC0400000u, 0x402CCCCDu, 0x40200000u, 0x40500000u, 0x41200000u, 0x3DCCCCCDu,
    0x46FFFE00u, 0xC7000000u, 0x47C34F80u, 0x4F000000u, 0x5F800000u, 0x5F800001u, 0x7F7FFFFFu, 0xFF7FFFFFu,
    0x0DA24260u, 0x60AD78ECu, 0x3F800001u, 0x3FC00000u, 0x4B7FFFFFu, 0xCE1DEDF3u, 0xCB07C0E5u,
    0xEE53A345u, 0x2E3B9B56u, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFFFFFFFu, 0x7F800001u,
};
const int32_t kWords[] = {0, 1, -1, 3, -4, 7, 300, -32768, 32767};

Operand Single(uint32_t bits)
{
    return FBits(bits);
}

double Value(const Operand &operand)
{
    if (operand.isFloat) {
        float single;
        memcpy(&single, &operand.value, sizeof single);
        return single;
    }
    return static_cast<int16_t>(operand.value & 0xFFFF);
}

// DIV keeps the double steps for an infinity or a NaN and for an integer
// quotient of 2^16 or more; those are left out (the latter with a margin).
bool DivideTakesIntegerPath(const Operand &a, const Operand &b, bool single)
{
    const double quotient = fabs(Value(a) / Value(b));
    if (!isfinite(Value(a)) || !isfinite(Value(b)))
        return false;
    return single || !(quotient >= 65536.0);
}

} // namespace

std::vector<Path> ExactSinglePaths(ModuleHost &host)
{
    std::vector<Operand> sources;
    for (uint32_t bits : kSingles)
        sources.push_back(Single(bits));
    for (int32_t word : kWords)
        sources.push_back(I(word));
    std::vector<Path> out;
    for (const Operand &a : sources)
        for (const Operand &b : sources) {
            if (!a.isFloat && !b.isFloat)
                continue;
            for (int kind = 0; kind < 3; ++kind) {
                const bool single = kind == 2;
                const uint16_t select = kind == 1 ? kSelectWrapBit : 0;
                const std::string name = "single#" + std::to_string(out.size());
                out.push_back(P(name, "MUL", {a, b, Dest(host, single)}, select));
                if (DivideTakesIntegerPath(a, b, single))
                    out.push_back(P(name, "DIV", {a, b, Dest(host, single)}, select));
            }
        }
    return out;
}

} // namespace zekpaths
