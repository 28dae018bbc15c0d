// DIV: Dest = Src A / Src B, rounded to nearest (halves toward +infinity) for
// an integer Dest, with division by zero, the limits and the wrap.
#include "arith.h"

namespace zektest {
namespace arith {

// With a word Dest, the math register holds the truncated quotient and remainder as DDV does. A
// remainder of at least half the divisor moves the result toward +infinity, so 7/2 stores 4 while
// -7/2 stores -3 and -1/2 stores 0 with Z. Division by zero stores 32767 even under kWrap, or
// +infinity (0x7F800000) whatever the signs for a single Dest. Wrapping keeps the low 16 bits, so
// 100000 becomes 100000 - 131072 = -31072. Single Dest rows leave the math register unchanged.
const std::vector<ArithCase> kDivCases = {
    // Division by zero, either zero, whatever the dividend.
    {"Int7By0", {I(7), I(0)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0x0000)},
    {"IntMinus7By0", {I(-7), I(0)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0x0000)},
    {"Int0By0", {I(0), I(0)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0x0000)},
    {"Int7By0SelectDoesNotWrap", {I(7), I(0)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0x0000), kWrap},
    {"SingleNaNBy0", {F(kNaN), F(0.0f)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0x0000)},
    {"Single7ByMinusZeroIntoInt", {F(7.0f), F(-0.0f)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0x0000)},
    {"Single7By0IntoSingle", {F(7.0f), F(0.0f)}, kToSingle, SingleBits(0x7F800000u), V | FAULT, kUnchanged},
    {"SingleMinus7By0IntoSingle", {F(-7.0f), F(0.0f)}, kToSingle, SingleBits(0x7F800000u), V | FAULT, kUnchanged},
    {"SingleMinus7ByMinusZeroIntoSingle", {F(-7.0f), F(-0.0f)}, kToSingle, SingleBits(0x7F800000u), V | FAULT, kUnchanged},
    {"Int7By0IntoSingle", {I(7), I(0)}, kToSingle, SingleBits(0x7F800000u), V | FAULT, kUnchanged},

    // Integer sources: the remainder test, halves toward +infinity.
    {"Int7By2", {I(7), I(2)}, kToWord, Word(4), 0, MR(0x0003, 0x0001)},
    {"IntMinus7By2", {I(-7), I(2)}, kToWord, Word(-3), S, MR(0xFFFD, 0xFFFF)},
    {"Int7ByMinus2", {I(7), I(-2)}, kToWord, Word(-3), S, MR(0xFFFD, 0x0001)},
    {"IntMinus7ByMinus2", {I(-7), I(-2)}, kToWord, Word(4), 0, MR(0x0003, 0xFFFF)},
    {"Int5By3", {I(5), I(3)}, kToWord, Word(2), 0, MR(0x0001, 0x0002)},
    {"IntMinus5By3", {I(-5), I(3)}, kToWord, Word(-2), S, MR(0xFFFF, 0xFFFE)},
    {"Int8By5", {I(8), I(5)}, kToWord, Word(2), 0, MR(0x0001, 0x0003)},
    {"Int8By5WithSelect", {I(8), I(5)}, kToWord, Word(2), 0, MR(0x0001, 0x0003), kWrap},
    {"Int1By3", {I(1), I(3)}, kToWord, Word(0), Z, MR(0x0000, 0x0001)},
    {"Int2By3", {I(2), I(3)}, kToWord, Word(1), 0, MR(0x0000, 0x0002)},
    {"IntMinus2By3", {I(-2), I(3)}, kToWord, Word(-1), S, MR(0x0000, 0xFFFE)},
    {"Int2ByMinus3", {I(2), I(-3)}, kToWord, Word(-1), S, MR(0x0000, 0x0002)},
    {"IntMinus1By3", {I(-1), I(3)}, kToWord, Word(0), Z, MR(0x0000, 0xFFFF)},
    {"Int3By7BelowTheHalf", {I(3), I(7)}, kToWord, Word(0), Z, MR(0x0000, 0x0003)},
    {"Int4By7AboveTheHalf", {I(4), I(7)}, kToWord, Word(1), 0, MR(0x0000, 0x0004)},
    {"Int1By2", {I(1), I(2)}, kToWord, Word(1), 0, MR(0x0000, 0x0001)},
    {"IntMinus1By2", {I(-1), I(2)}, kToWord, Word(0), Z, MR(0x0000, 0xFFFF)},
    {"Int1ByMinus2", {I(1), I(-2)}, kToWord, Word(0), Z, MR(0x0000, 0x0001)},
    {"Int3By2", {I(3), I(2)}, kToWord, Word(2), 0, MR(0x0001, 0x0001)},
    {"IntMinus3By2", {I(-3), I(2)}, kToWord, Word(-1), S, MR(0xFFFF, 0xFFFF)},
    {"IntMinus5By2", {I(-5), I(2)}, kToWord, Word(-2), S, MR(0xFFFE, 0xFFFF)},
    {"Int0By5", {I(0), I(5)}, kToWord, Word(0), Z, MR(0x0000, 0x0000)},

    // The limits: at the limit no rounding; beyond it clamp or wrap.
    {"Int32767ByMinus1", {I(32767), I(-1)}, kToWord, Word(-32767), S, MR(0x8001, 0x0000)},
    {"IntMinus32768By1", {I(-32768), I(1)}, kToWord, Word(-32768), S, MR(0x8000, 0x0000)},
    {"IntMinus32768ByMinus1Clamps", {I(-32768), I(-1)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0x0000)},
    {"IntMinus32768ByMinus1WrapsSignFollowsQuotient", {I(-32768), I(-1)}, kToWord, Word(-32768), V | FAULT, MR(0x7FFF, 0x0000), kWrap},
    {"Single100000By1Clamps", {F(100000.0f), F(1.0f)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0x0000)},
    {"Single100000By1Wraps", {F(100000.0f), F(1.0f)}, kToWord, Word(-31072), V | FAULT, MR(0x7FFF, 0x0000), kWrap},
    {"SingleMinus100000By1Clamps", {F(-100000.0f), F(1.0f)}, kToWord, Word(-32768), V | S | FAULT, MR(0x8000, 0x0000)},
    {"SingleMinus100000By1Wraps", {F(-100000.0f), F(1.0f)}, kToWord, Word(31072), V | S | FAULT, MR(0x8000, 0x0000), kWrap},
    {"Single65536By1WrapsToZero", {F(65536.0f), F(1.0f)}, kToWord, Word(0), V | Z | FAULT, MR(0x7FFF, 0x0000), kWrap},
    {"Single98303By3AtTheLimitNotRounded", {F(98303.0f), F(3.0f)}, kToWord, Word(32767), 0, MR(0x7FFF, 0x0002)},
    {"SingleMinus98303By3RoundsOntoTheLimit", {F(-98303.0f), F(3.0f)}, kToWord, Word(-32768), S, MR(0x8001, 0xFFFE)},
    {"Single65533By2RoundsOntoTheTop", {F(65533.0f), F(2.0f)}, kToWord, Word(32767), 0, MR(0x7FFE, 0x0001)},
    {"SingleMinus65535By2HalfNotRounded", {F(-65535.0f), F(2.0f)}, kToWord, Word(-32767), S, MR(0x8001, 0xFFFF)},
    {"SingleMinus65537By2AtTheLimit", {F(-65537.0f), F(2.0f)}, kToWord, Word(-32768), S, MR(0x8000, 0xFFFF)},
    {"SingleInfinityBy2SaturatesAndClamps", {F(kInfinity), F(2.0f)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0xFFFF)},
    {"SingleInfinityBy2SaturatesAndWraps", {F(kInfinity), F(2.0f)}, kToWord, Word(-1), V | FAULT, MR(0x7FFF, 0xFFFF), kWrap},

    // Single sources into an integer Dest: only the remainder's integer part counts.
    {"Single6_4By0_5", {F(6.4f), F(0.5f)}, kToWord, Word(12), 0, MR(0x000C, 0x0000)},
    {"Single7_5By2", {F(7.5f), F(2.0f)}, kToWord, Word(4), 0, MR(0x0003, 0x0001)},
    {"MixedInt7BySingle2", {I(7), F(2.0f)}, kToWord, Word(4), 0, MR(0x0003, 0x0001)},
    {"SingleExactHalfOfLargeSourcesDoublesTheRemainderExactly", {F(3221225472.0f), F(2147483648.0f)}, kToWord, Word(2), 0, MR(0x0001, 0x0000)},
    {"SingleSaturatedRemainderMissesTheHalf", {F(6442450944.0f), F(4294967296.0f)}, kToWord, Word(1), 0, MR(0x0001, 0xFFFF)},
    // Signs of quotients below one: past the half away from zero with S, an
    // exact half only when positive.
    {"SingleMinus3ByInt4RoundsToMinus1", {F(-3.0f), I(4)}, kToWord, Word(-1), S, MR(0x0000, 0xFFFD)},
    {"SingleMinus3By4RoundsToMinus1", {F(-3.0f), F(4.0f)}, kToWord, Word(-1), S, MR(0x0000, 0xFFFD)},
    {"Single3ByMinus4RoundsToMinus1", {F(3.0f), F(-4.0f)}, kToWord, Word(-1), S, MR(0x0000, 0x0003)},
    {"SingleMinus3ByMinus4RoundsTo1", {F(-3.0f), F(-4.0f)}, kToWord, Word(1), 0, MR(0x0000, 0xFFFD)},
    {"SingleMinus2By4HalfNotRounded", {F(-2.0f), F(4.0f)}, kToWord, Word(0), Z, MR(0x0000, 0xFFFE)},
    {"Single2By4HalfRoundsUp", {F(2.0f), F(4.0f)}, kToWord, Word(1), 0, MR(0x0000, 0x0002)},
    {"SingleMinus7_5By2IntegerRemainderAtTheHalfNotRounded", {F(-7.5f), F(2.0f)}, kToWord, Word(-3), S, MR(0xFFFD, 0xFFFF)},
    {"SingleNaNDividendIntoInt", {F(kNaN), I(3)}, kToWord, Word(0), Z, MR(0x0000, 0x0000)},
    {"SingleNaNDivisorIsNoDivisionByZero", {I(3), F(kNaN)}, kToWord, Word(0), Z, MR(0x0000, 0x0000)},
    {"SingleByInfinityIntoInt", {F(5.0f), F(kInfinity)}, kToWord, Word(0), Z, MR(0x0000, 0x0000)},

    // Into a single Dest: the double quotient, the limit L; no math register.
    {"Single1By3IntoSingle", {F(1.0f), F(3.0f)}, kToSingle, SingleBits(0x3EAAAAABu), 0, kUnchanged},
    {"Int1By3IntoSingle", {I(1), I(3)}, kToSingle, SingleBits(0x3EAAAAABu), 0, kUnchanged},
    {"SingleMinus2By3IntoSingle", {F(-2.0f), F(3.0f)}, kToSingle, SingleBits(0xBF2AAAABu), S, kUnchanged},
    {"Single1e30By1eMinus30Overflows", {F(1e30f), F(1e-30f)}, kToSingle, SingleBits(0x7F800000u), V | FAULT, kUnchanged},
    {"SingleMinus1e30By1eMinus30Overflows", {F(-1e30f), F(1e-30f)}, kToSingle, SingleBits(0xFF800000u), V | S | FAULT, kUnchanged},
    {"Single2p127ByHalfIsNotBeyondTheLimit", {FBits(0x7F000000u), F(0.5f)}, kToSingle, SingleBits(0x7F800000u), 0, kUnchanged},
    {"Single0By5IntoSingle", {F(0.0f), F(5.0f)}, kToSingle, Single(0.0f), Z, kUnchanged},
    {"SingleMinusZeroBy5IntoSingle", {F(-0.0f), F(5.0f)}, kToSingle, SingleBits(0x80000000u), Z, kUnchanged},
    {"SingleTinyByHugeUnderflowsWithoutZ", {F(-1e-30f), F(1e30f)}, kToSingle, SingleBits(0x80000000u), S, kUnchanged},
    // Subnormal quotients round at their own position, a tie to even.
    {"SingleSmallestSubnormalBy2TiesToZeroWithoutZ", {FBits(0x00000001u), F(2.0f)}, kToSingle, SingleBits(0x00000000u), 0, kUnchanged},
    {"SingleThreeSubnormalUnitsBy2TiesToEven", {FBits(0x00000003u), F(2.0f)}, kToSingle, SingleBits(0x00000002u), 0, kUnchanged},
    {"SingleMinusSmallestNormalBy3", {FBits(0x80800000u), F(3.0f)}, kToSingle, SingleBits(0x802AAAABu), S, kUnchanged},
    {"SingleMaxBy0_5JustBeyondTheLimit", {FBits(0x7F7FFFFFu), F(0.5f)}, kToSingle, SingleBits(0x7F800000u), V | FAULT, kUnchanged},
    {"SingleNaNIntoSingle", {F(kNaN), F(3.0f)}, kToSingle, SingleBits(0x7FC00000u), 0, kUnchanged},
    {"SingleNaNDivisorIntoSingle", {F(3.0f), FBits(0xFFC00001u)}, kToSingle, SingleBits(0x7FC00000u), 0, kUnchanged},
};

} // namespace arith
} // namespace zektest
