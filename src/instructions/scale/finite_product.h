// k x ScaleMin in SCP's double steps, from ScaleMin's integer significand.
#ifndef ZEK_INSTRUCTIONS_SCALE_FINITE_PRODUCT_H
#define ZEK_INSTRUCTIONS_SCALE_FINITE_PRODUCT_H

#include <stdint.h>

#include "../number_forms.h"
#include "../exact_operand.h"

// The double k x s rounds to, for a normal double k and a nonzero finite
// operand s whose product lies in the normal range (SCP: k between 2^-278
// and 2^278, s between 2^-149 and 2^128).
//
// k's 53-bit significand times s's, moved to its leading one at bit 23, is
// a 77- or 78-bit integer: 2^75 <= product < 2^77, its upper 64 bits hold
// the leading one at bit 43 or 44.  Moved up by 20 or 19 places with the
// next bits of the low word, and a sticky bit 0 for any nonzero bit below,
// it rounds once to 53 bits (ties to even) as the double multiply rounds the
// exact product.
static inline double ProductWithFinite(double k, ExactOperand s)
{
    const uint64_t bits = BitsFromDouble(k);
    const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1u)) | uint64_t{1} << 52;
    const int field = static_cast<int>(bits >> 52 & 0x7FFu);
    const int normalise = __builtin_clz(s.significand) - 8;
    const uint32_t factor = s.significand << normalise; // leading one at bit 23
    const uint64_t low = static_cast<uint64_t>(static_cast<uint32_t>(significand)) * factor;
    const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(significand >> 32)) * factor + (low >> 32);
    const uint32_t lowWord = static_cast<uint32_t>(low);
    // product = high x 2^32 + lowWord.
    const int shift = (high >> 44) != 0 ? 19 : 20;
    uint64_t normal = high << shift | lowWord >> (32 - shift);
    if ((lowWord << shift) != 0)
        normal |= 1u;
    uint64_t kept = normal >> 11;
    const uint32_t rest = static_cast<uint32_t>(normal) & 0x7FFu;
    if (rest > 0x400u || (rest == 0x400u && (kept & 1u) != 0))
        kept += 1; // a carry to 2^53 moves into the exponent field
    // normal x 2^(32 - shift) is the product; its leading one stands for
    // 2^(95 - shift) x 2^(field - 1075) x 2^(s's exponent - normalise).
    const int exponent = 95 - shift + field - 1075 + s.exponent - normalise;
    const uint64_t sign = ((bits >> 63) != 0) != s.negative ? kDoubleSignBit : 0u;
    return DoubleFromBits(sign | ((static_cast<uint64_t>(exponent + 1022) << 52) + kept));
}

#endif
