// MUL: Dest = Src A x Src B, with the 16-bit range enforced by clamping or
// wrapping and the single range checked against its limit.
#include "arith.h"

namespace zektest {
namespace arith {

// An integer product is only written to the math register when it overflows 16 bits. 182x182 =
// 33124 = 0x00008164 clamps to 32767, or under kWrap stores 0x8164 as -32412 with S. 300x300 =
// 90000 = 0x00015F90 wraps to 0x5F90 = 24464. Single or mixed sources into a word Dest truncate,
// so 2.7x3 stores 8. Products past 32 bits saturate to 0x7FFFFFFF or 0x80000000 before the clamp
// or wrap. This is why 1e20 squared wraps to -1 and -1e20x1e20 wraps to 0 with Z.
const std::vector<ArithCase> kMulCases = {
    // Integer sources into an integer Dest.
    {"Int3x4", {I(3), I(4)}, kToWord, Word(12), 0, kUnchanged},
    {"Int181x181", {I(181), I(181)}, kToWord, Word(32761), 0, kUnchanged},
    {"Int32767x1AtTheTopIsNoOverflow", {I(32767), I(1)}, kToWord, Word(32767), 0, kUnchanged},
    {"IntMinus32768x1AtTheBottomIsNoOverflow", {I(-32768), I(1)}, kToWord, Word(-32768), S, kUnchanged},
    {"Int182x182Clamps", {I(182), I(182)}, kToWord, Word(32767), V | FAULT, MR(0x0000, 0x8164)},
    {"Int182x182WrapsWithSignFromStoredWord", {I(182), I(182)}, kToWord, Word(-32412), V | S | FAULT, MR(0x0000, 0x8164), kWrap},
    {"Int300x300Clamps", {I(300), I(300)}, kToWord, Word(32767), V | FAULT, MR(0x0001, 0x5F90)},
    {"Int300x300Wraps", {I(300), I(300)}, kToWord, Word(24464), V | FAULT, MR(0x0001, 0x5F90), kWrap},
    {"IntMinus32768xMinus1Clamps", {I(-32768), I(-1)}, kToWord, Word(32767), V | FAULT, MR(0x0000, 0x8000)},
    {"IntMinus32768xMinus1Wraps", {I(-32768), I(-1)}, kToWord, Word(-32768), V | S | FAULT, MR(0x0000, 0x8000), kWrap},
    {"IntMinus32768SquaredClamps", {I(-32768), I(-32768)}, kToWord, Word(32767), V | FAULT, MR(0x4000, 0x0000)},
    {"IntMinus32768SquaredWrapsToZero", {I(-32768), I(-32768)}, kToWord, Word(0), V | Z | FAULT, MR(0x4000, 0x0000), kWrap},
    {"IntMinus200x200Clamps", {I(-200), I(200)}, kToWord, Word(-32768), V | S | FAULT, MR(0xFFFF, 0x63C0)},
    {"IntMinus200x200WrapsPositive", {I(-200), I(200)}, kToWord, Word(25536), V | FAULT, MR(0xFFFF, 0x63C0), kWrap},
    {"Int0xMinus5", {I(0), I(-5)}, kToWord, Word(0), Z, kUnchanged},
    {"IntMinus1x1", {I(-1), I(1)}, kToWord, Word(-1), S, kUnchanged},
    {"IntSelectWithoutOverflowChangesNothing", {I(-3), I(4)}, kToWord, Word(-12), S, kUnchanged, kWrap},
    {"IntUpperHalfOfValueIgnored", {Raw(0xFFFF0003u, 0), Raw(0x12340004u, 0)}, kToWord, Word(12), 0, kUnchanged},

    // Integer sources into a single Dest: no range check, no math register.
    {"Int300x300IntoSingle", {I(300), I(300)}, kToSingle, Single(90000.0f), 0, kUnchanged},
    {"IntMinus32768SquaredIntoSingle", {I(-32768), I(-32768)}, kToSingle, Single(1073741824.0f), 0, kUnchanged},
    {"IntMinus3x4IntoSingle", {I(-3), I(4)}, kToSingle, Single(-12.0f), S, kUnchanged},
    {"Int0x5IntoSingle", {I(0), I(5)}, kToSingle, Single(0.0f), Z, kUnchanged},
    {"IntMinus1x0IntoSingleIsMinusZero", {I(-1), I(0)}, kToSingle, SingleBits(0x80000000u), Z, kUnchanged},
    // Products beyond 24 bits round to the nearest single, a tie to even.
    {"Int12345x6789IntoSingleRounds", {I(12345), I(6789)}, kToSingle, SingleBits(0x4C9FDAF4u), 0, kUnchanged},
    {"Int4097x4099IntoSingleTieToEven", {I(4097), I(4099)}, kToSingle, SingleBits(0x4B802002u), 0, kUnchanged},

    // Single and mixed sources into an integer Dest: truncation, saturation.
    {"Single2_7x3Truncates", {F(2.7f), F(3.0f)}, kToWord, Word(8), 0, kUnchanged},
    {"SingleMinus2_7x3Truncates", {F(-2.7f), F(3.0f)}, kToWord, Word(-8), S, kUnchanged},
    {"MixedInt3xSingle2_5", {I(3), F(2.5f)}, kToWord, Word(7), 0, kUnchanged},
    {"Single1e20SquaredSaturatesAndClamps", {F(1e20f), F(1e20f)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0xFFFF)},
    {"Single1e20SquaredSaturatesAndWraps", {F(1e20f), F(1e20f)}, kToWord, Word(-1), V | S | FAULT, MR(0x7FFF, 0xFFFF), kWrap},
    {"SingleMinus1e20x1e20SaturatesAndClamps", {F(-1e20f), F(1e20f)}, kToWord, Word(-32768), V | S | FAULT, MR(0x8000, 0x0000)},
    {"SingleMinus1e20x1e20SaturatesAndWrapsToZero", {F(-1e20f), F(1e20f)}, kToWord, Word(0), V | Z | FAULT, MR(0x8000, 0x0000), kWrap},
    {"SingleInfinityx2Saturates", {F(kInfinity), F(2.0f)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0xFFFF)},
    {"SingleNaNIntoIntIsZero", {F(kNaN), I(3)}, kToWord, Word(0), Z, kUnchanged},
    {"SingleInfinityx0IsNaNIntoInt", {F(kInfinity), I(0)}, kToWord, Word(0), Z, kUnchanged},
    {"SingleAllOnesIsFloatCounts", {Raw(0x40000000u, 0xFFFFFFFFu), I(3)}, kToWord, Word(6), 0, kUnchanged},

    // Single sources into a single Dest: the limit L, zero and sign from the double.
    {"Single2_7x3NearestSingle", {F(2.7f), F(3.0f)}, kToSingle, SingleBits(0x4101999Au), 0, kUnchanged},
    {"MixedInt3xSingle2_5IntoSingle", {I(3), F(2.5f)}, kToSingle, Single(7.5f), 0, kUnchanged},
    {"Single1e20SquaredOverflows", {F(1e20f), F(1e20f)}, kToSingle, SingleBits(0x7F800000u), V | FAULT, kUnchanged},
    {"SingleMinus1e20x1e20Overflows", {F(-1e20f), F(1e20f)}, kToSingle, SingleBits(0xFF800000u), V | S | FAULT, kUnchanged},
    {"Single2p64xJustAbove2p64IsBeyondTheLimit", {F(18446744073709551616.0f), FBits(0x5F800001u)}, kToSingle, SingleBits(0x7F800000u), V | FAULT, kUnchanged},
    {"SingleThreeSubnormalUnitsxHalfTiesToEven", {FBits(0x00000003u), F(0.5f)}, kToSingle, SingleBits(0x00000002u), 0, kUnchanged},
    {"SingleMinusSmallestSubnormalxHalfTiesToMinusZero", {FBits(0x80000001u), F(0.5f)}, kToSingle, SingleBits(0x80000000u), S, kUnchanged},
    {"SingleSubnormalx3GrowsIntoNormal", {FBits(0x00400001u), F(3.0f)}, kToSingle, SingleBits(0x00C00003u), 0, kUnchanged},
    {"Single2p64SquaredIsNotBeyondTheLimit", {F(18446744073709551616.0f), F(18446744073709551616.0f)}, kToSingle, SingleBits(0x7F800000u), 0, kUnchanged},
    {"SingleMinus2p64x2p64IsNotBeyondTheLimit", {F(-18446744073709551616.0f), F(18446744073709551616.0f)}, kToSingle, SingleBits(0xFF800000u), S, kUnchanged},
    {"SingleLargestx1Unchanged", {FBits(0x7F7FFFFFu), F(1.0f)}, kToSingle, SingleBits(0x7F7FFFFFu), 0, kUnchanged},
    {"SingleTinySquaredStoresZeroWithoutZ", {F(1e-30f), F(1e-30f)}, kToSingle, SingleBits(0x00000000u), 0, kUnchanged},
    {"SingleMinusTinyxTinyStoresMinusZeroWithS", {F(-1e-30f), F(1e-30f)}, kToSingle, SingleBits(0x80000000u), S, kUnchanged},
    {"SingleZeroxMinus5IsMinusZeroWithZ", {F(0.0f), F(-5.0f)}, kToSingle, SingleBits(0x80000000u), Z, kUnchanged},
    {"SingleNaNIntoSingleSetsNoFlag", {F(kNaN), F(2.0f)}, kToSingle, SingleBits(0x7FC00000u), 0, kUnchanged},
    {"SingleNegativeNaNIntoSingleIsTheOneNaN", {FBits(0xFFC00001u), F(-2.0f)}, kToSingle, SingleBits(0x7FC00000u), 0, kUnchanged},
    {"SingleInfinityxMinus1IntoSingle", {F(kInfinity), I(-1)}, kToSingle, SingleBits(0xFF800000u), V | S | FAULT, kUnchanged},
};

} // namespace arith
} // namespace zektest
