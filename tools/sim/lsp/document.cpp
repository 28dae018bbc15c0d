/*
 * Keeps an open program's text split into lines and parsed, and converts between the client's
 * positions (0-based lines, UTF-16 columns) and the reader's 1-based lines and byte columns.
 * SetText must run on each new text, since it rebuilds the lines, program and problems that every
 * other function here reads. WordRange and LineRange turn reader places into client ranges through
 * Position. FindToken goes the other way, from a client position to the token under it, whose base
 * name DeclarationNamed and RungOnLine then look up in the parsed program.
 */
#include "tools/sim/lsp/document.h"

#include "tools/sim/run/simulator.h"

namespace zeksim {

namespace {

// Gives one hexadecimal digit's value in either case, or -1 for any other character, so a single
// call both tests and decodes.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A line's words end at blanks, commas and comments.
bool EndsWord(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '#';
}

} // namespace

void SetText(Document *document, const std::string &text)
{
    document->text = text;
    document->lines.clear();
    // Lines end in LF, CR LF or CR alone, as the reader and the protocol take them.
    std::string line;
    // A CR directly followed by LF is one ending: skipping the LF splits "a\r\nb" into two lines,
    // not three with an empty one between.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            document->lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // The text after the last ending is always pushed, so after SetText lines is never empty: an
    // empty text gives one empty line, and a text ending in a newline gives a trailing empty line.
    document->lines.push_back(line);
    // Program and problems are reset before the size check, so an oversized text leaves no parse
    // of an earlier text behind.
    document->program = Program();
    document->problems.clear();
    // What zek-sim would not read, the server does not either.
    if (text.size() > kLargestProgram) {
        document->problems.push_back({0, 0, "the program is larger than " + std::to_string(kLargestProgram) +
                                                " bytes, the most zek-sim reads"});
        return;
    }
    ParseProgram(document->path, text, HostDataArea(), &document->program, &document->problems);
}

std::string PathOfUri(const std::string &uri)
{
    const std::string scheme = "file://";
    // Any uri with another scheme gives the empty path.
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return "";
    std::string path;
    for (size_t i = scheme.size(); i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexDigit(uri[i + 1]) >= 0 && HexDigit(uri[i + 2]) >= 0) {
            path += static_cast<char>(HexDigit(uri[i + 1]) * 16 + HexDigit(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

std::string TargetOfFirstLine(const Document &document)
{
    const std::string &first = document.lines.empty() ? std::string() : document.lines[0];
    const size_t hash = first.find('#');
    // The '#' must be the first character that is not a blank or one of the UTF-8 byte order
    // mark's bytes, so "  # zek-sim: ..." qualifies and "x # zek-sim: ..." does not.
    if (hash == std::string::npos || first.find_first_not_of(" \t\xEF\xBB\xBF") != hash)
        return "";
    // The comment's words, split at blanks.
    std::vector<std::string> parts;
    std::string part;
    // The appended blank flushes the last word into parts.
    for (const char c : first.substr(hash + 1) + " ") {
        if (c == ' ' || c == '\t') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The first word must be exactly "zek-sim:", so "#zek-sim:" and "# zek-sim:" both qualify.
    if (parts.empty() || parts[0] != "zek-sim:")
        return "";
    // Both "--target x" and "--target=x" are taken, and the first one found wins; a "--target"
    // that is the last word is skipped.
    for (size_t k = 1; k < parts.size(); ++k) {
        if (parts[k] == "--target" && k + 1 < parts.size())
            return parts[k + 1];
        if (parts[k].rfind("--target=", 0) == 0)
            return parts[k].substr(9);
    }
    return "";
}

// Walks UTF-8 characters by their lead byte, counting one UTF-16 unit for each character and two
// for a four-byte one, until the requested count is reached. In "é=1", where é takes two bytes,
// character 1 gives byte 2.
size_t ByteOffset(const std::string &line, int character)
{
    size_t i = 0;
    int units = 0;
    while (i < line.size() && units < character) {
        const unsigned char lead = static_cast<unsigned char>(line[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    // A column past the end, or a character cut off at the line's end, clamps to the line's size.
    return i < line.size() ? i : line.size();
}

// Works as the inverse of ByteOffset: it counts each byte that is not a continuation byte
// (10xxxxxx) before byteOffset, adding two for a four-byte lead.
int Utf16Column(const std::string &line, size_t byteOffset)
{
    int units = 0;
    for (size_t i = 0; i < byteOffset && i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1; // a lead byte; a four-byte character takes two units
    }
    return units;
}

LspJson Position(const Document &document, int line0, size_t byte)
{
    const std::string empty;
    // A line outside the document reads as empty, which puts the column at 0.
    const std::string &text = line0 >= 0 && static_cast<size_t>(line0) < document.lines.size()
                                  ? document.lines[static_cast<size_t>(line0)] : empty;
    return {{"line", line0 < 0 ? 0 : line0}, {"character", Utf16Column(text, byte)}};
}

LspJson WordRange(const Document &document, int line, int column)
{
    if (line < 1)
        line = 1;
    // A column of 0 or less means the place has no column, so the whole line is used instead.
    if (column < 1)
        return LineRange(document, line);
    const size_t index = static_cast<size_t>(line - 1);
    const std::string text = index < document.lines.size() ? document.lines[index] : std::string();
    size_t start = static_cast<size_t>(column - 1), end = start;
    if (start > text.size())
        start = end = text.size();
    // The word runs from the column to the next blank, comma or '#'.
    while (end < text.size() && !EndsWord(text[end]))
        ++end;
    // On a separator, the range still covers that one character so the diagnostic stays visible; a
    // column on ',' gives a one-byte range.
    if (end == start && end < text.size())
        ++end;
    return {{"start", Position(document, line - 1, start)}, {"end", Position(document, line - 1, end)}};
}

LspJson LineRange(const Document &document, int line)
{
    if (line < 1)
        line = 1;
    const size_t index = static_cast<size_t>(line - 1);
    const std::string text = index < document.lines.size() ? document.lines[index] : std::string();
    // An all-blank line starts its range at 0.
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        start = 0;
    return {{"start", Position(document, line - 1, start)}, {"end", Position(document, line - 1, text.size())}};
}

bool FindToken(const Document &document, const LspJson &position, TokenAt *found)
{
    const int line0 = position.at("line").get<int>();
    if (line0 < 0 || static_cast<size_t>(line0) >= document.lines.size())
        return false;
    const std::string &text = document.lines[static_cast<size_t>(line0)];
    const size_t byte = ByteOffset(text, position.at("character").get<int>());
    for (const Token &token : Tokenize(text)) {
        const size_t start = static_cast<size_t>(token.column - 1);
        // Token columns are 1-based bytes. A byte equal to the token's end still matches, so a
        // cursor just after a word finds it, and the first token matching wins.
        if (byte < start || byte > start + token.text.size())
            continue;
        found->line = line0 + 1;
        found->token = token;
        // Cuts at the first '[' or '.', so "ctl.status" gives "ctl"; with neither, the whole text
        // is kept.
        found->base = token.text.substr(0, token.text.find_first_of("[."));
        return true;
    }
    return false;
}

int DeclarationNamed(const Program &program, const std::string &name)
{
    // The scan is linear, and the first declaration with that exact name wins.
    for (size_t k = 0; k < program.data.size(); ++k) {
        if (program.data[k].name == name)
            return static_cast<int>(k);
    }
    return -1;
}

int RungOnLine(const Program &program, int line)
{
    for (size_t k = 0; k < program.rungs.size(); ++k) {
        if (program.rungs[k].line == line)
            return static_cast<int>(k);
    }
    return -1;
}

} // namespace zeksim
