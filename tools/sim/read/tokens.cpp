/*
 * Tokenize splits one line into tokens, each with its 1-based starting column, so the parser can
 * point its errors at the right place. A '#' ends the line, blanks and commas only separate, and
 * '=' is always a token of its own. The other helpers fold case byte by byte and classify name
 * characters. IsKeyword searches ReservedWords() for an exact, case-sensitive match.
 */
#include "tools/sim/read/tokens.h"

#include <ctype.h>

#include <algorithm>

#include "tools/sim/read/program.h"

namespace zeksim {

std::vector<Token> Tokenize(const std::string &line)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The inner loop also stops at '#', so "a#b" gives the token "a" and then ends the line
        // here.
        if (c == '#')
            break;
        if (isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        if (c == '=') {
            tokens.push_back({"=", static_cast<int>(i) + 1});
            ++i;
            continue;
        }
        const size_t start = i;
        // Example: "x=1,2" gives "x" at column 1, "=" at 2, "1" at 3 and "2" at 5.
        while (i < line.size() && !isspace(static_cast<unsigned char>(line[i])) && line[i] != '=' &&
               line[i] != ',' && line[i] != '#')
            ++i;
        tokens.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return tokens;
}

std::string Lower(const std::string &text)
{
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Upper(const std::string &text)
{
    std::string upper;
    for (char c : text)
        upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool IsNameStart(char c)
{
    return isalpha(static_cast<unsigned char>(c));
}

bool IsNameChar(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsKeyword(const std::string &name)
{
    const std::vector<std::string> &words = ReservedWords();
    return std::find(words.begin(), words.end(), name) != words.end();
}

} // namespace zeksim
