// The arithmetic instructions' cases (arith.h), one table per instruction.
#include "arith.h"

namespace zektest {
namespace arith {

// ABS: Dest = |Source|; the integer -32768 sets the overflow flag and is
// stored unchanged.  No other flag, no math register, no fault bit.
const std::vector<ArithCase> kAbsCases = {
    // Integer source.
    {"Int5", {I(5)}, kToWord, Word(5), 0, kUnchanged},
    {"IntMinus5", {I(-5)}, kToWord, Word(5), 0, kUnchanged},
    {"Int32767", {I(32767)}, kToWord, Word(32767), 0, kUnchanged},
    {"IntMinus32767", {I(-32767)}, kToWord, Word(32767), 0, kUnchanged},
    {"Int0SetsNoZero", {I(0)}, kToWord, Word(0), 0, kUnchanged},
    {"IntMinus32768StoredUnchanged", {I(-32768)}, kToWord, Word(-32768), V, kUnchanged},
    {"IntMinus32768WithSelectStillUnchanged", {I(-32768)}, kToWord, Word(-32768), V, kUnchanged, kWrap},
    {"IntMinus32768IntoSingle", {I(-32768)}, kToSingle, Single(32768.0f), V, kUnchanged},
    {"IntMinus7IntoSingle", {I(-7)}, kToSingle, Single(7.0f), 0, kUnchanged},
    {"IntUpperHalfOfValueIgnored", {Raw(0xABCD0005u, 0)}, kToWord, Word(5), 0, kUnchanged},
    {"IntUpperHalfIgnoredForMinus32768", {Raw(0x12348000u, 0)}, kToWord, Word(-32768), V, kUnchanged},

    // Single source into an integer Dest: truncation, no range check.
    {"Single2_7Truncates", {F(2.7f)}, kToWord, Word(2), 0, kUnchanged},
    {"SingleMinus2_7Truncates", {F(-2.7f)}, kToWord, Word(2), 0, kUnchanged},
    {"SingleMinus0_9", {F(-0.9f)}, kToWord, Word(0), 0, kUnchanged},
    {"SingleMinusZeroIntoInt", {F(-0.0f)}, kToWord, Word(0), 0, kUnchanged},
    {"SingleMinus32768IsNoOverflow", {F(-32768.0f)}, kToWord, Word(-32768), 0, kUnchanged},
    {"Single40000_5Wraps", {F(40000.5f)}, kToWord, Word(-25536), 0, kUnchanged},
    {"Single65536WrapsToZero", {F(65536.0f)}, kToWord, Word(0), 0, kUnchanged},
    {"SingleBelow2p31", {F(2147483520.0f)}, kToWord, Word(-128), 0, kUnchanged},
    {"SingleMinus2p31Saturates", {F(-2147483648.0f)}, kToWord, Word(-1), 0, kUnchanged},
    {"SingleMinus3e9Saturates", {F(-3.0e9f)}, kToWord, Word(-1), 0, kUnchanged},
    {"SingleMinusInfinitySaturates", {F(-kInfinity)}, kToWord, Word(-1), 0, kUnchanged},
    {"SingleNaNIntoIntIsZero", {F(kNaN)}, kToWord, Word(0), 0, kUnchanged},

    // Single source into a single Dest: the sign cleared.
    {"SingleMinus0_0015", {F(-0.0015f)}, kToSingle, SingleBits(0x3AC49BA6u), 0, kUnchanged},
    {"Single0_0015", {F(0.0015f)}, kToSingle, SingleBits(0x3AC49BA6u), 0, kUnchanged},
    {"SingleMinusZero", {F(-0.0f)}, kToSingle, SingleBits(0x00000000u), 0, kUnchanged},
    {"SingleMinusLargest", {FBits(0xFF7FFFFFu)}, kToSingle, SingleBits(0x7F7FFFFFu), 0, kUnchanged},
    {"SingleMinusSmallestSubnormal", {FBits(0x80000001u)}, kToSingle, SingleBits(0x00000001u), 0, kUnchanged},
    {"SingleMinusInfinity", {F(-kInfinity)}, kToSingle, SingleBits(0x7F800000u), 0, kUnchanged},
    {"SingleNegativeNaNIsTheOneNaN", {FBits(0xFFC00001u)}, kToSingle, SingleBits(0x7FC00000u), 0, kUnchanged},
};

// DDV: Dest = math register / Source, in integers, rounded to nearest with
// halves away from zero; the math register is overwritten every time.
namespace {

// The dividend is the math register before the call.
ArithCase Ddv(const char *name, int32_t dividend, Src source, Stored stored, uint32_t outcome,
              int32_t mathRegisterAfter)
{
    // Fixes the destination to a word and the select to kClamp. It also puts the dividend in
    // mathRegisterBefore, so each row starts from its own register rather than
    // kMathRegisterMarker. A dividend of 100000 is the register 0x0001:0x86A0, read as word 7 :
    // word 6. Rows that need a single destination or kWrap cannot come through here, so they are
    // written as full ArithCase initializers at the end of the table.
    return {name, {source}, kToWord, stored, outcome, mathRegisterAfter, kClamp, dividend};
}

} // namespace

// The register after holds the truncated quotient in word 7 and the remainder, signed like the
// dividend, in word 6, while the stored word is the rounded quotient. For example, 100000 / 7 is
// 14285 (0x37CD) remainder 5, and since 2 x 5 >= 7 the store is 14286. A zero divisor, or a
// quotient beyond the word range, stores 32767 or -32768 with V and FAULT and leaves 0x7FFF or
// 0x8000 in word 7. Word 6 is then zero unless a remainder is left, as in 1000001 / 10. Rounding
// never crosses a limit: 65535 / 2 is 32767 remainder 1 and is stored as 32767.
const std::vector<ArithCase> kDdvCases = {
    // Division by zero and the 32-bit overflow.
    Ddv("By0", 12345, I(0), Word(32767), V | FAULT, MR(0x7FFF, 0x0000)),
    Ddv("NegativeBy0", -1, I(0), Word(32767), V | FAULT, MR(0x7FFF, 0x0000)),
    Ddv("MinBy0UpperHalfOfValueIgnored", INT32_MIN, Raw(0xFFFF0000u, 0), Word(32767), V | FAULT, MR(0x7FFF, 0x0000)),
    Ddv("MinByMinus1", INT32_MIN, I(-1), Word(32767), V | FAULT, MR(0x7FFF, 0x0000)),
    Ddv("MaxBy1", INT32_MAX, I(1), Word(32767), V | FAULT, MR(0x7FFF, 0x0000)),
    Ddv("MinBy1", INT32_MIN, I(1), Word(-32768), V | S | FAULT, MR(0x8000, 0x0000)),
    Ddv("Minus1000000By10", -1000000, I(10), Word(-32768), V | S | FAULT, MR(0x8000, 0x0000)),
    Ddv("Minus65538By2", -65538, I(2), Word(-32768), V | S | FAULT, MR(0x8000, 0x0000)),
    Ddv("1000000By10", 1000000, I(10), Word(32767), V | FAULT, MR(0x7FFF, 0x0000)),
    Ddv("1000001By10ClampsWithRemainder", 1000001, I(10), Word(32767), V | FAULT, MR(0x7FFF, 0x0001)),

    // Rounding: halves away from zero, whatever the signs.
    Ddv("100000By7", 100000, I(7), Word(14286), 0, MR(0x37CD, 0x0005)),
    Ddv("7By2", 7, I(2), Word(4), 0, MR(0x0003, 0x0001)),
    Ddv("Minus7By2", -7, I(2), Word(-4), S, MR(0xFFFD, 0xFFFF)),
    Ddv("7ByMinus2", 7, I(-2), Word(-4), S, MR(0xFFFD, 0x0001)),
    Ddv("Minus7ByMinus2", -7, I(-2), Word(4), 0, MR(0x0003, 0xFFFF)),
    Ddv("5By2", 5, I(2), Word(3), 0, MR(0x0002, 0x0001)),
    Ddv("Minus5By2", -5, I(2), Word(-3), S, MR(0xFFFE, 0xFFFF)),
    Ddv("1By2", 1, I(2), Word(1), 0, MR(0x0000, 0x0001)),
    Ddv("Minus1By2", -1, I(2), Word(-1), S, MR(0x0000, 0xFFFF)),
    Ddv("1ByMinus2", 1, I(-2), Word(-1), S, MR(0x0000, 0x0001)),
    Ddv("2By3", 2, I(3), Word(1), 0, MR(0x0000, 0x0002)),
    Ddv("Minus2By3", -2, I(3), Word(-1), S, MR(0x0000, 0xFFFE)),
    Ddv("2ByMinus3", 2, I(-3), Word(-1), S, MR(0x0000, 0x0002)),
    Ddv("Minus1By3", -1, I(3), Word(0), Z, MR(0x0000, 0xFFFF)),
    Ddv("3By7BelowTheHalf", 3, I(7), Word(0), Z, MR(0x0000, 0x0003)),
    Ddv("Minus4By7AboveTheHalf", -4, I(7), Word(-1), S, MR(0x0000, 0xFFFC)),
    Ddv("49152ByMinus32768HalfAway", 49152, I(-32768), Word(-2), S, MR(0xFFFF, 0x4000)),
    Ddv("0By5", 0, I(5), Word(0), Z, MR(0x0000, 0x0000)),

    // At the limit a quotient is never rounded.
    Ddv("65535By2AtTheLimit", 65535, I(2), Word(32767), 0, MR(0x7FFF, 0x0001)),
    Ddv("65536By2Is32768AndClamps", 65536, I(2), Word(32767), V | FAULT, MR(0x7FFF, 0x0000)),
    Ddv("98303By3AtTheLimit", 98303, I(3), Word(32767), 0, MR(0x7FFF, 0x0002)),
    Ddv("327665By10RoundsOntoTheTop", 327665, I(10), Word(32767), 0, MR(0x7FFE, 0x0005)),
    Ddv("Minus98303By3RoundsOntoTheBottom", -98303, I(3), Word(-32768), S, MR(0x8001, 0xFFFE)),
    Ddv("Minus98305By3AtTheLimit", -98305, I(3), Word(-32768), S, MR(0x8000, 0xFFFF)),

    // isFloat plays no part: the low half of value, and a 16-bit store.
    Ddv("SourceIsFloatIgnored", 100000, Raw(0x40400007u, 1), Word(14286), 0, MR(0x37CD, 0x0005)),
    {"DestIsFloatIgnored", {I(7)}, kToSingle, Word(14286), 0, MR(0x37CD, 0x0005), kClamp, 100000},
    {"SelectIsNotRead", {I(10)}, kToWord, Word(32767), V | FAULT, MR(0x7FFF, 0x0000), kWrap, 1000000},
};

// Flags here are a 16-bit word, so the FAULT bit cannot appear. Traced from zero: 300 x 300 =
// 90000 clamps and leaves 90000 behind, 3 x 4 fits so 90000 stays, and DDV by 7 gives 12857
// remainder 1 (0x3239:0x0001). The next DDV divides 0x32390001 by 2, overflows, and keeps its
// remainder 1 beside 0x7FFF. The wrapped 182 x 182 = 33124 is then divided exactly by -182. DIV -7
// / 2 leaves 0xFFFD:0xFFFF, and the last DDV divides that -131073 by 3 to -43691, which is beyond
// the word, so -32768 is stored.
const std::vector<Step> kMulDdvSequence = {
    {"MUL", {I(300), I(300)}, kClamp, 32767, V, 90000},
    {"MUL", {I(3), I(4)}, kClamp, 12, 0, 90000},
    {"DDV", {I(7)}, kClamp, 12857, 0, MR(0x3239, 0x0001)},
    {"DDV", {I(2)}, kClamp, 32767, V, MR(0x7FFF, 0x0001)},
    {"MUL", {I(182), I(182)}, kWrap, -32412, V | S, 33124},
    {"DDV", {I(-182)}, kClamp, -182, S, MR(0xFF4A, 0x0000)},
    {"DIV", {I(-7), I(2)}, kClamp, -3, S, MR(0xFFFD, 0xFFFF)},
    {"DDV", {I(3)}, kClamp, -32768, V | S, MR(0x8000, 0x0000)},
};

// DIV: Dest = Src A / Src B, rounded to nearest (halves toward +infinity) for
// an integer Dest, with division by zero, the limits and the wrap.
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

// MUL: Dest = Src A x Src B, with the 16-bit range enforced by clamping or
// wrapping and the single range checked against its limit.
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
