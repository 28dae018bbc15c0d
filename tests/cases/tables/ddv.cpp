// DDV: Dest = math register / Source, in integers, rounded to nearest with
// halves away from zero; the math register is overwritten every time.
#include "arith.h"

namespace zektest {
namespace arith {

namespace {

// The dividend is the math register before the call.
ArithCase Ddv(const char *name, int32_t dividend, Src source, Stored stored, uint32_t outcome,
              int32_t mathRegisterAfter)
{
    // The helper fixes a word Dest and kClamp and puts the dividend last. Rows that need a single
    // Dest or another select write the ArithCase out in full, as the last two rows of kDdvCases
    // do.
    return {name, {source}, kToWord, stored, outcome, mathRegisterAfter, kClamp, dividend};
}

} // namespace

// The math register ends with the truncated quotient in its high word and the remainder, signed
// like the dividend, in its low word. For 100000/7 that is 14285 = 0x37CD remainder 5, and since 5
// reaches half of 7 the stored word becomes 14286. For -7/2 it is 0xFFFD and 0xFFFF (-3 remainder
// -1), stored as -4. Division by zero and quotients beyond 16 bits leave 0x7FFF or 0x8000 with a
// zero remainder, except 1000001/10, which keeps its remainder 1. The divisor uses only the low
// half of value, so 0xFFFF0000 counts as zero.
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

// Each step reads the register the previous step left. MUL 300x300 overflows and writes 90000, and
// MUL 3x4 leaves it, so DDV 7 divides 90000 and gives 12857 = 0x3239 remainder 1. The next DDV
// then divides the whole 0x32390001 and clamps. MUL 182x182 writes 33124, which DDV -182 turns
// into exactly -182 = 0xFF4A. DIV -7/2 leaves 0xFFFDFFFF (-131073), so the final DDV 3 gets -43691
// and clamps to -32768.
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

} // namespace arith
} // namespace zektest
