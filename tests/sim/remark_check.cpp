// Each remark of an explained call is a claim about numbers; this file
// recomputes the claim from the step values with its own arithmetic (exact
// integers where the operands are integers) and says where one fails.
#include "tests/sim/remark_check.h"

#include <math.h>
#include <stdlib.h>

#include <functional>
#include <map>
#include <vector>

#include "outcomes.h"

namespace zeksimtest {

namespace {

using Json = nlohmann::json;

// One step of an explained call as read from the JSON. value is a double even for integer steps.
struct Step {
    std::string name, remark;
    double value = 0;
    bool decides = false;
};

// The steps of one call, plus the position `at` of the step whose remark is being checked. Here
// and Before are read relative to that position.
struct Call {
    std::string mnemonic;
    std::vector<Step> steps;
    size_t at = 0; // the step whose remark is checked

    bool Has(const std::string &name) const
    {
        for (const Step &step : steps)
            if (step.name == name)
                return true;
        return false;
    }
    // The last step of that name; NaN when there is none.
    double V(const std::string &name) const
    {
        // Starting from NaN makes a missing step fail any ordinary comparison in the claims.
        double value = NAN;
        for (const Step &step : steps)
            if (step.name == name)
                value = step.value;
        return value;
    }
    double Here() const { return steps[at].value; }
    // Returns NaN when fewer than `back` steps come before `at`. For example, at = 1 with back = 2
    // gives NaN.
    double Before(size_t back = 1) const { return at >= back ? steps[at - back].value : NAN; }
    double Stored() const { return V("stored"); }
};

double ValueOf(const Json &value)
{
    // JSON has no number for infinity or NaN, so those values arrive as text such as "inf" and are
    // read with strtod.
    if (value.is_string())
        return strtod(value.get<std::string>().c_str(), nullptr);
    return value.get<double>();
}

// kLimit is the overflow limit the claims check against. kLargestSingle is the largest finite
// float. A value between the two becomes infinity without counting as an overflow.
const double kLimit = strtod("3.4028237e38", nullptr);
const double kLargestSingle = 3.4028234663852886e38;

bool InWord(double v) { return v >= -32768 && v <= 32767; }
// The upper bound is exclusive, so 2147483647.9 still counts as in range, since it truncates to
// 2147483647.
bool In32(double v) { return v >= -2147483648.0 && v < 2147483648.0; }
// Truncates to an integer and keeps the low 16 bits, read as signed. For example, 62767 is 0xF52F,
// which is at least 0x8000, so it becomes 62767 - 65536 = -2769.
double Low16(double whole)
{
    const int64_t n = static_cast<int64_t>(whole);
    const int64_t low = static_cast<int64_t>(static_cast<uint64_t>(n) & 0xFFFFu);
    return static_cast<double>(low >= 0x8000 ? low - 0x10000 : low);
}
// Two NaNs count as the same value.
bool Same(double a, double b) { return a == b || (a != a && b != b); }

// Whether `stored` is what a single keeps of `value`, by the float unit.
bool NearestSingle(double value, double stored)
{
    // A NaN must be stored as a NaN.
    if (value != value)
        return stored != stored;
    if (fabs(value) <= kLargestSingle)
        return stored == static_cast<double>(static_cast<float>(value));
    // Beyond the largest float, accept either the infinity or the largest finite single of the
    // same sign, since rounding near that edge can give either one.
    return stored == copysign(INFINITY, value) || stored == copysign(kLargestSingle, value);
}

// The value a word conversion took and whether it moved it by a half first:
// a scaling value (two steps back, before its +-0.5), SCL's exact sum, or
// ABS's magnitude.
double ConvertedValue(const Call &c, bool *shifted)
{
    *shifted = c.mnemonic != "ABS";
    // For SCL's "rounded" step, the converted value is the exact sum. ABS converts its magnitude
    // without adding a half first. Any other scaling value is the step two before the one being
    // checked.
    if (c.steps[c.at].name == "rounded")
        return c.V("sum");
    if (c.mnemonic == "ABS")
        return c.V("magnitude");
    return c.Before(2);
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. ExactHalf is true for both, because
// |-2.5 - (-2)| = 0.5.
double HalfAway(double v) { return v >= 0 ? floor(v + 0.5) : -floor(-v + 0.5); }
bool ExactHalf(double v) { return fabs(v - trunc(v)) == 0.5; }

// The division values, with the dividend and divisor's names per instruction.
struct Division {
    // x is the dividend, d the divisor, qt the truncated quotient, rm the remainder. integers is
    // true for DDV, and for DIV when the steps have a truncated quotient but no quotient. negative
    // also covers a quotient of 0 from operands of opposite signs: -1 / 93 truncates to 0 but
    // counts as negative.
    double x, d, qt, rm;
    bool integers;
    bool negative() const { return qt < 0 || (qt == 0 && ((x < 0) != (d < 0))); }
};

Division DivisionOf(const Call &c)
{
    if (c.mnemonic == "DDV")
        return {c.V("math register"), c.V("divisor"), c.V("q"), c.V("remainder"), true};
    return {c.V("dividend"), c.V("divisor"), c.V("truncated quotient"), c.V("remainder"),
            c.Has("truncated quotient") && !c.Has("quotient")};
}

// For integer operands: the quotient and remainder are those of truncating
// division, computed again in integers.
bool TruncatingDivision(const Division &q)
{
    // Divisions on non-integer operands are not rechecked here.
    if (!q.integers)
        return true;
    // The arithmetic is in 64 bits. -2147483648 / -1 has no 32-bit quotient, so the claim expects
    // it saturated to 2147483647 with remainder 0. Otherwise C++ truncation applies: -7 / 2 gives
    // -3 with remainder -1.
    const int64_t x = static_cast<int64_t>(q.x), d = static_cast<int64_t>(q.d);
    if (x == INT32_MIN && d == -1)
        return q.qt == INT32_MAX && q.rm == 0;
    return q.qt == static_cast<double>(x / d) && q.rm == static_cast<double>(x % d);
}

// The rounding claims share the tests that the quotient is in range and
// the remainder not 0.
bool RoundingCase(const Division &q)
{
    // The quotient must lie strictly inside the word range, because a quotient at 32767 or -32768
    // belongs to the "at the limit" claim instead.
    return TruncatingDivision(q) && q.rm != 0 && q.qt > -32768 && q.qt < 32767;
}

using Claim = std::function<bool(const Call &)>;

// The value a single destination received, before its rounding.
double SingleSource(const Call &c)
{
    // For MUL the value is the product; for the others it is the quotient.
    return c.mnemonic == "MUL" ? c.V("product") : c.V("quotient");
}

const std::map<std::string, Claim> &Claims()
{
    // Maps each remark text to a predicate over the call, with `at` on the step that carries the
    // remark. A remark missing from this map is itself reported as a failure. Entries that return
    // true describe computations the steps do not show enough to check.
    static const std::map<std::string, Claim> claims = {
        // Descriptions of how a step is computed, checked where the steps show both sides.
        {"exact: integer operands", [](const Call &c) { return c.Here() == trunc(c.Here()); }},
        {"in double", [](const Call &) { return true; }},
        {"ScaleMax - ScaleMin", [](const Call &) { return true; }},
        {"InputMax - InputMin", [](const Call &) { return true; }},
        {"span / width", [](const Call &c) { return Same(c.Here(), c.V("span") / c.V("width")); }},
        {"k * ScaleMin", [](const Call &) { return true; }},
        {"InputMin - product", [](const Call &) { return true; }},
        {"Input - base", [](const Call &) { return true; }},
        {"offset / k", [](const Call &c) { return Same(c.Here(), c.V("offset") / c.V("k")); }},
        {"product / 10000", [](const Call &c) { return Same(c.Here(), c.V("product") / 10000.0); }},
        {"quotient + offset", [](const Call &) { return true; }},
        {"quotient + offset, a multiple of 1/10000",
         [](const Call &c) { return fabs(c.Here() * 10000 - round(c.Here() * 10000)) < 1e-6; }},
        {"truncated quotient", [](const Call &c) { return TruncatingDivision(DivisionOf(c)); }},
        {"|divisor| / |remainder|, truncated",
         [](const Call &c) { // into 32 bits, saturating
             // Example: divisor 93 and remainder 1 give 93. A very small remainder is capped at
             // 2147483647.
             return c.Here() == fmin(trunc(fabs(c.V("divisor") / c.V("remainder"))), 2147483647.0);
         }},
        {"2 * remainder = divisor", [](const Call &c) { return 2 * c.V("remainder") == c.V("divisor"); }},
        {"2 * remainder != divisor", [](const Call &c) { return 2 * c.V("remainder") != c.V("divisor"); }},
        // Ranges.
        {"outside the word range: overflow", [](const Call &c) { return !InWord(c.Here()); }},
        {"the product, set with the overflow flag",
         [](const Call &c) { return c.Here() == c.V("range check") && !InWord(c.Here()); }},
        {"beyond the overflow limit: overflow", [](const Call &c) { return fabs(c.Here()) > kLimit; }},
        {"within the overflow limit", [](const Call &c) { return fabs(c.Here()) <= kLimit; }},
        {"not a number: no overflow", [](const Call &c) { return c.Here() != c.Here(); }},
        {"not a number: 0", [](const Call &c) { return c.Here() == 0 && c.Before() != c.Before(); }},
        {"outside the 32-bit range: the nearest limit",
         [](const Call &c) {
             // Example: 1e10 becomes 2147483647, which matches the ABS warning text in the
             // command-line test.
             return !In32(c.Before()) && c.Here() == (c.Before() > 0 ? 2147483647.0 : -2147483648.0);
         }},
        {"its low 16 bits: outside the word range",
         [](const Call &c) { return !InWord(c.Before()) && c.Here() == Low16(c.Before()); }},
        {"the nearest single", [](const Call &c) { return NearestSingle(c.Before(), c.Here()); }},
        {"rounded to a single", [](const Call &c) { return NearestSingle(c.Before(), c.Here()); }},
        // A word from a double, or from SCL's exact sum.
        {"inside the word range",
         [](const Call &c) {
             bool shifted;
             const double v = ConvertedValue(c, &shifted);
             // With the shift, a half is added toward the value's sign before truncating: 2.4
             // becomes 2 and -2.6 becomes -3. Exact halves are left to their own claim.
             const double whole = shifted ? trunc(v + (v >= 0 ? 0.5 : -0.5)) : trunc(v);
             return InWord(c.Here()) && c.Here() == whole && c.Stored() == c.Here() && !(shifted && ExactHalf(v));
         }},
        {"an exact half: one step away from zero",
         [](const Call &c) {
             bool shifted;
             const double v = ConvertedValue(c, &shifted);
             // Example: 2.5 is stored as 3 and -2.5 as -3.
             return ExactHalf(v) && c.Here() == HalfAway(v) && c.Stored() == c.Here();
         }},
        {"outside the word range: its low 16 bits, no flag",
         [](const Call &c) {
             bool shifted;
             const double v = ConvertedValue(c, &shifted);
             // The whole number fits 32 bits but not a word, so only its low 16 bits are kept. For
             // example, 40000 is stored as -25536.
             const double whole = shifted ? HalfAway(v) : trunc(v);
             return In32(whole) && !InWord(whole) && c.Here() == whole && c.Stored() == Low16(whole);
         }},
        {"outside the 32-bit range: the nearest limit, its low 16 bits, no flag",
         [](const Call &c) {
             bool shifted;
             const double v = ConvertedValue(c, &shifted);
             // Past 32 bits the conversion gives the nearest limit. The low 16 bits of 2147483647
             // read as -1, and those of -2147483648 read as 0. The moved == moved test rejects
             // NaN.
             const double moved = shifted ? v + (v >= 0 ? 0.5 : -0.5) : v;
             return !In32(moved) && moved == moved && c.Stored() == (moved > 0 ? -1 : 0);
         }},
        // MUL and DIV into a word.
        {"inside the word range: the result",
         [](const Call &c) { return InWord(c.Here()) && c.Stored() == c.Here(); }},
        {"outside the word range: limited, overflow (overflow select off)",
         [](const Call &c) {
             // MUL's value is its range check and DIV's is its truncated quotient. Either one is
             // clamped to the nearest word bound, so 90000 gives 32767.
             const double found = c.mnemonic == "MUL" ? c.V("range check") : c.V("truncated quotient");
             return !InWord(found) && c.Here() == (found > 0 ? 32767 : -32768) && c.Stored() == c.Here();
         }},
        {"outside the word range: limited, overflow",
         [](const Call &c) {
             // DDV's quotient is named q.
             const double q = c.V("q");
             return !InWord(q) && c.Here() == (q > 0 ? 32767 : -32768) && c.Stored() == c.Here();
         }},
        {"outside the word range: its low 16 bits, overflow (overflow select on)",
         [](const Call &c) {
             const double found = c.mnemonic == "MUL" ? c.V("range check") : c.V("truncated quotient");
             // With overflow select on, 90000 is stored as 90000 - 65536 = 24464.
             return !InWord(found) && c.Stored() == Low16(found);
         }},
        // Into a single.
        {"within the overflow limit: the nearest single",
         [](const Call &c) {
             const double v = SingleSource(c);
             // Up to the largest single, the stored value must be the value rounded to a float.
             return fabs(v) <= kLargestSingle && (NearestSingle(v, c.Stored()) || (v == 0 && c.Stored() == 0));
         }},
        {"within the overflow limit but above the largest single: infinity, no overflow",
         [](const Call &c) {
             const double v = SingleSource(c);
             // The band above the largest single but within kLimit.
             return fabs(v) > kLargestSingle && fabs(v) <= kLimit && c.Stored() == copysign(INFINITY, v);
         }},
        {"beyond the overflow limit: an infinity, overflow",
         [](const Call &c) {
             const double v = SingleSource(c);
             return fabs(v) > kLimit && c.Stored() == copysign(INFINITY, v);
         }},
        {"not a number: stored as one, no flag",
         [](const Call &c) { return SingleSource(c) != SingleSource(c) && c.Stored() != c.Stored(); }},
        // Division.
        {"division by zero: 32767, overflow", [](const Call &c) { return c.V("divisor") == 0 && c.Stored() == 32767; }},
        {"division by zero: infinity, overflow",
         [](const Call &c) { return c.V("divisor") == 0 && c.Stored() == INFINITY; }},
        {"remainder 0: the truncated quotient is the result",
         [](const Call &c) {
             const Division q = DivisionOf(c);
             // Example: 8 / 2 has remainder 0, so 4 is stored as is.
             return TruncatingDivision(q) && q.rm == 0 && InWord(q.qt) && c.Stored() == q.qt;
         }},
        {"at the limit: not rounded",
         [](const Call &c) {
             const Division q = DivisionOf(c);
             // A quotient already at a word bound is stored without being moved, even when the
             // remainder is not 0.
             return TruncatingDivision(q) && q.rm != 0 && (q.qt == 32767 || q.qt == -32768) && c.Stored() == q.qt;
         }},
        {"more than half: one step away from zero",
         [](const Call &c) {
             const Division q = DivisionOf(c);
             // Twice the remainder exceeds the divisor. Example: 7 / 4 gives 1 remainder 3, and 6
             // > 4, so 2 is stored; -7 / 4 gives -2.
             return RoundingCase(q) && 2 * fabs(q.rm) > fabs(q.d) && c.Stored() == q.qt + (q.negative() ? -1 : 1);
         }},
        {"less than half: kept",
         [](const Call &c) {
             const Division q = DivisionOf(c);
             // Example: 1 / 93 gives 0 remainder 1, and 2 < 93, so 0 is stored.
             return RoundingCase(q) && 2 * fabs(q.rm) < fabs(q.d) && c.Stored() == q.qt;
         }},
        {"exact half: rounded up",
         [](const Call &c) {
             const Division q = DivisionOf(c);
             // Example: 7 / 2 gives 3 remainder 1, and 2 * 1 = 2, so 4 is stored.
             return RoundingCase(q) && 2 * q.rm == q.d && !q.negative() && c.Stored() == q.qt + 1;
         }},
        {"exact half, not rounded: negative",
         [](const Call &c) {
             const Division q = DivisionOf(c);
             // Example: -7 / 2 gives -3 remainder -1, and 2 * -1 = -2, so -3 is kept. 7 / -2 gives
             // -3 remainder 1, which equals -d / 2, so it is also kept.
             return RoundingCase(q) && 2 * q.rm == -q.d && q.negative() && c.Stored() == q.qt;
         }},
        {"exact half: one step away from zero",
         [](const Call &c) {
             const Division q = DivisionOf(c);
             // The same half, rounded away from zero whatever the sign: -7 / 2 gives -4.
             return RoundingCase(q) && 2 * fabs(q.rm) == fabs(q.d) && c.Stored() == q.qt + (q.negative() ? -1 : 1);
         }},
        // ABS.
        {"the magnitude",
         [](const Call &c) {
             const double m = c.V("magnitude");
             // A NaN magnitude passes the first test, and Same then lets a NaN be stored for it.
             return !(m < 0) && m != 32768 && Same(c.Stored(), m);
         }},
        {"32768 has no word: overflow, -32768 is kept",
         [](const Call &c) { return c.V("magnitude") == 32768 && c.Stored() == -32768; }},
        {"32768 has no word: overflow",
         [](const Call &c) { return c.V("magnitude") == 32768 && c.Stored() == 32768; }},
        // SCP's degenerate ranges.
        {"no width: ScaleMin", [](const Call &c) { return c.V("width") == 0; }},
        {"k is 0: ScaleMin", [](const Call &c) { return c.V("width") != 0 && c.V("k") == 0; }},
    };
    return claims;
}

} // namespace

// Rebuilds the call from the explanation. Its mnemonic is the text up to the first space, or the
// whole text if there is none. Then it requires exactly one deciding step, an outcome named after
// the mnemonic, and that step's remark matching the outcome's remark. After that it checks every
// remarked step in order. It returns an empty string, or the first failure prefixed with the
// call's text.
std::string RemarkContradiction(const Json &explanation)
{
    Call call;
    const std::string text = explanation.value("text", std::string());
    call.mnemonic = text.substr(0, text.find(' '));
    for (const Json &step : explanation["steps"])
        call.steps.push_back({step["step"].get<std::string>(), step.value("remark", std::string()),
                              ValueOf(step["value"]), step.value("decides", false)});
    const std::string where = text + ": ";
    // One deciding step, whose remark is its outcome's.
    const std::string outcome = explanation.value("outcome", std::string());
    // decidingAt ends on the last deciding step, which is used only when there is exactly one.
    size_t deciding = 0, decidingAt = 0;
    for (size_t k = 0; k < call.steps.size(); ++k) {
        if (call.steps[k].decides) {
            ++deciding;
            decidingAt = k;
        }
    }
    if (deciding != 1)
        return where + std::to_string(deciding) + " deciding steps";
    // rfind from position 0 tests whether the outcome starts with the mnemonic and a space.
    if (outcome.rfind(call.mnemonic + " ", 0) != 0)
        return where + "the outcome '" + outcome + "' is not one of " + call.mnemonic + "'s";
    // If no outcome has that name, named stays empty and only a deciding step without a remark
    // passes.
    const char *named = "";
    for (int k = 0; k < static_cast<int>(zekref::Outcome::kOutcomeCount); ++k) {
        if (outcome == zekref::OutcomeName(static_cast<zekref::Outcome>(k)))
            named = zekref::OutcomeRemark(static_cast<zekref::Outcome>(k));
    }
    if (call.steps[decidingAt].remark != named)
        return where + "the deciding remark '" + call.steps[decidingAt].remark + "' is not the outcome's '" + named +
               "'";
    // `at` serves as the loop index, so each claim sees the step being checked through Here and
    // Before.
    for (call.at = 0; call.at < call.steps.size(); ++call.at) {
        const Step &step = call.steps[call.at];
        if (step.remark.empty())
            continue;
        const auto claim = Claims().find(step.remark);
        if (claim == Claims().end())
            return where + "no check knows the remark '" + step.remark + "'";
        if (!claim->second(call))
            return where + "step '" + step.name + "' contradicts its remark '" + step.remark + "'";
    }
    return "";
}

} // namespace zeksimtest
