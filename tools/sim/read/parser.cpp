// The parser's core: one line at a time to the reader of its statement, one
// problem per line, and the values of literals for words, singles and bits.
#include "tools/sim/read/parser.h"

#include <ctype.h>
#include <math.h>

#include <algorithm>

#include "tools/sim/read/memory_layout.h"
#include "tools/sim/read/number_text.h"

namespace zeksim {

// The area is kept as a copy, while the program and problem list are written through their
// pointers, so both must outlive the parser.
Parser::Parser(const std::string &path, const DataArea &area, Program *program,
               std::vector<Problem> *problems)
    : area_(area), program_(program), problems_(problems)
{
    program_->path = path;
}

// Each call resets the per-line state: failed_ goes back to false, so every line may report its
// own first problem.
void Parser::ParseLine(int line, const std::string &text)
{
    line_ = line;
    failed_ = false;
    tokens_ = Tokenize(text);
    // A line with no tokens returns before anything else is reset, so pos_ and statement_ keep the
    // previous line's values.
    if (tokens_.empty())
        return;
    // Token 0 is the keyword already used to pick the reader, so statement readers start at token
    // 1.
    pos_ = 1;
    const std::string keyword = tokens_[0].text;
    statement_.clear();
    // The statement text is the tokens joined by single spaces, so "set   x   1" is stored in each
    // step as "set x 1".
    for (const Token &token : tokens_)
        statement_ += (statement_.empty() ? "" : " ") + token.text;
    if (keyword == "word" || keyword == "single" || keyword == "file" || keyword == "control")
        Declare(keyword);
    else if (keyword == "init")
        Init();
    else if (keyword == "mode")
        Mode();
    else if (keyword == "deinstall")
        Deinstall();
    else if (keyword == "rung")
        RungLine();
    else if (keyword == "set")
        Set(false);
    else if (keyword == "toggle")
        Set(true);
    else if (keyword == "scan")
        Scan();
    else if (keyword == "trace")
        Trace();
    else if (keyword == "explain")
        Explain();
    else if (keyword == "expect")
        ExpectLine();
    else if (keyword == "for")
        EveryLine();
    else
        Fail(tokens_[0].column,
             "expected a statement (word, single, file, control, init, mode, deinstall, "
             "rung, set, toggle, scan, trace, explain, expect or for), got '" + keyword + "'");
}

void Parser::Finish()
{
    // A nonzero explainLine_ here means no rung followed the last 'explain' before the file ended.
    if (explainLine_ != 0)
        problems_->push_back({explainLine_, 1, "'explain' is not followed by a rung"});
    // FinishEvery runs before LayOutData, and each may add problems that ParseProgram sorts into
    // line order afterwards.
    FinishEvery();
    LayOutData(area_, &program_->data, problems_);
}

// One problem per line: what follows the first is usually its echo.  Past
// the problems a run lists, they are only counted: a file of nothing but
// mistakes stays cheap.
void Parser::Fail(int column, const std::string &message)
{
    // Only a line's first problem counts. Once kMostProblemsListed are kept, a later line's first
    // problem just increments problemsNotKept, and any further Fail on the same line does nothing.
    if (!failed_ && problems_->size() < kMostProblemsListed)
        problems_->push_back({line_, column, message});
    else if (!failed_)
        ++program_->problemsNotKept;
    failed_ = true;
}

// Ends a statement: anything left over is a problem.
bool Parser::ExpectEnd(const std::string &what)
{
    if (AtEnd())
        return true;
    Fail(Column(), "expected " + what + ", got '" + tokens_[pos_].text + "'");
    return false;
}

bool Parser::Expect(const std::string &text, const std::string &what)
{
    if (!AtEnd() && tokens_[pos_].text == text) {
        ++pos_;
        return true;
    }
    // At the end of the line, Column() gives the column just past the last token, where the
    // missing text belongs.
    Fail(Column(), "expected " + what + (AtEnd() ? " at the end of the line" : ", got '" + tokens_[pos_].text + "'"));
    return false;
}

Step Parser::NewStep(StepKind kind)
{
    Step step;
    step.kind = kind;
    step.line = line_;
    step.text = statement_;
    return step;
}

bool Parser::ReadLiteral(const Token &token, Literal *literal)
{
    literal->text = token.text;
    double value;
    // Integers are tried first, so "10" reads as an integer and only "10.0" or "1e1" reaches the
    // single reader.
    if (ParseInteger(token.text, &literal->integer, &literal->unsignedForm)) {
        literal->isSingle = false;
        return true;
    }
    if (ParseSingleText(token.text, &value)) {
        literal->isSingle = true;
        literal->single = static_cast<float>(value);
        // Every number beyond the single range is refused alike, however far
        // beyond it lies; an infinity is written inf.
        const std::string bare = Lower(token.text[0] == '-' || token.text[0] == '+' ? token.text.substr(1) : token.text);
        // A sign is stripped and case lowered before the test, so "-INF" is accepted, while "1e39"
        // becomes an infinity through the float cast and is refused.
        if (isinf(literal->single) && bare != "inf") {
            Fail(token.column, "the number " + token.text +
                                   " is outside the single range (largest 3.4028235e+38; "
                                   "write inf for an infinity)");
            return false;
        }
        return true;
    }
    const std::string lower = Lower(token.text);
    // A token with '_' that is neither hex nor binary and ends in a digit, such as "1_000", gets
    // the grouping message; any other failure gets the plain one.
    if (token.text.find('_') != std::string::npos && lower.rfind("0x", 0) != 0 &&
        lower.rfind("0b", 0) != 0 && isdigit(static_cast<unsigned char>(lower.back())))
        Fail(token.column, "'_' groups the digits of hex and binary numbers only (0b1010_0101), got '" +
                               token.text + "'");
    else
        Fail(token.column, "expected a number, got '" + token.text + "'");
    return false;
}

// A 16-bit word value: -32768..65535 in decimal, or 0x0000..0xFFFF.
bool Parser::WordValue(const Token &token, uint16_t *word)
{
    Literal literal;
    if (!ReadLiteral(token, &literal))
        return false;
    if (literal.isSingle) {
        Fail(token.column, "expected a 16-bit integer, got the single " + token.text);
        return false;
    }
    // The range covers both the signed and the unsigned reading of a word: -1 masks to 0xFFFF, the
    // same word as 65535.
    if (literal.integer < -32768 || literal.integer > 65535) {
        Fail(token.column, "expected a 16-bit value (-32768..65535 or 0x0000..0xFFFF), got " +
                               token.text);
        return false;
    }
    *word = static_cast<uint16_t>(static_cast<uint64_t>(literal.integer) & 0xFFFFu);
    return true;
}

bool Parser::SingleValue(const Token &token, float *single)
{
    Literal literal;
    if (!ReadLiteral(token, &literal))
        return false;
    if (!literal.isSingle) {
        // Hex and binary literals never make singles, even when their value would be exact.
        if (literal.unsignedForm) {
            Fail(token.column, "expected a decimal number for a single, got " + token.text);
            return false;
        }
        *single = static_cast<float>(literal.integer);
        // The round trip catches integers a float cannot hold: 16777217 becomes 16777216.0f,
        // differs, and is refused, while 16777216 passes.
        if (static_cast<double>(*single) != static_cast<double>(literal.integer)) {
            Fail(token.column, "the integer " + token.text +
                                   " has no exact single; write it as a decimal number (" +
                                   token.text + ".0)");
            return false;
        }
        return true;
    }
    *single = literal.single;
    return true;
}

bool Parser::BitValue(const Token &token, bool *bit)
{
    // Lowering the text first makes "ON" and "True" valid as well.
    const std::string lower = Lower(token.text);
    if (lower == "1" || lower == "on" || lower == "true") {
        *bit = true;
        return true;
    }
    if (lower == "0" || lower == "off" || lower == "false") {
        *bit = false;
        return true;
    }
    Fail(token.column, "expected a bit value (0 or 1, on or off), got '" + token.text + "'");
    return false;
}

bool ParseProgram(const std::string &path, const std::string &text, const DataArea &area,
                  Program *program, std::vector<Problem> *problems)
{
    Parser parser(path, area, program, problems);
    // Notepad's "Unicode" is UTF-16: every other byte of ASCII text is zero.
    const bool utf16 = text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0 ||
                       (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'));
    // Detection needs no full decode: a byte-order mark in either order, or a first byte pair
    // where exactly one byte is zero.
    if (utf16) {
        problems->push_back({1, 0, "the program is UTF-16 text (what Notepad calls \"Unicode\"), which zek-sim "
                                   "does not read: save it as UTF-8 (in Notepad: File, Save As, Encoding UTF-8)"});
        return false;
    }
    int line = 0;
    program->source.clear();
    // Editors on Windows may begin a UTF-8 file with a byte-order mark.  A
    // line ends with LF, CR LF or CR alone.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // The condition is <= so that a last line without a terminator is still read. After "a\n",
    // start equals the size, the content is empty, and no line is added.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string content = text.substr(start, end - start);
        ++line;
        // An empty remainder after a final terminator is not a line, so source holds one entry per
        // real line.
        if (start < text.size() || !content.empty()) {
            program->source.push_back(content);
            parser.ParseLine(line, content);
        }
        // CR LF is consumed as one terminator and a lone CR or LF as one byte. When end is the
        // text's size, start moves past it and the loop ends.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    parser.Finish();
    // The empty-program problem is added only when nothing else was reported, so it never hides a
    // real mistake.
    if (problems->empty() && program->data.empty() && program->rungs.empty() && program->steps.empty())
        problems->push_back({1, 0, "no statements: the program is empty or holds only comments"});
    // The sort is stable, so problems on one line keep the order they were found in.
    std::stable_sort(problems->begin(), problems->end(),
                     [](const Problem &a, const Problem &b) { return a.line < b.line; });
    return problems->empty();
}

} // namespace zeksim
