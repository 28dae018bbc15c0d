// MUL and DIV as plain double steps, for comparison (see peer.h): each
// source widened to double, one double operation, the tests and conversions
// written as double comparisons and casts.
#include "peer.h"

namespace peer {
// Null until PeerUseStatusBlock runs; while it is null, Begin refuses every call, so the handlers
// return 1 without touching operands or flags.
uint16_t *statusBlock = nullptr;
}

ZEK_PEER_EXPORT void PeerUseStatusBlock(uint16_t *block)
{
    peer::statusBlock = block;
}

namespace {

// The double nearest to 3.4028237e38 (bits 0x47F00000026DCFC0).
constexpr double kSingleLimit = 3.4028237e38;

// NaN fails every comparison here, so it sets no flag at all; both zeros set Z.
void FlagsOfDouble(double value)
{
    if (value > kSingleLimit || value < -kSingleLimit)
        peer::Overflow();
    if (value == 0.0)
        peer::SetFlag(kFlagZero);
    else if (value < 0.0)
        peer::SetFlag(kFlagSign);
}

} // namespace

ZEK_PEER_EXPORT int32_t ZEK_HANDLER_CALL HandleMUL(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!peer::Begin(enable, operandCount, 3))
        return 1;
    const double product = peer::Number(&operands[0]) * peer::Number(&operands[1]);
    const Operand *dest = &operands[2];
    if (OperandIsFloat(dest)) {
        FlagsOfDouble(product);
        peer::StoreSingle(dest, product);
        return 1;
    }
    // Truncate clamps first, then the 16-bit check applies: 300 * 300 = 90000 sets overflow, loads
    // 0x5F90 low and 1 high into the math register, and stores 24464 with wrap selected or 32767
    // without.
    const int32_t whole = peer::Truncate(product);
    int32_t result = whole;
    if (whole > 32767 || whole < -32768) {
        peer::Overflow();
        peer::LoadMathRegister(whole & 0xFFFF, whole >> 16);
        if (peer::WrapSelected())
            result = static_cast<int16_t>(whole & 0xFFFF);
        else
            result = whole > 0 ? 32767 : -32768;
    }
    peer::StoreWord(dest, result);
    // Flags come from the stored word, so a wrapped 65536 sets Z although the product is not zero.
    if ((result & 0xFFFF) == 0)
        peer::SetFlag(kFlagZero);
    else if ((result & 0x8000) != 0)
        peer::SetFlag(kFlagSign);
    return 1;
}

ZEK_PEER_EXPORT int32_t ZEK_HANDLER_CALL HandleDIV(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!peer::Begin(enable, operandCount, 3))
        return 1;
    const double a = peer::Number(&operands[0]);
    const double b = peer::Number(&operands[1]);
    const Operand *dest = &operands[2];
    // A zero divisor of either sign stores +infinity into a single whatever the dividend, or 32767
    // into a word.
    if (b == 0.0) {
        if (OperandIsFloat(dest)) {
            *static_cast<uint32_t *>(dest->address) = 0x7F800000u;
        } else {
            peer::StoreWord(dest, 32767);
            peer::LoadMathRegister(0, 32767);
        }
        peer::Overflow();
        return 1;
    }
    if (OperandIsFloat(dest)) {
        const double quotient = a / b;
        FlagsOfDouble(quotient);
        peer::StoreSingle(dest, quotient);
        return 1;
    }
    const int32_t truncated = peer::Truncate(a / b);
    const int32_t remainder = peer::Truncate(a - static_cast<double>(truncated) * b);
    int32_t result = truncated;
    bool overflow = false;
    if (truncated > 32767) {
        result = 32767;
        overflow = true;
    } else if (truncated < -32768) {
        result = -32768;
        overflow = true;
    }
    if (overflow)
        peer::Overflow();
    if (truncated < 0)
        peer::SetFlag(kFlagSign);
    // The math register takes the remainder and the limited quotient before any rounding below.
    peer::LoadMathRegister(remainder, result);
    const bool atLimit = truncated >= 32767 || truncated <= -32768;
    if (overflow && peer::WrapSelected()) {
        result = truncated;
    } else if (remainder != 0 && !atLimit) {
        // w is the divisor over the remainder, truncated, and ±1 means the remainder exceeds half
        // the divisor. For 7 / 2 (quotient 3, remainder 1, w 2, 2 * 1 == 2) the result rounds to
        // 4; for -7 / 2 (quotient -3, remainder -1, w -2) it stays -3.
        const int32_t w = peer::Truncate(b / static_cast<double>(remainder));
        if ((w >= -1 && w <= 1) || ((w == 2 || w == -2) && 2.0 * static_cast<double>(remainder) == b)) {
            // A zero quotient takes its direction from the sources' signs: -2 / 3 gives remainder
            // -2, w -1 and the result -1.
            const bool negative = truncated < 0 || (truncated == 0 && (a < 0.0) != (b < 0.0));
            result += negative ? -1 : 1;
            if (result < 0)
                peer::SetFlag(kFlagSign);
        }
    }
    if ((result & 0xFFFF) == 0)
        peer::SetFlag(kFlagZero);
    peer::StoreWord(dest, result);
    return 1;
}
