// The lexer of simulator programs: a line split into tokens, and the
// character classes of names and keywords.
#ifndef ZEK_SIM_TOKENS_H
#define ZEK_SIM_TOKENS_H

#include <string>
#include <vector>

namespace zeksim {

struct Token {
    std::string text;
    int column; // 1-based
};

// Splits a line into tokens: '#' starts a comment, '=' stands alone, commas
// separate like blanks.
std::vector<Token> Tokenize(const std::string &line);

std::string Lower(const std::string &text);
std::string Upper(const std::string &text);

bool IsNameStart(char c);
bool IsNameChar(char c);

// One of ReservedWords().
bool IsKeyword(const std::string &name);

} // namespace zeksim

#endif
