/*
 * Converts between source text and numbers for the reader. ParseInteger reads signed decimal
 * integers, and hex and binary integers in unsigned form. ParseSingleText reads floating text and
 * requires a '.' or an exponent, so that plain integers stay integers. LooksLikeLiteral is a cheap
 * test of whether a token starts like a number. SingleText prints a single in the shortest form
 * that reads back to the same value.
 */
#include "tools/sim/read/number_text.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "tools/sim/read/program.h"
#include "tools/sim/read/tokens.h"

namespace zeksim {

bool ParseInteger(const std::string &text, int64_t *value, bool *unsignedForm)
{
    if (text.empty())
        return false;
    const std::string lower = Lower(text);
    int base = 10;
    size_t i = 0;
    bool negative = false;
    // A 0x or 0b prefix excludes a sign, so '-0x10' fails at the 'x'. A bare '0x' is too short for
    // the prefix and also fails at the 'x'. Underscores are skipped only after a prefix, so
    // '0b1010_0101' reads but '1_000' fails.
    if (lower.size() > 2 && lower[0] == '0' && (lower[1] == 'x' || lower[1] == 'b')) {
        base = lower[1] == 'x' ? 16 : 2;
        i = 2;
    } else if (lower[0] == '-' || lower[0] == '+') {
        negative = lower[0] == '-';
        i = 1;
    }
    if (i >= lower.size())
        return false;
    uint64_t magnitude = 0;
    int digits = 0;
    for (; i < lower.size(); ++i) {
        const char c = lower[i];
        if (c == '_' && base != 10)
            continue;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        if (digit >= base)
            return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (magnitude > (1ull << 40))
            magnitude = 1ull << 40; // far out of every range; keeps the value finite
        ++digits;
    }
    if (digits == 0)
        return false;
    *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    *unsignedForm = base != 10;
    return true;
}

bool ParseSingleText(const std::string &text, double *value)
{
    const std::string lower = Lower(text);
    // inf and nan are matched case-insensitively with an optional sign; '-nan' negates the NaN.
    const std::string bare = (!lower.empty() && (lower[0] == '-' || lower[0] == '+')) ? lower.substr(1) : lower;
    if (bare == "inf" || bare == "nan") {
        *value = bare == "inf" ? INFINITY : NAN;
        if (lower[0] == '-')
            *value = -*value;
        return true;
    }
    if (bare.empty() || !(isdigit(static_cast<unsigned char>(bare[0])) || bare[0] == '.'))
        return false;
    // Text without '.' or 'e' is refused, so an integer is never read as a single. An 'x' is
    // refused, so strtod's hex floats are excluded. '1e' fails later, since strtod stops before
    // the 'e' and end does not reach the terminator.
    if (bare.find_first_of(".e") == std::string::npos || bare.find('x') != std::string::npos)
        return false;
    char *end = nullptr;
    errno = 0;
    *value = strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0';
}

bool LooksLikeLiteral(const std::string &text)
{
    if (text.empty())
        return false;
    const char c = text[0];
    if (isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')
        return true;
    const std::string lower = Lower(text);
    return lower == "inf" || lower == "nan";
}

std::string SingleText(float value)
{
    if (isnan(value))
        return "nan";
    if (isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0.0f)
        return signbit(value) ? "-0.0" : "0.0";
    // The fewest significant digits that read back as the same single.
    char digits[64];
    int precision = 1;
    // Tries 1 to 8 significant digits and keeps the first that strtof reads back exactly. If none
    // does, the loop ends at 9, which always round-trips for a float.
    for (; precision < 9; ++precision) {
        snprintf(digits, sizeof digits, "%.*e", precision - 1, static_cast<double>(value));
        if (strtof(digits, nullptr) == value)
            break;
    }
    snprintf(digits, sizeof digits, "%.*e", precision - 1, static_cast<double>(value));
    // digits: [-]d[.ddd]e[+-]xx; lay it out in fixed notation where that stays short.
    std::string text = digits;
    const bool negative = text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const size_t e = text.find('e');
    const int exponent = atoi(text.c_str() + e + 1);
    std::string mantissa = text.substr(0, e);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    std::string result;
    // Uses fixed notation for exponents -5..8. Traces: 0.1f prints as 1e-01 and gives 0.1; 1234.5f
    // prints as 1.2345e+03 and gives 1234.5; 100.0f prints as 1e+02 and gives 100.0. Outside that
    // span the digits stay in exponent form, so 1e-06 becomes 1e-6.
    if (exponent >= -5 && exponent < 9) {
        if (exponent < 0) {
            result = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
        } else if (static_cast<size_t>(exponent) + 1 >= mantissa.size()) {
            result = mantissa + std::string(static_cast<size_t>(exponent) + 1 - mantissa.size(), '0') + ".0";
        } else {
            result = mantissa.substr(0, static_cast<size_t>(exponent) + 1) + "." +
                     mantissa.substr(static_cast<size_t>(exponent) + 1);
        }
    } else {
        result = mantissa.substr(0, 1);
        if (mantissa.size() > 1)
            result.append(".").append(mantissa, 1);
        char tail[16];
        snprintf(tail, sizeof tail, "e%+d", exponent);
        result += tail;
    }
    if (negative)
        result.insert(0, 1, '-');
    return result;
}

} // namespace zeksim
