// The words and texts of the simulator's programs and reports: kind and
// mode names, the reserved words, numbers as text, and problems made
// printable (control and non-UTF-8 bytes escaped, long words cut).
#include "program.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace zeksim {

const char *KindName(DataKind kind)
{
    switch (kind) {
    case DataKind::Word: return "word";
    case DataKind::Single: return "single";
    case DataKind::File: return "file";
    case DataKind::Control: return "control";
    }
    return "?";
}

namespace {

// The length of the UTF-8 sequence that starts text[i], or 0 when the bytes
// there are not one (a stray continuation byte, a cut or overlong sequence).
size_t Utf8Length(const std::string &text, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                  : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || (length == 2 && lead < 0xC2) || (length == 4 && lead > 0xF4) ||
        i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

} // namespace

std::string Printable(const std::string &text, bool cutLongWords)
{
    constexpr size_t kLongestWord = 40; // characters of one word shown whole
    constexpr size_t kShownOfLong = 32; // characters shown of a longer one
    std::string shown;
    size_t wordCharacters = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = Utf8Length(text, i);
        std::string piece;
        if (length == 0 || c < 0x20 || c == 0x7F) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            piece = escaped;
            length = 1;
        } else {
            piece = text.substr(i, length);
        }
        i += length;
        if (c == ' ') {
            wordCharacters = 0;
            shown += piece;
            continue;
        }
        ++wordCharacters;
        if (!cutLongWords || wordCharacters <= kShownOfLong) {
            shown += piece;
            continue;
        }
        // A long word: keep it whole when it ends soon, else cut it here.
        size_t end = text.find(' ', i);
        end = end == std::string::npos ? text.size() : end;
        if (wordCharacters + (end - i) > kLongestWord) {
            shown += "...";
            i = end;
            wordCharacters = 0;
        } else {
            shown += piece;
        }
    }
    return shown;
}

std::string FormatProblem(const std::string &path, const Problem &problem)
{
    std::string text = Printable(path, false);
    text += ':';
    text += std::to_string(problem.line);
    if (problem.column > 0) {
        text += ':';
        text += std::to_string(problem.column);
    }
    text += ": error: ";
    text += Printable(problem.message, true);
    return text;
}

namespace {

const char *const kModeNames[] = {"FAULT", "REM_PROG", "PROG", "TEST", "REM_TEST", "RUN", "REM_RUN"};

} // namespace

bool ModeNumber(const std::string &name, int32_t *mode)
{
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < 7; ++i) {
        if (upper == kModeNames[i]) {
            *mode = i - 1;
            return true;
        }
    }
    return false;
}

std::string ModeName(int32_t mode)
{
    if (mode >= -1 && mode <= 5)
        return kModeNames[mode + 1];
    return std::to_string(mode);
}

const std::vector<std::string> &ReservedWords()
{
    static const std::vector<std::string> words = {
        "word", "single", "file", "control", "init", "mode", "deinstall", "rung", "set", "toggle",
        "scan", "trace", "if", "not", "at", "true", "false", "on", "off", "inf", "nan",
        "flags", "overflow-select", "math-register", "fault", "auto-acquire",
    };
    return words;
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
