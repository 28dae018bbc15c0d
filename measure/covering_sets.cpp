// The covering sets of inputs the worst-case counts run over, and the
// integer-source calls of the soft-float check.
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "path_makers.h"

namespace zekpaths {

namespace {

// 16-bit values that reach every branch of the integer paths: zero, one,
// the limits, the overflow boundary of MUL, and for every bit length the
// values around its power of two (they decide the work of integer division).
std::vector<int32_t> WordValues()
{
    std::set<int32_t> values = {0, 1, -1, 2, -2, 3, -3, 5, -5, 7, -7, 181, 182, -181, -182,
                                255, 256, 300, -300, 32767, -32767, -32768, 12345, -12345};
    for (int k = 2; k <= 14; ++k) {
        for (int32_t v : {(1 << k) - 1, 1 << k, (1 << k) + 1}) {
            values.insert(v);
            values.insert(-v);
        }
    }
    return {values.begin(), values.end()};
}

uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Singles that reach the special ways of the double routines: zeros,
// subnormals, the extremes, infinities, NaN, exact and inexact quotients,
// products beyond the single range and below it.
std::vector<uint32_t> SingleValues()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<uint32_t> bits;
    for (float v : {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f, 2.7f, -2.7f, 1.0f / 3.0f, 6.4f, 7.5f,
                    1e-30f, -1e-30f, 1e20f, 1e30f, -1e30f, 3.4028235e38f, -3.4028235e38f,
                    1.17549435e-38f, 1e-40f, 1e-45f, inf, -inf, 100000.0f, -100000.0f, 98303.0f,
                    32767.5f, 32768.0f, -32768.5f, 3e9f, -3e9f, 18446744073709551616.0f, 40000.5f})
        bits.push_back(Bits(v));
    bits.push_back(0x7FC00000u); // NaN
    bits.push_back(0xFFFFFFFFu); // NaN with a sign and a payload
    return bits;
}

// Reproducible pseudo-random inputs (the generator's sequence is fixed by
// the standard).
struct Random {
    std::mt19937 engine{20240601u};
    uint32_t Next() { return static_cast<uint32_t>(engine()); }
    int32_t Word() { return static_cast<int16_t>(Next() & 0xFFFFu); }
    // A single of moderate exponent, either sign.
    uint32_t ModerateSingle()
    {
        const uint32_t bits = Next();
        const uint32_t exponent = 127 - 30 + (bits >> 8) % 60;
        return (bits & 0x80000000u) | exponent << 23 | (Next() & 0x7FFFFFu);
    }
};

std::string Name(const char *family, size_t index)
{
    return std::string(family) + "#" + std::to_string(index);
}

void AddArithmetic(std::vector<Path> &out, ModuleHost &host, const char *family,
                   const char *mnemonic, const Operand &a, const Operand &b)
{
    for (int kind = 0; kind < 3; ++kind)
        out.push_back(P(Name(family, out.size()), mnemonic, {a, b, Dest(host, kind == 2)},
                        kind == 1 ? kSelectWrapBit : 0));
}

// Which way SCP takes with integer operands: its integer path, or the double
// steps for a value that is an exact half or lies beyond 31 bits.
enum class ScpWay { Integer, Half, Beyond };

ScpWay ScpIntegerWay(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    const int64_t span = x1 - x0, width = y1 - y0;
    if (span == 0 || width == 0)
        return ScpWay::Integer;
    const int64_t rise = (int64_t{x} - x0) * width;
    if (rise / span > 0x7FFF0000LL || rise / span < -0x7FFF0000LL)
        return ScpWay::Beyond;
    const int64_t twice = 2 * (rise % span);
    return twice == span || twice == -span ? ScpWay::Half : ScpWay::Integer;
}

// Whether a value lies clear of the boundaries between singles by more than
// `margin`.  SCL and SCP decide a single from integer operands without the
// double steps wherever those cannot cross a boundary: their errors are
// below 2^-50 of the scale the callers pass, so a margin of 2^-30 of it
// selects calls the integer paths surely take.
bool ClearOfSingleBoundary(double value, double scale)
{
    const double margin = std::ldexp(scale, -30);
    const float single = static_cast<float>(value);
    const double below = (static_cast<double>(single) + std::nextafter(single, -HUGE_VALF)) / 2;
    const double above = (static_cast<double>(single) + std::nextafter(single, HUGE_VALF)) / 2;
    return value - below > margin && above - value > margin;
}

// SCL of integers into a single: decided in integers (exact values, zero,
// or clear of a boundary)?
bool SclSingleIsInteger(int32_t s, int32_t r, int32_t o)
{
    const int32_t n = s * r + 10000 * o;
    if (n % 625 == 0)
        return true;
    const double product = static_cast<double>(s) * r / 10000.0;
    return ClearOfSingleBoundary(product + o, std::fabs(product) + std::fabs(product + o) + 1);
}

// SCP of integers into a single: decided in integers (equal limits, the
// zero at InputMin with ScaleMin 0, or clear of a boundary)?
bool ScpSingleIsInteger(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    const int32_t span = x1 - x0, width = y1 - y0;
    if (span == 0 || width == 0)
        return true;
    const int64_t numerator = int64_t{y0} * span + int64_t{x - x0} * width;
    if (numerator == 0)
        return y0 == 0 && x == x0;
    const double value = static_cast<double>(numerator) / span;
    const double scale = std::fabs(value) + std::fabs(y0) + std::fabs(static_cast<double>(x0) * width / span) + 1;
    return ClearOfSingleBoundary(value, scale);
}

} // namespace

