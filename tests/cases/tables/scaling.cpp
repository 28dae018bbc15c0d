// The scaling instructions' cases (scaling.h).
#include <math.h>

#include "scaling.h"

namespace zektest {

// SCL cases.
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

const std::vector<SclCall> kSclCalls = {
    {"Disabled", 0, 4, false},
    {"ThreeOperands", 1, 3, false},
    {"FiveOperands", 1, 5, false},
    {"NoOperands", 1, 0, false},
    {"DisabledFiveOperands", 0, 5, false},
    {"EnableMinusOne", -1, 4, true},
    {"EnableHighBitsOnly", 0x100, 4, true},
};

// SCP cases.
const std::vector<ScpCase> kScpCases = {
    {"MidRange", Int(50), Int(0), Int(100), Int(0), Int(1000), false, W(500)},
    {"SignedScale", Int(25), Int(0), Int(100), Int(-10), Int(10), false, W(-5)},
    {"ConverterRange", Int(4000), Int(0), Int(4095), Int(0), Int(32767), false, W(32007)},
    {"DownwardScale", Int(3), Int(0), Int(6), Int(10), Int(0), false, W(5)},
    {"DownwardInput", Int(25), Int(100), Int(0), Int(0), Int(1000), false, W(750)},
    {"ExtrapolatesAbove", Int(150), Int(0), Int(100), Int(0), Int(1000), false, W(1500)},
    {"ExtrapolatesBelow", Int(-50), Int(0), Int(100), Int(0), Int(1000), false, W(-500)},
    {"EqualInputLimits", Int(7), Int(5), Int(5), Int(20), Int(40), false, W(20)},
    {"EqualInputLimitsSingle", Int(7), Int(5), Int(5), Int(20), Int(40), true, 0x41A00000u},
    {"EqualScaleLimits", Int(7), Int(0), Int(10), Int(20), Int(20), false, W(20)},
    {"AllZero", Int(0), Int(0), Int(0), Int(0), Int(0), false, W(0)},
    {"HalfWithExactK", Int(1), Int(0), Int(2), Int(0), Int(1), false, W(1)},
    {"NegativeHalfWithExactK", Int(-1), Int(0), Int(2), Int(0), Int(1), false, W(-1)},
    // Exact value -5.5; k = 2/3 is inexact and v is -5.499999999999999.
    {"HalfWithInexactK", Int(3), Int(0), Int(2), Int(-10), Int(-7), false, W(-5)},
    // Exact value -0.5; v is -0.49999999999999944.
    {"NegativeHalfWithInexactK", Int(1), Int(0), Int(2), Int(-10), Int(9), false, W(0)},
    {"NearHalfWithInexactK", Int(19), Int(0), Int(2), Int(-10), Int(1), false, W(94)},
    // k * ScaleMin fused into the subtraction would give -4 and 35.
    {"RoundedProductBeforeBase", Int(-11), Int(-12), Int(-10), Int(-11), Int(2), false, W(-5)},
    {"RoundedProductBeforeBaseUp", Int(-5), Int(-12), Int(-10), Int(-11), Int(2), false, W(34)},
    // ScaleMin + (Input - InputMin) * width / span would give exactly 0.5.
    {"ThroughKNotSlope", Int(-7), Int(-12), Int(-10), Int(-12), Int(-7), false, W(0)},
    {"Wraps", Int(32767), Int(0), Int(1), Int(0), Int(2), false, W(-2)},
    {"SingleOutputThird", Int(1), Int(0), Int(3), Int(0), Int(1), true, 0x3EAAAAABu},
    {"SingleOperands", Flt(12.5f), Int(0), Int(100), Flt(4.0f), Flt(20.0f), true, 0x40C00000u},
    {"FullInputRangeMinimum", Int(-32768), Int(-32768), Int(32767), Int(0), Int(1000), false,
     W(0)},
    {"UpperHalvesIgnored", RawInt(0x00010032), RawInt(0xFFFF0000), RawInt(0x12340064),
     RawInt(0x80000000), RawInt(0x000103E8), false, W(500)},
    // An infinite width with a finite span makes k zero: ScaleMin.
    {"InfiniteWidth", Int(7), Int(0), Int(10), Int(5), Flt(kInfinity), false, W(5)},
    {"InfiniteWidthSingle", Int(7), Int(0), Int(10), Int(5), Flt(kInfinity), true, 0x40A00000u},
    // A NaN width or k is not zero: the NaN reaches the result.
    {"NaNScaleMax", Int(7), Int(0), Int(10), Int(5), Flt(kNaN), false, W(0)},
    {"NaNScaleMaxSingle", Int(7), Int(0), Int(10), Int(5), Flt(kNaN), true, 0x7FC00000u},
    {"NaNInputMin", Int(7), Flt(kNaN), Int(10), Int(5), Int(50), false, W(0)},
    {"NaNInput", Flt(kNaN), Int(0), Int(10), Int(5), Int(50), true, 0x7FC00000u},
    {"NegativeZeroScaleMin", Int(7), Int(5), Int(5), Flt(-0.0f), Int(40), true, 0x80000000u},
    // k * ScaleMin is -0.0, base = -0.0 - -0.0 = +0.0, and Input -0.0 minus
    // that is -0.0: the output keeps the sign only if base is computed.
    {"NegativeZerosThroughBase", Flt(-0.0f), Flt(-0.0f), Flt(1.0f), Flt(-0.0f), Flt(1.0f), true, 0x80000000u},
    // Integer operands: the integer paths against what the double steps give.
    // The widest span puts values 1/65535 either side of a half.
    {"HairBelowHalf", Int(-1), Int(-32768), Int(32767), Int(0), Int(1), false, W(0)},
    {"HairAboveHalf", Int(0), Int(-32768), Int(32767), Int(0), Int(1), false, W(1)},
    {"NegativeSpanAndWidth", Int(-5), Int(0), Int(-10), Int(0), Int(-100), false, W(-50)},
    {"NegativeHalfNegativeSpan", Int(-1), Int(0), Int(-2), Int(0), Int(-1), false, W(-1)},
    // Beyond 31 bits the double steps run: 2147418112 stores its low half,
    // beyond 32 bits the truncation saturates.
    {"Beyond31Bits", Int(0), Int(-32768), Int(-32767), Int(-32768), Int(32767), false, W(0)},
    {"SaturatesAbove32Bits", Int(32767), Int(-32768), Int(-32767), Int(-32768), Int(32767), false,
     W(-1)},
    {"SaturatesBelow32Bits", Int(32767), Int(-32768), Int(-32767), Int(32767), Int(-32768), false,
     W(0)},
    {"SingleOutputConverter", Int(4000), Int(0), Int(4095), Int(0), Int(32767), true, 0x46FA0DADu},
    {"SingleOutputBeyond32Bits", Int(32767), Int(-32768), Int(-32767), Int(-32768), Int(32767), true,
     0x4F7FFD80u},
    // Input at InputMin with ScaleMin 0: +0.0 / k, here with a negative k.
    {"SingleOutputZeroAtInputMin", Int(5), Int(5), Int(10), Int(0), Int(-3), true, 0x80000000u},
    {"SingleOutputZeroInside", Int(7), Int(0), Int(10), Int(-7), Int(3), true, 0x00000000u},
    // The exact value rounds to 0x46E8991E; the double steps' error crosses
    // the boundary between the two singles.
    {"SingleOutputStepsError", Int(-23800), Int(-25438), Int(-31582), Int(25512), Int(9531), true,
     0x46E8991Fu},
    // Integer operands into a single where the integer path must defer to
    // the double steps or decide exactly as they do: a zero value is +0.0;
    // an exact tie (2667.6141357421875), an exact 1.0 and an exact 1/33 that
    // the steps leave below the boundary; a value above 2^28 with a half.
    {"SingleOutputZeroAtScaleMinZero", Int(0), Int(0), Int(10), Int(0), Int(100), true, 0x00000000u},
    {"SingleOutputTieStepsBelow", Int(27843), Int(32767), Int(-1), Int(8451), Int(-30036), true, 0x4526B9D3u},
    {"SingleOutputAbove2To28", Int(-16800), Int(1), Int(3), Int(11970), Int(-31547), true, 0x4DAE520Bu},
    {"SingleOutputOneStepsBelow", Int(-29712), Int(-29712), Int(-29713), Int(1), Int(-29181), true, 0x3F7FFFFFu},
    {"SingleOutputThirtyThirdStepsBelow", Int(27649), Int(27648), Int(27681), Int(1024), Int(-32767), true, 0x3CF83E0Fu},
    // The steps' error crosses a boundary between singles that lies farther
    // from the exact value than half the integer path's error bound (the
    // first three), than that bound without its InputMin term (the next two)
    // or with 2 |ScaleMin| for 3 |ScaleMin| (the last): the bound must not be
    // weaker.  Each stores the steps' single, one unit from the exact value's.
    {"SingleOutputStepsErrorHalfBound", Int(-24644), Int(-11339), Int(-18745), Int(-25374), Int(-11250), true, 0xBB546082u},
    {"SingleOutputStepsErrorHalfBoundUp", Int(20607), Int(16496), Int(25265), Int(-26306), Int(29799), true, 0xC05876E1u},
    {"SingleOutputStepsErrorHalfBoundFalling", Int(18821), Int(19576), Int(24512), Int(-4098), Int(-30890), true, 0x3D4084C6u},
    {"SingleOutputStepsErrorInputMinTerm", Int(9497), Int(8922), Int(9817), Int(-29697), Int(16527), true, 0xBC894BCCu},
    {"SingleOutputStepsErrorInputMinTermUp", Int(30114), Int(30281), Int(18535), Int(-117), Int(8113), true, 0x3C328AB3u},
    {"SingleOutputStepsErrorScaleMinTerm", Int(-19931), Int(-7391), Int(10166), Int(12480), Int(29953), true, 0xBB5FF723u},
    // Operands 33 binary places apart: ScaleMax - ScaleMin is 0xBFEFFFFFFFEE7F8D
    // once rounded (one unit more when the guard bit is lost), and with
    // Input 1.12537464e-08 and ScaleMax -8.52556567e-11 the steps give
    // -11.5 exactly (-11.499999999999998 when a guard bit is lost).
    {"Width33PlacesApart", Int(1), Int(0), Int(1), Int(1), NumberArg{0x2F0C0397u, 1}, true, 0x2F0C03A0u},
    {"HalfAfterCancellation33PlacesApart", NumberArg{0x32415680u, 1}, Flt(-66.0f), Flt(-69.0f), Flt(-0.5f),
     NumberArg{0xAEBB7AABu, 1}, false, W(-12)},
    // Limits 54 binary places apart: ScaleMin is just over half a unit of
    // 2.5's double, so ScaleMax - ScaleMin rounds down to the double below
    // 2.5 only through the bits far below (a lost sticky bit makes it a tie
    // and 2.5): the steps give 2.4999999999999996, the word 2, not 3.
    {"StickyBitFarApart", Int(-2), Int(-3), Int(-2), NumberArg{0x25800001u, 1}, Flt(2.5f), false, W(2)},
};

const std::vector<ScpCall> kScpCalls = {
    {"Disabled", 0, 6, false},
    {"FiveOperands", 1, 5, false},
    {"SevenOperands", 1, 7, false},
    {"NoOperands", 1, 0, false},
    {"EnableMinusOne", -1, 6, true},
};

} // namespace zektest
