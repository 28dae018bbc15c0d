/*
 * Draws a single-precision bit pattern in one of four equally likely ways: a listed value,
 * possibly nudged, with a random sign; a listed bit pattern with a random sign; an integer or half
 * between -100000 and 100000.5; or 32 random bits.
 */
#include "random_values.h"

#include <string.h>

uint32_t InterestingSingle(Random *random)
{
    static const float kValues[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 0.49999997f, 0.50000006f,
                                    2.7f, 0.9f, 32767.0f, 32767.5f, 32768.0f, 32768.5f, 65535.0f,
                                    65536.0f, 98303.0f, 100000.0f, 2147483520.0f, 2147483648.0f,
                                    4294967296.0f, 1e9f, 3e9f, 1e20f, 1.8446744e19f, 1e30f, 1e-30f,
                                    3.4028235e38f, 1.17549435e-38f, 1e-45f, 0.0001f, 10000.0f};
    static const uint32_t kBits[] = {0x7F800000u, 0x7FC00000u, 0x7F800001u, 0x7FFFFFFFu, 0x00000001u,
                                     0x007FFFFFu, 0x00400000u, 0x7F7FFFFFu, 0x5F800000u};
    // Drawn for every call but used only by the first two cases.
    const uint32_t sign = random->Below(2) ? 0x80000000u : 0;
    switch (random->Below(4)) {
    case 0: {
        // A listed value, perhaps nudged by up to two units in the last place.
        const float v = random->OneOf(kValues);
        uint32_t bits;
        memcpy(&bits, &v, sizeof bits);
        const int nudge = static_cast<int>(random->Below(5)) - 2;
        // Only magnitudes above 2 are nudged, so the pattern cannot drop below 1; for example
        // 1.0f, 0x3F800000, nudged by -2 becomes 0x3F7FFFFE.
        if (random->Below(2) && (bits & 0x7FFFFFFFu) > 2)
            bits = static_cast<uint32_t>(static_cast<int64_t>(bits) + nudge);
        return bits | sign;
    }
    case 1:
        return random->OneOf(kBits) | sign;
    case 2: {
        // An integer or a half of moderate size.
        const int32_t whole = static_cast<int32_t>(random->Below(200001)) - 100000;
        const float v = static_cast<float>(whole) + (random->Below(2) ? 0.5f : 0.0f);
        uint32_t bits;
        memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    default:
        return static_cast<uint32_t>(random->Next());
    }
}