std::vector<std::string> CoveringFamilies()
{
    return {"mul-int", "div-int", "abs-int", "ddv", "dcd", "enc", "sqc", "swp",
            "mul-single", "div-single", "abs-single", "scl", "scp", "scl-int", "scp-int", "scp-half"};
}

std::vector<Path> CoveringSet(ModuleHost &host, const std::string &family)
{
    std::vector<Path> out;
    Random random;
    const std::vector<int32_t> words = WordValues();
    const std::vector<uint32_t> singles = SingleValues();
    const char *name = family.c_str();

    if (family == "mul-int" || family == "div-int") {
        const char *mnemonic = family == "mul-int" ? "MUL" : "DIV";
        for (int32_t a : words)
            for (int32_t b : words)
                AddArithmetic(out, host, name, mnemonic, I(a), I(b));
        for (int i = 0; i < 4000; ++i)
            AddArithmetic(out, host, name, mnemonic, I(random.Word()), I(random.Word()));
    } else if (family == "mul-single" || family == "div-single") {
        const char *mnemonic = family == "mul-single" ? "MUL" : "DIV";
        for (uint32_t a : singles)
            for (uint32_t b : singles)
                AddArithmetic(out, host, name, mnemonic, FBits(a), FBits(b));
        for (uint32_t a : singles)
            for (int32_t b : {0, 1, -1, 3, 7, 32767, -32768}) {
                AddArithmetic(out, host, name, mnemonic, FBits(a), I(b));
                AddArithmetic(out, host, name, mnemonic, I(b), FBits(a));
            }
        for (int i = 0; i < 3000; ++i)
            AddArithmetic(out, host, name, mnemonic, FBits(random.ModerateSingle()),
                          FBits(random.ModerateSingle()));
        for (int i = 0; i < 1000; ++i)
            AddArithmetic(out, host, name, mnemonic, FBits(random.Next()), FBits(random.Next()));
    } else if (family == "abs-int") {
        for (int32_t a = -32768; a <= 32767; ++a)
            for (bool single : {false, true})
                out.push_back(P(Name(name, out.size()), "ABS", {I(a), Dest(host, single)}));
    } else if (family == "abs-single") {
        std::vector<uint32_t> sources = singles;
        for (int i = 0; i < 5000; ++i)
            sources.push_back(i % 2 ? random.Next() : random.ModerateSingle());
        for (uint32_t a : sources)
            for (bool single : {false, true})
                out.push_back(P(Name(name, out.size()), "ABS", {FBits(a), Dest(host, single)}));
    } else if (family == "ddv") {
        // Per divisor, dividends that give each way of the handler: quotients
        // at and inside both limits, remainders below, at and past the half
        // of either sign, and the 32-bit extremes.
        std::set<int32_t> divisors(words.begin(), words.end());
        for (int i = 0; i < 300; ++i)
            divisors.insert(random.Word());
        for (int32_t d : divisors) {
            const int64_t magnitude = d < 0 ? -int64_t{d} : d;
            std::set<int64_t> dividends = {0, 1, -1, INT32_MIN, INT32_MAX, INT32_MIN + 1};
            for (int64_t q : {0, 1, -1, 2, -2, 12345, -12345, 32766, -32767, 32767, -32768, 40000})
                for (int64_t r : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{2}, int64_t{-2},
                                  int64_t{3}, magnitude / 2, -(magnitude / 2), magnitude / 2 + 1,
                                  -(magnitude / 2 + 1), magnitude - 1, -(magnitude - 1)})
                    dividends.insert(q * d + r);
            for (int64_t m : dividends)
                if (m >= INT32_MIN && m <= INT32_MAX)
                    out.push_back(Ddv(Name(name, out.size()), static_cast<int32_t>(m), d, host));
        }
        for (int i = 0; i < 3000; ++i)
            out.push_back(Ddv(Name(name, out.size()), static_cast<int32_t>(random.Next()),
                              random.Word(), host));
    } else if (family == "dcd" || family == "enc") {
        const char *mnemonic = family == "dcd" ? "DCD" : "ENC";
        for (int32_t a = -32768; a <= 32767; ++a)
            out.push_back(P(Name(name, out.size()), mnemonic, {I(a), host.WordDest(kDest)}));
    } else if (family == "sqc") {
        for (const char *mnemonic : {"SQCW", "SQCF"})
            for (int32_t enable : {0, 1})
                for (uint16_t status : {0x0000, 0x8000, 0x0800, 0x7FFF})
                    for (uint16_t length : {0, 1, 4, 255, 256, 0xFFFF, 0x8000})
                        for (uint16_t position : {0, 1, 3, 4, 200, 254, 255, 256, 0xFFFF})
                            for (uint16_t mask : {0x0000, 0x00FF, 0xFFFF})
                                out.push_back(Sqc(Name(name, out.size()), mnemonic, enable, status,
                                                  length, position, mask, 0x1004, host));
    } else if (family == "swp") {
        for (int32_t length : {-32768, -1, 0, 1, 2, 3, 64, 127, 128, 129, 32767})
            out.push_back(P(Name(name, out.size()), "SWP", {host.AddressOperand(kFile), I(length)}));
    } else if (family == "scl") {
        const std::vector<int32_t> small = {0, 1, -1, 3, -3, 100, -5000, 4999, 5000, 10000,
                                            20000, 32767, -32768};
        for (int32_t s : small)
            for (int32_t r : small)
                for (int32_t o : small)
                    for (bool single : {false, true})
                        out.push_back(P(Name(name, out.size()), "SCL",
                                        {I(s), I(r), I(o), Dest(host, single)}));
        for (int i = 0; i < 3000; ++i) {
            auto source = [&](int which) {
                const uint32_t bits = random.Next();
                if ((bits >> which & 1) == 0)
                    return I(random.Word());
                return FBits(i % 4 == 0 ? singles[random.Next() % singles.size()]
                                        : random.ModerateSingle());
            };
            for (bool single : {false, true})
                out.push_back(P(Name(name, out.size()), "SCL",
                                {source(1), source(2), source(3), Dest(host, single)}));
        }
    } else if (family == "scl-int") {
        // Integer operands: every pair of the word values with the offsets
        // that keep, flip and cancel the sign of the result.
        for (int32_t a : words)
            for (int32_t b : words) {
                const int32_t cancel = -(a * b / 10000);
                for (int32_t o : {0, -32768, 32767, cancel})
                    if (o >= -32768 && o <= 32767)
                        for (bool single : {false, true})
                            if (!single || o == cancel)
                                out.push_back(P(Name(name, out.size()), "SCL",
                                                {I(a), I(b), I(o), Dest(host, single)}));
            }
    } else if (family == "scp-int" || family == "scp-half") {
        // Integer operands whose value is not an exact half and stays inside
        // 31 bits (the integer path), or is an exact half (the double steps).
        // Long quotients come from wide rises over short spans that are not
        // powers of two.
        const bool halves = family == "scp-half";
        std::vector<int32_t> ends = {0, 1, -1, 2, 3, 7, 100, 4000, 4095, 20000, 27648, -27648,
                                     32767, -32768, 12345, -12345};
        std::vector<std::vector<int32_t>> sets;
        for (int32_t x : {0, 1, 3, 4000, 32767, -32768})
            for (int32_t x0 : ends)
                for (int32_t x1 : ends)
                    for (int32_t y0 : {0, -10, 100, 32767, -32768})
                        for (int32_t y1 : {1, 9, 100, 1000, 32767, -32768})
                            sets.push_back({x, x0, x1, y0, y1});
        for (int i = 0; i < 10000; ++i) {
            std::vector<int32_t> v = {random.Word(), random.Word(), random.Word(), random.Word(),
                                      random.Word()};
            if (i % 2)
                v[2] = static_cast<int16_t>(v[1] + 1 + static_cast<int32_t>(random.Next() % 7));
            sets.push_back(v);
        }
        for (const std::vector<int32_t> &v : sets) {
            if (ScpIntegerWay(v[0], v[1], v[2], v[3], v[4]) != (halves ? ScpWay::Half : ScpWay::Integer))
                continue;
            if (halves && out.size() >= 4000)
                break;
            out.push_back(P(Name(name, out.size()), "SCP",
                            {I(v[0]), I(v[1]), I(v[2]), I(v[3]), I(v[4]), host.WordDest(kDest)}));
        }
    } else if (family == "scp") {
        for (int i = 0; i < 6000; ++i) {
            const bool floats = i >= 3000;
            auto source = [&]() {
                if (!floats)
                    return I(i % 3 == 0 ? words[random.Next() % words.size()] : random.Word());
                return FBits(i % 4 == 0 ? singles[random.Next() % singles.size()]
                                        : random.ModerateSingle());
            };
            std::vector<Operand> operands = {source(), source(), source(), source(), source()};
            if (i % 10 == 1)
                operands[2] = operands[1]; // equal input limits
            if (i % 10 == 2)
                operands[4] = operands[3]; // equal scale limits
            for (bool single : {false, true}) {
                std::vector<Operand> withDest = operands;
                withDest.push_back(Dest(host, single));
                out.push_back(P(Name(name, out.size()), "SCP", withDest));
            }
        }
    }
    return out;
}

