// The words and texts of the simulator's programs and reports: kind and
// mode names, the reserved words, and problems made printable (control and
// non-UTF-8 bytes escaped, long words cut).
#include "tools/sim/read/program.h"

#include <stdio.h>

#include "src/interface/host_interface.h"
#include "tools/sim/read/tokens.h"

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

uint32_t CodePoint(const std::string &text, size_t i, size_t length)
{
    static const unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t code = static_cast<unsigned char>(text[i]) & kLeadBits[length];
    for (size_t k = 1; k < length; ++k)
        code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    return code;
}

// Spaces other than the ASCII one, and characters of no width.
bool Invisible(uint32_t code)
{
    return code == 0x00A0 || code == 0x00AD || code == 0x1680 || (code >= 0x2000 && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202F) || (code >= 0x205F && code <= 0x2064) || code == 0x3000 ||
           code == 0xFEFF;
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
        } else if (const uint32_t code = CodePoint(text, i, length); Invisible(code)) {
            // A character a terminal shows as a blank, or not at all.
            char named[16];
            snprintf(named, sizeof named, "<U+%04X>", code);
            piece = named;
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
    if (problem.line > 0) {
        text += ':';
        text += std::to_string(problem.line);
    }
    if (problem.line > 0 && problem.column > 0) {
        text += ':';
        text += std::to_string(problem.column);
    }
    text += ": error: ";
    text += Printable(problem.message, true);
    return text;
}

bool ModeNumber(const std::string &name, int32_t *mode)
{
    const std::string upper = Upper(name);
    for (int32_t number = kModeFault; number <= kModeRemoteRun; ++number) {
        if (upper == kModeNames[number - kModeFault]) {
            *mode = number;
            return true;
        }
    }
    return false;
}

std::string ModeName(int32_t mode)
{
    if (mode >= kModeFault && mode <= kModeRemoteRun)
        return kModeNames[mode - kModeFault];
    return std::to_string(mode);
}

std::string ModeList()
{
    std::string list;
    for (int32_t number = kModeFault; number <= kModeRemoteRun; ++number) {
        if (number > kModeFault)
            list += number == kModeRemoteRun ? " or " : ", ";
        list += kModeNames[number - kModeFault];
    }
    return list;
}

const std::vector<std::string> &ReservedWords()
{
    static const std::vector<std::string> words = {
        "word", "single", "file", "control", "init", "mode", "deinstall", "rung", "set", "toggle",
        "scan", "trace", "explain", "if", "not", "at", "true", "false", "on", "off", "inf", "nan",
        "flags", "overflow-select", "math-register", "fault", "auto-acquire",
        "expect", "ramp", "always", "for", "every",
    };
    return words;
}

} // namespace zeksim
