// SCL cases.
#include <math.h>

#include "scaling.h"

namespace zektest {

// Each row holds Source, Rate and Offset, whether Dest is a single, and the expected pattern. W
// keeps a word result's low 16 bits, while single rows give raw float bits. RateAndOffset traces
// as 100 x 5000 / 10000 + 3 = 53. WrapsJustAboveRange gives 32767 x 20000 / 10000 = 65534, stored
// as -2, and Wraps40000 gives 40000, stored as 40000 - 65536 = -25536. Halves round away from
// zero, so 0.5 gives 1 and -1.5 gives -2. UpperHalvesIgnored reads only the low halves 0x0064,
// 0x2710 and 0x0000, so it gives 100 x 10000 / 10000 = 100. In SingleSourceWraps, 1.0e9 is
// 0x3B9ACA00, and its low half 0xCA00 is -13824.
const std::vector<SclCase> kSclCases = {
    {"RateAndOffset", Int(100), Int(5000), Int(3), false, W(53)},
    {"HalfAwayFromZero", Int(1), Int(5000), Int(0), false, W(1)},
    {"NegativeHalfAwayFromZero", Int(-1), Int(5000), Int(0), false, W(-1)},
    {"OneAndAHalf", Int(3), Int(5000), Int(0), false, W(2)},
    {"MinusOneAndAHalf", Int(-3), Int(5000), Int(0), false, W(-2)},
    {"BelowHalf", Int(1), Int(4999), Int(0), false, W(0)},
    {"NegativeHalfFromUnitRate", Int(-5000), Int(1), Int(0), false, W(-1)},
    {"NegativeBelowHalf", Int(-4999), Int(1), Int(0), false, W(0)},
    {"NegativeRateAndOffset", Int(10), Int(-5000), Int(-3), false, W(-8)},
    {"Zero", Int(0), Int(5000), Int(0), false, W(0)},
    {"WrapsJustAboveRange", Int(32767), Int(20000), Int(0), false, W(-2)},
    {"Wraps40000", Int(20000), Int(20000), Int(0), false, W(-25536)},
    {"WrapsLargestOperands", Int(32767), Int(32767), Int(32767), false, W(9063)},
    {"WrapsNegativeOperands", Int(-32768), Int(-32768), Int(0), false, W(-23698)},
    // A product of the rate's ten-thousandth part would land just below 14.5.
    {"ProductBeforeDivide", Int(50), Int(2900), Int(0), false, W(15)},
    // v = 1.4999999999999998; multiplying by one ten-thousandth instead of
    // dividing would make it 1.5 and store 2.
    {"DivideNotReciprocal", Flt(0x1.944ep+2f), Flt(0x1.28ce5p+11f), Flt(-0x1.0bf488p-22f), false,
     W(1)},
    {"UpperHalvesIgnored", RawInt(0xABCD0064), RawInt(0x80002710), RawInt(0xFFFF0000), false,
     W(100)},
    {"SingleSourceHalf", Flt(1.5f), Int(10000), Int(0), false, W(2)},
    {"SingleSourceNegativeHalf", Flt(-2.5f), Int(10000), Int(0), false, W(-3)},
    {"SingleSourceWraps", Flt(1.0e9f), Int(10000), Int(0), false, W(-13824)},
    {"SaturatesAbove32Bits", Flt(3.0e9f), Int(10000), Int(0), false, W(-1)},
    {"SaturatesBelow32Bits", Flt(-3.0e9f), Int(10000), Int(0), false, W(0)},
    // v = 0.49999999999999994; v + 0.5 rounds to 1.0 as a double addition.
    {"LargestDoubleBelowHalf", Flt(ldexpf(-1.0f, -54)), Int(10000), Flt(0.5f), false, W(1)},
    {"NegativeZero", Flt(-0.0f), Int(10000), Flt(-0.0f), false, W(0)},
    {"NaNSource", Flt(kNaN), Int(10000), Int(5), false, W(0)},
    {"InfiniteSource", Flt(kInfinity), Int(10000), Int(0), false, W(-1)},
    {"NegativeInfiniteSource", Flt(-kInfinity), Int(10000), Int(0), false, W(0)},
    {"InfiniteTimesZero", Flt(kInfinity), Int(0), Int(7), false, W(0)},
    {"SingleDestHundredths", Int(100), Int(3), Int(0), true, 0x3CF5C28Fu},
    {"SingleDestWhole", Int(12345), Int(10000), Int(0), true, 0x4640E400u},
    {"SingleDestTenThousandth", Flt(1.0f), Flt(1.0f), Int(0), true, 0x38D1B717u},
    {"SingleDestNoWrap", Int(32767), Int(20000), Int(0), true, 0x477FFE00u},
    {"SingleDestTieToEven", Flt(1.0f), Int(10000), Flt(ldexpf(1.0f, -24)), true, 0x3F800000u},
    {"SingleDestTieToEvenUp", Flt(1.0f), Int(10000), Flt(ldexpf(3.0f, -24)), true, 0x3F800002u},
    {"SingleDestOverflows", Flt(3.0e38f), Flt(3.0e38f), Int(0), true, 0x7F800000u},
    {"SingleDestNegativeZero", Flt(-0.0f), Int(10000), Flt(-0.0f), true, 0x80000000u},
    {"SingleDestNaN", Flt(kNaN), Int(10000), Int(0), true, 0x7FC00000u},
    // Integer operands: the integer paths against what the double steps give.
    {"HalfFromOffset", Int(-3), Int(5000), Int(2), false, W(1)},
    {"NegativeHalfFromOffset", Int(-3), Int(5000), Int(1), false, W(-1)},
    {"HairAboveHalf", Int(1), Int(5001), Int(0), false, W(1)},
    {"NegativeHairBeyondHalf", Int(-1), Int(5001), Int(0), false, W(-1)},
    {"LargestValueWraps", Int(-32768), Int(-32768), Int(32767), false, W(9069)},
    {"SingleDestExactOne", Int(1), Int(10000), Int(0), true, 0x3F800000u},
    {"SingleDestNegative", Int(-1), Int(3), Int(0), true, 0xB99D4952u},
    {"SingleDestZeroProduct", Int(-3), Int(0), Int(0), true, 0x00000000u},
    {"SingleDestCancelledToZero", Int(2), Int(5000), Int(-1), true, 0x00000000u},
    {"SingleDestLargestValue", Int(-32768), Int(-32768), Int(32767), true, 0x4808DB4Cu},
    // The exact value 1/10000 rounds to 0x38D1B717; the product's rounding
    // error survives the cancellation and the double steps give one more.
    {"SingleDestCancellationError", Int(-32767), Int(-5103), Int(-16721), true, 0x38D1B718u},
};

// Every row runs with the operands of RateAndOffset. In these rows only an operand count of
// exactly 4 with a nonzero enable stores. Counts of 3, 5 and 0 change nothing even when enabled.
// Enables of -1 and 0x100 are true just as 1 is, so a zero low byte alone does not make a call
// false.
const std::vector<SclCall> kSclCalls = {
    {"Disabled", 0, 4, false},
    {"ThreeOperands", 1, 3, false},
    {"FiveOperands", 1, 5, false},
    {"NoOperands", 1, 0, false},
    {"DisabledFiveOperands", 0, 5, false},
    {"EnableMinusOne", -1, 4, true},
    {"EnableHighBitsOnly", 0x100, 4, true},
};

} // namespace zektest