std::vector<Path> IntegerOnlyPaths(ModuleHost &host)
{
    // Values that take MUL, DIV and DDV along each of their integer ways:
    // in range, both overflows, zero and negative results, exact quotients,
    // remainders below, at and past the half, division by zero.
    const std::vector<int32_t> words = {0, 1, -1, 2, -2, 3, -3, 7, -7, 181, 182, 255, 256,
                                        300, -300, 32767, -32767, -32768};
    std::vector<Path> out;
    for (const char *mnemonic : {"MUL", "DIV"})
        for (int32_t a : words)
            for (int32_t b : words)
                AddArithmetic(out, host, "integer", mnemonic, I(a), I(b));
    for (int32_t d : {0, 1, -1, 2, -2, 3, -3, 7, -7, 10, 32767, -32768})
        for (int32_t m : {0, 1, -1, 7, -7, 100000, -100000, 1000000, 65535, 327665, -98303,
                          -98305, INT32_MIN, INT32_MAX})
            out.push_back(Ddv(Name("integer", out.size()), m, d, host));
    for (int32_t a = -32768; a <= 32767; a += a < -32760 || a > 32760 || (a > -8 && a < 8) ? 1 : 97)
        for (const char *mnemonic : {"ABS", "DCD", "ENC"})
            for (bool single : {false, true})
                if (!single || strcmp(mnemonic, "ABS") == 0)
                    out.push_back(P(Name("integer", out.size()), mnemonic, {I(a), Dest(host, single)}));
    for (const char *mnemonic : {"SQCW", "SQCF"})
        for (int32_t enable : {0, 1})
            for (uint16_t status : {0x0000, 0x8000})
                for (uint16_t length : {0, 4, 255, 256, 0xFFFF})
                    for (uint16_t position : {0, 3, 4, 255, 256})
                        for (uint16_t mask : {0x0000, 0xFFFF})
                            out.push_back(Sqc(Name("integer", out.size()), mnemonic, enable, status,
                                              length, position, mask, 0x1004, host));
    for (Path &path : CoveringSet(host, "swp"))
        out.push_back(path);
    // SCL into an integer Dest: every way of its integer path (signs, halves,
    // wrap, the largest products and offsets).
    const std::vector<int32_t> scale = {0, 1, -1, 3, -3, 4999, 5000, -5000, 10000, 20000, 32767, -32768};
    for (int32_t s : scale)
        for (int32_t r : scale)
            for (int32_t o : {0, 1, -1, 32767, -32768})
                out.push_back(P(Name("integer", out.size()), "SCL", {I(s), I(r), I(o), host.WordDest(kDest)}));
    // SCL into a single Dest, wherever the integer path decides it: signs,
    // exact values, offsets that cancel the product to a small value.
    for (int32_t s : scale)
        for (int32_t r : scale) {
            const int32_t cancel = -(s * r / 10000);
            for (int32_t o : {0, 1, -1, 32767, -32768, cancel, cancel + 1, cancel - 1})
                if (o >= -32768 && o <= 32767 && SclSingleIsInteger(s, r, o))
                    out.push_back(P(Name("integer-single", out.size()), "SCL", {I(s), I(r), I(o), host.SingleDest(kDest)}));
        }
    // SCP into an integer Output, away from exact halves and values beyond 31
    // bits (which keep the double steps): equal limits, every sign of the
    // three differences, rounding up and down, wrap, the widest spans; and
    // the same into a single Output.
    const std::vector<int32_t> ends = {0, 1, -1, 2, 3, 100, 4095, -27648, 27648, 32767, -32768};
    for (int32_t x : {0, 1, -2, 4000, 32767, -32768})
        for (int32_t x0 : ends)
            for (int32_t x1 : ends)
                for (int32_t y0 : {0, -10, 100, 32767, -32768})
                    for (int32_t y1 : {0, 1, 9, 1000, -32768, 32767}) {
                        if (ScpIntegerWay(x, x0, x1, y0, y1) == ScpWay::Integer)
                            out.push_back(P(Name("integer", out.size()), "SCP",
                                            {I(x), I(x0), I(x1), I(y0), I(y1), host.WordDest(kDest)}));
                        // Into a single Output wherever the integer path decides it.
                        if (ScpSingleIsInteger(x, x0, x1, y0, y1))
                            out.push_back(P(Name("integer-single", out.size()), "SCP",
                                            {I(x), I(x0), I(x1), I(y0), I(y1), host.SingleDest(kDest)}));
                    }
    return out;
}

} // namespace zekpaths
