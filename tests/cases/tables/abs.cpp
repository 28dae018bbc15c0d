// ABS: Dest = |Source|; the integer -32768 sets the overflow flag and is
// stored unchanged.  No other flag, no math register, no fault bit.
#include "arith.h"

namespace zektest {
namespace arith {

// Each row gives a name, one source, the destination's isFloat word, the expected store, the
// expected V/Z/S/FAULT bits, and kUnchanged; with no mathRegisterBefore, the marker must survive
// every call. Only the low 16 bits of an integer source count, so Raw(0x12348000u, 0) reads as
// -32768 and sets V, never FAULT. A single into a word truncates |x| and keeps its low 16 bits
// with no flag: 40000.5 gives 40000, stored as 40000 - 65536 = -25536. Zero sets no Z, and every
// NaN into a single is stored as 0x7FC00000.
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

} // namespace arith
} // namespace zektest
