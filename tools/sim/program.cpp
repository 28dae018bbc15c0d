/*
 * Reads the text of a zek-sim program line by line into a Program: data declarations, rung lines
 * and the steps (init, mode, deinstall, set, toggle, scan, trace) that drive them. Problems are
 * collected, not thrown. ParseProgram splits the text into lines and passes each to
 * Parser::ParseLine, which tokenizes the line, dispatches on its first token and keeps at most one
 * problem per line. Names are looked up in names_ while a line is parsed, so data must be declared
 * above its first use. Finish must run once after the last line: it gives byte offsets to
 * declarations written without 'at'. The problems are then sorted by line.
 */
#include "program.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>

namespace zeksim {

namespace {

// A piece of a line and its 1-based column, which every problem raised about the piece points at.
struct Token {
    std::string text;
    int column;
};

// Linear search of ReservedWords(). Used to refuse keywords as data names and to give a clearer
// message when one appears where a name is expected.
bool IsKeyword(const std::string &name)
{
    const std::vector<std::string> &words = ReservedWords();
    return std::find(words.begin(), words.end(), name) != words.end();
}

// Only a letter starts a name, so a token starting with a digit, a sign or '.' is read as a
// literal instead (see LooksLikeLiteral).
bool IsNameStart(char c)
{
    return isalpha(static_cast<unsigned char>(c));
}

// Declared names use only these characters; ParseRef also lets '-' into a base name so that status
// names such as overflow-select are matched.
bool IsNameChar(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Splits a line into tokens: '#' starts a comment, '=' stands alone, commas
// separate like blanks.
std::vector<Token> Tokenize(const std::string &line)
{
    // Example: "set a=1, 2 # x" gives "set" at column 1, "a" at 5, "=" at 6, "1" at 7 and "2" at
    // 10; the comment is dropped.
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '#')
            break;
        if (isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        if (c == '=') {
            // Columns are 1-based: string index plus one.
            tokens.push_back({"=", static_cast<int>(i) + 1});
            ++i;
            continue;
        }
        // A token runs to the next blank, '=', ',' or '#'. Brackets and dots stay inside it, so
        // "steps[8]" and "ctl.done" each arrive as one token.
        const size_t start = i;
        while (i < line.size() && !isspace(static_cast<unsigned char>(line[i])) && line[i] != '=' &&
               line[i] != ',' && line[i] != '#')
            ++i;
        tokens.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return tokens;
}

// Byte-wise lowering, used wherever literals and words such as on/off are matched without regard
// to case.
std::string Lower(const std::string &text)
{
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower;
}

// An integer literal: decimal with an optional sign, or 0x hex, or 0b binary
// (both unsigned, '_' may group their digits).
bool ParseInteger(const std::string &text, int64_t *value, bool *unsignedForm)
{
    if (text.empty())
        return false;
    const std::string lower = Lower(text);
    int base = 10;
    size_t i = 0;
    bool negative = false;
    // The prefix needs at least one character after it: "0x" alone stays decimal and then fails at
    // 'x'. A sign is accepted only on decimal numbers, so "-0x10" fails too.
    if (lower.size() > 2 && lower[0] == '0' && (lower[1] == 'x' || lower[1] == 'b')) {
        base = lower[1] == 'x' ? 16 : 2;
        i = 2;
    } else if (lower[0] == '-' || lower[0] == '+') {
        negative = lower[0] == '-';
        i = 1;
    }
    // A lone sign has no digits and is refused here.
    if (i >= lower.size())
        return false;
    uint64_t magnitude = 0;
    int digits = 0;
    for (; i < lower.size(); ++i) {
        const char c = lower[i];
        // '_' is skipped only in hex and binary; in a decimal number it is not a digit and ends
        // the parse with false.
        if (c == '_' && base != 10)
            continue;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        // Rejects digits beyond the base, such as '2' in binary or 'a' in a decimal number.
        if (digit >= base)
            return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Saturating at 2^40 keeps arbitrarily long literals from wrapping:
        // "0xFFFFFFFFFFFFFFFFFFFF" becomes 1099511627776, which every caller's range check then
        // rejects.
        if (magnitude > (1ull << 40))
            magnitude = 1ull << 40; // far out of every range; keeps the value finite
        ++digits;
    }
    // Catches prefixes followed only by '_', such as "0x__".
    if (digits == 0)
        return false;
    *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    *unsignedForm = base != 10;
    return true;
}

// A single literal: a decimal number with a point or an exponent, or inf/nan.
bool ParseSingleText(const std::string &text, double *value)
{
    const std::string lower = Lower(text);
    // The sign is stripped only for the checks below; strtod still gets the whole text with its
    // sign.
    const std::string bare = (!lower.empty() && (lower[0] == '-' || lower[0] == '+')) ? lower.substr(1) : lower;
    // inf and nan are accepted in any case with an optional sign; "-inf" gives negative infinity.
    if (bare == "inf" || bare == "nan") {
        *value = bare == "inf" ? INFINITY : NAN;
        if (lower[0] == '-')
            *value = -*value;
        return true;
    }
    // Must start with a digit or '.', so a word such as "e5" is not taken as a number.
    if (bare.empty() || !(isdigit(static_cast<unsigned char>(bare[0])) || bare[0] == '.'))
        return false;
    // Requiring '.' or 'e' keeps "12" an integer for ParseInteger. Refusing 'x' keeps strtod's
    // hexadecimal floats out.
    if (bare.find_first_of(".e") == std::string::npos || bare.find('x') != std::string::npos)
        return false;
    char *end = nullptr;
    errno = 0;
    *value = strtod(text.c_str(), &end);
    // The whole token must be consumed: "1.5q" fails.
    return end != nullptr && *end == '\0';
}

// Decides whether an operand is a literal or a data reference. A leading digit, sign or '.' is
// enough, so "-x" is treated as a malformed number rather than as a name.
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

// Holds per-line state (tokens_, pos_, line_, statement_, failed_), which ParseLine resets, and
// cross-line state: names_ maps each declared name to its index in program_->data, and that data
// is read back by later lines.
class Parser {
public:
    Parser(const std::string &path, const DataArea &area, Program *program,
           std::vector<Problem> *problems)
        : area_(area), program_(program), problems_(problems)
    {
        program_->path = path;
    }

    void ParseLine(int line, const std::string &text)
    {
        // Each line starts with no problem, so Fail records the first problem of this line.
        line_ = line;
        failed_ = false;
        tokens_ = Tokenize(text);
        if (tokens_.empty())
            return;
        // Position 1 is the first token after the statement keyword.
        pos_ = 1;
        const std::string keyword = tokens_[0].text;
        // The step text is the tokens joined by single blanks, so spacing, commas and comments
        // vanish: "set  a = 1, 2 # c" is stored as "set a = 1 2".
        statement_.clear();
        for (const Token &token : tokens_)
            statement_ += (statement_.empty() ? "" : " ") + token.text;
        // Statement keywords are matched case-sensitively, unlike bit and literal words.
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
        else
            Fail(tokens_[0].column,
                 "expected a statement (word, single, file, control, init, mode, deinstall, "
                 "rung, set, toggle, scan or trace), got '" + keyword + "'");
    }

    void Finish()
    {
        // Layout needs every declaration, so it runs only after the last line.
        Allocate();
    }

private:
    // --- problems and tokens ----------------------------------------------
    // One problem per line: what follows the first is usually its echo.
    void Fail(int column, const std::string &message)
    {
        // Later problems on a failed line are dropped. failed_ also tells the declaration code
        // whether the line produced a usable declaration.
        if (!failed_)
            problems_->push_back({line_, column, message});
        failed_ = true;
    }

    // A problem found after the lines were read, at a declaration.
    void FailAt(const Declaration &d, const std::string &message)
    {
        // Used during layout, after line_ no longer refers to the declaration, so it takes the
        // line and column from the declaration and ignores failed_.
        problems_->push_back({d.line, d.column, message});
    }

    bool AtEnd() const { return pos_ >= tokens_.size(); }
    // Past the last token, a problem points just after it: on the line "mode" that is column 5.
    int Column() const { return AtEnd() ? EndColumn() : tokens_[pos_].column; }
    int EndColumn() const
    {
        // Relies on a non-empty token list; ParseLine returns early on blank lines, so any
        // statement has at least its keyword.
        const Token &last = tokens_.back();
        return last.column + static_cast<int>(last.text.size());
    }

    // Ends a statement: anything left over is a problem.
    bool ExpectEnd(const std::string &what)
    {
        if (AtEnd())
            return true;
        Fail(Column(), "expected " + what + ", got '" + tokens_[pos_].text + "'");
        return false;
    }

    bool Expect(const std::string &text, const std::string &what)
    {
        // Consumes the token only on an exact, case-sensitive match.
        if (!AtEnd() && tokens_[pos_].text == text) {
            ++pos_;
            return true;
        }
        Fail(Column(), "expected " + what + (AtEnd() ? " at the end of the line" : ", got '" + tokens_[pos_].text + "'"));
        return false;
    }

    // Each step carries its line and the normalized statement text.
    Step NewStep(StepKind kind)
    {
        Step step;
        step.kind = kind;
        step.line = line_;
        step.text = statement_;
        return step;
    }

    // --- literals ---------------------------------------------------------
    bool ReadLiteral(const Token &token, Literal *literal)
    {
        literal->text = token.text;
        double value;
        // Integers are tried first, so "10" is an integer literal and "10.0" a single.
        if (ParseInteger(token.text, &literal->integer, &literal->unsignedForm)) {
            literal->isSingle = false;
            return true;
        }
        if (ParseSingleText(token.text, &value)) {
            literal->isSingle = true;
            literal->single = static_cast<float>(value);
            // A finite number that becomes infinite when narrowed to float is refused: 1e39 fails,
            // while "inf" passes as a deliberate infinity.
            if (isinf(literal->single) && !isinf(value)) {
                Fail(token.column, "the number " + token.text +
                                       " is outside the single range (largest 3.4028235e+38; "
                                       "write inf for an infinity)");
                return false;
            }
            return true;
        }
        const std::string lower = Lower(token.text);
        // Picks a specific message for a decimal written with '_', such as "1_000", instead of the
        // generic one.
        if (token.text.find('_') != std::string::npos && lower.rfind("0x", 0) != 0 &&
            lower.rfind("0b", 0) != 0 && isdigit(static_cast<unsigned char>(lower.back())))
            Fail(token.column, "'_' groups the digits of hex and binary numbers only (0b1010_0101), got '" +
                                   token.text + "'");
        else
            Fail(token.column, "expected a number, got '" + token.text + "'");
        return false;
    }

    // A 16-bit word value: -32768..65535 in decimal, or 0x0000..0xFFFF.
    bool WordValue(const Token &token, uint16_t *word)
    {
        Literal literal;
        if (!ReadLiteral(token, &literal))
            return false;
        if (literal.isSingle) {
            Fail(token.column, "expected a 16-bit integer, got the single " + token.text);
            return false;
        }
        // The range covers both the signed and the unsigned view of 16 bits.
        if (literal.integer < -32768 || literal.integer > 65535) {
            Fail(token.column, "expected a 16-bit value (-32768..65535 or 0x0000..0xFFFF), got " +
                                   token.text);
            return false;
        }
        *word = static_cast<uint16_t>(static_cast<uint64_t>(literal.integer) & 0xFFFFu);
        return true;
    }

    bool SingleValue(const Token &token, float *single)
    {
        Literal literal;
        if (!ReadLiteral(token, &literal))
            return false;
        if (!literal.isSingle) {
            // Hex and binary are refused for a single rather than being read as bit patterns.
            if (literal.unsignedForm) {
                Fail(token.column, "expected a decimal number for a single, got " + token.text);
                return false;
            }
            *single = static_cast<float>(literal.integer);
            // Decimal integers are accepted only if float holds them exactly: 16777216 passes,
            // 16777217 rounds to 16777216 and fails.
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

    bool BitValue(const Token &token, bool *bit)
    {
        // Case-insensitive: 1, on, true and 0, off, false; no other numbers.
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

    // --- names and references -------------------------------------------
    int Find(const std::string &name) const
    {
        auto found = names_.find(name);
        // -1 when the name is not declared.
        return found == names_.end() ? -1 : found->second;
    }

    bool ParseBitNumber(const std::string &text, int column, int *bit)
    {
        int64_t value;
        bool unsignedForm;
        // Only a plain decimal 0..15: "0x3", "+3", "-0" and "16" are all refused.
        if (!ParseInteger(text, &value, &unsignedForm) || unsignedForm || value < 0 || value > 15 ||
            text[0] == '+' || text[0] == '-') {
            Fail(column, "expected a bit number 0..15, got '" + text + "'");
            return false;
        }
        *bit = static_cast<int>(value);
        return true;
    }

    // name, name[index], name.field, name.bit, name[index].bit, name.field.bit
    bool ParseRef(const Token &token, DataRef *ref)
    {
        const std::string &text = token.text;
        ref->text = text;
        size_t i = 0;
        // Tokens are never empty, so text[0] is valid.
        if (!IsNameStart(text[0])) {
            Fail(token.column, "expected a data name, got '" + text + "'");
            return false;
        }
        while (i < text.size() && (IsNameChar(text[i]) || text[i] == '-'))
            ++i;
        const std::string base = text.substr(0, i);
        std::vector<std::string> suffixes;
        int index = -1;
        // Example: "steps[2].15" yields base "steps", index 2, and the suffix "15".
        if (i < text.size() && text[i] == '[') {
            const size_t close = text.find(']', i);
            if (close == std::string::npos) {
                Fail(token.column, "expected ']' in '" + text + "'");
                return false;
            }
            int64_t value;
            bool unsignedForm;
            const std::string inside = text.substr(i + 1, close - i - 1);
            // The element number may be decimal, hex or binary, but unsigned and at most 65535; an
            // empty "[]" fails in ParseInteger before inside[0] is read.
            if (!ParseInteger(inside, &value, &unsignedForm) || value < 0 || value > 65535 ||
                inside[0] == '+' || inside[0] == '-') {
                Fail(token.column, "expected an element number inside [], got '" + inside + "'");
                return false;
            }
            index = static_cast<int>(value);
            i = close + 1;
        }
        // Each '.'-separated piece becomes one suffix; an empty piece, as in "a..b" or a trailing
        // '.', is refused.
        while (i < text.size()) {
            if (text[i] != '.') {
                Fail(token.column + static_cast<int>(i), "unexpected '" + text.substr(i) + "' in '" + text + "'");
                return false;
            }
            const size_t next = text.find('.', i + 1);
            const std::string suffix = text.substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1);
            if (suffix.empty()) {
                Fail(token.column, "expected a field or bit after '.' in '" + text + "'");
                return false;
            }
            suffixes.push_back(suffix);
            i = next == std::string::npos ? text.size() : next;
        }

        // Status names are matched before user names, so they need no declaration and cannot be
        // shadowed.
        if (base == "flags" || base == "overflow-select" || base == "math-register" || base == "fault")
            return StatusRef(token, base, index, suffixes, ref);

        const int decl = Find(base);
        if (decl < 0) {
            if (IsKeyword(base))
                Fail(token.column, "expected a data name, got the keyword '" + base + "'");
            else
                Fail(token.column, "unknown name '" + base +
                                       "' (declare it with word, single, file or control first)");
            return false;
        }
        ref->decl = decl;
        const Declaration &d = program_->data[static_cast<size_t>(decl)];
        size_t s = 0;
        if (d.kind == DataKind::File) {
            if (index >= 0) {
                // A rejected declaration may keep a default length, so its bounds are not checked
                // and no extra problem echoes the first.
                if (index >= d.words && !d.rejected) {
                    Fail(token.column, "element " + std::to_string(index) + " is outside file " +
                                           d.name + " (" + std::to_string(d.words) + " words, 0.." +
                                           std::to_string(d.words - 1) + ")");
                    return false;
                }
                ref->element = index;
            }
        } else if (index >= 0) {
            Fail(token.column, d.name + " is a " + KindName(d.kind) + ", not a file: it has no elements");
            return false;
        }
        // A control takes one field name first. Example: "ctl.done" sets element kControlStatus
        // and bit 13, "ctl.length" sets element kControlLength with no bit, and "ctl.status.3" is
        // the status field and then bit 3.
        if (d.kind == DataKind::Control && s < suffixes.size()) {
            const std::string &field = suffixes[s];
            static const struct {
                const char *name;
                int element;
                int bit;
            } kFields[] = {
                {"status", kControlStatus, -1}, {"length", kControlLength, -1},
                {"position", kControlPosition, -1}, {"enable", kControlStatus, 15},
                {"done", kControlStatus, 13}, {"error", kControlStatus, 11},
                {"found", kControlStatus, 8},
            };
            bool known = false;
            for (const auto &f : kFields) {
                if (field == f.name) {
                    ref->element = f.element;
                    ref->bit = f.bit;
                    known = true;
                }
            }
            if (!known) {
                Fail(token.column, "expected a field of control " + d.name +
                                       " (status, length, position, or a status bit: enable, "
                                       "done, error, found), got '" + field + "'");
                return false;
            }
            ++s;
        }
        if (s < suffixes.size()) {
            // A bit suffix is allowed only on a 16-bit word: a word, an indexed file element, or a
            // control's whole-word field. A single, "steps.3" (a file without an index) and
            // "ctl.done.1" are refused.
            const bool wordLike = d.kind == DataKind::Word ||
                                  (d.kind == DataKind::File && ref->element >= 0) ||
                                  (d.kind == DataKind::Control && ref->element >= 0 && ref->bit < 0);
            if (!wordLike) {
                Fail(token.column, "'" + text + "' has no bits: only a word, a file element or "
                                                "a control field has");
                return false;
            }
            if (!ParseBitNumber(suffixes[s], token.column, &ref->bit))
                return false;
            ++s;
        }
        // At most one field and one bit may follow a name.
        if (s < suffixes.size()) {
            Fail(token.column, "unexpected '." + suffixes[s] + "' in '" + text + "'");
            return false;
        }
        return true;
    }

    bool StatusRef(const Token &token, const std::string &base, int index,
                   const std::vector<std::string> &suffixes, DataRef *ref)
    {
        if (index >= 0) {
            Fail(token.column, base + " has no elements");
            return false;
        }
        if (base == "flags") {
            ref->status = StatusItem::Flags;
            // flags.C, .V, .Z and .S map, in any case, to bits 0..3 by their place in "CVZS"
            // (flags.z is bit 2); any other single suffix must be a bit number. A bare "flags"
            // keeps bit -1 and refers to the whole word.
            if (suffixes.size() == 1) {
                const std::string &s = suffixes[0];
                const std::string letters = "CVZS";
                if (s.size() == 1 && letters.find(static_cast<char>(toupper(static_cast<unsigned char>(s[0])))) != std::string::npos)
                    ref->bit = static_cast<int>(letters.find(static_cast<char>(toupper(static_cast<unsigned char>(s[0])))));
                else if (!ParseBitNumber(s, token.column, &ref->bit))
                    return false;
                return true;
            }
        } else if (base == "overflow-select") {
            ref->status = StatusItem::OverflowSelect;
            // overflow-select and fault always name bit 14 and take no suffix.
            ref->bit = 14;
        } else if (base == "fault") {
            ref->status = StatusItem::Fault;
            ref->bit = 14;
        } else {
            // Only math-register reaches here, given the caller's list of status names.
            ref->status = StatusItem::MathRegister;
        }
        // Catches suffixes on the fixed status names and on flags with more than one suffix.
        if (!suffixes.empty()) {
            Fail(token.column, "unexpected '." + suffixes[0] + "' after " + base);
            return false;
        }
        return true;
    }

    // --- statements -----------------------------------------------------------
    // A declaration; when its line is rejected, its name is remembered so that
    // the later uses of the name raise no further problems.
    void Declare(const std::string &keyword)
    {
        Declaration d;
        std::string name;
        DeclareLine(keyword, &d, &name);
        // A placeholder is kept only for a name that is itself valid and new, so a duplicate never
        // overwrites the first declaration. Its size is the default for its kind, or the parsed
        // file length if the line failed later. Allocate skips rejected entries.
        if (failed_ && !name.empty() && IsNameStart(name[0]) &&
            std::all_of(name.begin(), name.end(), IsNameChar) && !IsKeyword(name) && Find(name) < 0) {
            d.name = name;
            d.rejected = true;
            d.explicitOffset = false;
            d.initial.assign(static_cast<size_t>(d.words), 0);
            names_[name] = static_cast<int>(program_->data.size());
            program_->data.push_back(d);
        }
    }

    void DeclareLine(const std::string &keyword, Declaration *declaration, std::string *declared)
    {
        Declaration &d = *declaration;
        d.line = line_;
        d.kind = keyword == "word" ? DataKind::Word
               : keyword == "single" ? DataKind::Single
               : keyword == "file" ? DataKind::File : DataKind::Control;
        // Sizes are in 16-bit words: single 2, control 3, word 1; a file's length replaces its
        // default below.
        d.words = d.kind == DataKind::Single ? 2 : d.kind == DataKind::Control ? 3 : 1;
        if (AtEnd()) {
            Fail(Column(), "expected a name after '" + keyword + "'");
            return;
        }
        const Token nameToken = tokens_[pos_++];
        std::string name = nameToken.text;
        *declared = name.substr(0, name.find('['));
        if (d.kind == DataKind::File) {
            const size_t open = name.find('[');
            const size_t close = name.find(']');
            int64_t length = 0;
            bool unsignedForm;
            // The length must end the token: "steps[8]" passes, while "steps[8]x" and "steps"
            // fail. Hex works too: "steps[0x10]" gives 16 words.
            if (open == std::string::npos || close != name.size() - 1 ||
                !ParseInteger(name.substr(open + 1, close - open - 1), &length, &unsignedForm) ||
                name[open + 1] == '-' || name[open + 1] == '+') {
                Fail(nameToken.column, "expected a file name with its length in words, like steps[8], got '" + name + "'");
                return;
            }
            if (length < 1 || length > 1024) {
                Fail(nameToken.column, "expected a file length of 1..1024 words, got " + std::to_string(length));
                return;
            }
            d.words = static_cast<int>(length);
            name = name.substr(0, open);
        }
        // For non-file kinds this also rejects any '[' in the name.
        if (name.empty() || !IsNameStart(name[0]) ||
            !std::all_of(name.begin(), name.end(), IsNameChar)) {
            Fail(nameToken.column, "expected a name (letters, digits and _, starting with a letter), got '" + name + "'");
            return;
        }
        if (IsKeyword(name)) {
            Fail(nameToken.column, "'" + name + "' is a keyword and cannot name data");
            return;
        }
        if (Find(name) >= 0) {
            Fail(nameToken.column, name + " is already declared on line " +
                                       std::to_string(program_->data[static_cast<size_t>(Find(name))].line));
            return;
        }
        d.name = name;
        d.column = nameToken.column;
        d.initial.assign(static_cast<size_t>(d.words), 0);

        if (!AtEnd() && tokens_[pos_].text == "at") {
            ++pos_;
            if (AtEnd()) {
                Fail(Column(), "expected a byte offset after 'at'");
                return;
            }
            const Token offsetToken = tokens_[pos_++];
            int64_t offset;
            bool unsignedForm;
            if (!ParseInteger(offsetToken.text, &offset, &unsignedForm) || offset < 0) {
                Fail(offsetToken.column, "expected a byte offset after 'at', got '" + offsetToken.text + "'");
                return;
            }
            const int64_t size = 2 * static_cast<int64_t>(d.words);
            // The offset is in bytes and the whole item must fit: in an area from 0x100 to 0x200,
            // a file of 8 words (16 bytes) may start at 0x100..0x1F0, the range the message
            // prints.
            if (offset < area_.first || offset + size > area_.end) {
                char range[64];
                snprintf(range, sizeof range, "0x%04X..0x%04X", area_.first, static_cast<unsigned>(area_.end - size));
                Fail(offsetToken.column, "expected an offset in " + std::string(range) + " for " + name +
                                             " (the status block lies below, a guard above), got " + offsetToken.text);
                return;
            }
            // Singles sit on 4-byte boundaries, words and files on 2, and controls may start at
            // any byte.
            const int align = d.kind == DataKind::Single ? 4 : d.kind == DataKind::Control ? 1 : 2;
            if (offset % align != 0) {
                Fail(offsetToken.column, std::string("a ") + KindName(d.kind) + " must lie at a multiple of " +
                                             std::to_string(align) +
                                             " (only a control element may start at any byte), got " + offsetToken.text);
                return;
            }
            d.offset = static_cast<uint32_t>(offset);
            d.explicitOffset = true;
        }

        if (!AtEnd()) {
            if (!Expect("=", "'=' and the initial value, 'at' and an offset, or the end of the line"))
                return;
            if (AtEnd()) {
                Fail(Column(), "expected the initial value after '='");
                return;
            }
            // Fewer values than the item holds leave the rest zero, from the assign above.
            const size_t count = tokens_.size() - pos_;
            const size_t allowed = d.kind == DataKind::File ? static_cast<size_t>(d.words)
                                 : d.kind == DataKind::Control ? 3 : 1;
            if (count > allowed) {
                Fail(tokens_[pos_ + allowed].column,
                     d.kind == DataKind::File ? "file " + name + " holds " + std::to_string(d.words) +
                                                    " words, got " + std::to_string(count) + " values"
                     : d.kind == DataKind::Control ? std::string("expected at most three values for a control element (status length position)")
                     : "expected one value, got more");
                return;
            }
            if (d.kind == DataKind::Single) {
                float single;
                if (!SingleValue(tokens_[pos_], &single))
                    return;
                uint32_t bits;
                memcpy(&bits, &single, sizeof bits);
                // The low half goes first: 1.0f, with bits 0x3F800000, stores 0x0000 then 0x3F80.
                d.initial[0] = static_cast<uint16_t>(bits & 0xFFFF);
                d.initial[1] = static_cast<uint16_t>(bits >> 16);
            } else {
                for (size_t k = 0; k < count; ++k) {
                    if (!WordValue(tokens_[pos_ + k], &d.initial[k]))
                        return;
                }
            }
            // All remaining tokens were values, so the line is fully consumed.
            pos_ = tokens_.size();
        }
        // Only a line without problems is registered here; a failed line is handled by Declare.
        if (!failed_) {
            names_[name] = static_cast<int>(program_->data.size());
            program_->data.push_back(d);
        }
    }

    void Init()
    {
        Step step = NewStep(StepKind::Init);
        if (!AtEnd()) {
            const Token &token = tokens_[pos_++];
            int64_t options;
            bool unsignedForm;
            // "auto-acquire" stands for options 1. A numeric word may be any 32-bit signed or
            // unsigned value and is stored as its bit pattern: 0xFFFFFFFF becomes -1.
            if (token.text == "auto-acquire") {
                step.number = 1;
            } else if (ParseInteger(token.text, &options, &unsignedForm) && options >= INT32_MIN &&
                       options <= static_cast<int64_t>(UINT32_MAX)) {
                step.number = static_cast<int32_t>(static_cast<uint32_t>(options));
            } else {
                Fail(token.column, "expected 'auto-acquire', an options word, or nothing after init, got '" +
                                       token.text + "'");
                return;
            }
        }
        // The step is kept only when nothing follows its options.
        if (ExpectEnd("the end of the line after the init options"))
            program_->steps.push_back(step);
    }

    void Mode()
    {
        Step step = NewStep(StepKind::Mode);
        if (AtEnd()) {
            Fail(Column(), "expected a mode after 'mode' (FAULT, REM_PROG, PROG, TEST, REM_TEST, RUN or REM_RUN)");
            return;
        }
        const Token &token = tokens_[pos_++];
        int64_t number;
        bool unsignedForm;
        // Mode names are tried first; the number fallback is decimal only.
        if (!ModeNumber(token.text, &step.number)) {
            if (ParseInteger(token.text, &number, &unsignedForm) && !unsignedForm &&
                number >= INT32_MIN && number <= INT32_MAX) {
                step.number = static_cast<int32_t>(number);
            } else {
                Fail(token.column, "expected a mode (FAULT, REM_PROG, PROG, TEST, REM_TEST, RUN or "
                                   "REM_RUN, or a mode number), got '" + token.text + "'");
                return;
            }
        }
        if (ExpectEnd("the end of the line after the mode"))
            program_->steps.push_back(step);
    }

    void Deinstall()
    {
        if (ExpectEnd("the end of the line after 'deinstall'"))
            program_->steps.push_back(NewStep(StepKind::Deinstall));
    }

    void Trace()
    {
        Step step = NewStep(StepKind::Trace);
        // on and off are matched case-sensitively here.
        if (AtEnd() || (tokens_[pos_].text != "on" && tokens_[pos_].text != "off")) {
            Fail(Column(), "expected 'on' or 'off' after 'trace'");
            return;
        }
        step.flag = tokens_[pos_++].text == "on";
        if (ExpectEnd("the end of the line after 'trace on' or 'trace off'"))
            program_->steps.push_back(step);
    }

    bool ReadOperand(const Token &token, OperandSpec *operand)
    {
        operand->column = token.column;
        operand->text = token.text;
        // The first character decides between a literal and a reference, and there is no fallback
        // if that parse fails.
        if (LooksLikeLiteral(token.text)) {
            operand->isLiteral = true;
            return ReadLiteral(token, &operand->literal);
        }
        return ParseRef(token, &operand->ref);
    }

    bool ReadCondition(Condition *condition)
    {
        if (AtEnd()) {
            Fail(Column(), "expected a condition after 'if' (a bit such as start.0, or true / false)");
            return false;
        }
        const size_t start = pos_;
        const std::string lower = Lower(tokens_[pos_].text);
        // Literal conditions are true, false, 1 or 0, in any case.
        if (lower == "true" || lower == "false" || lower == "1" || lower == "0") {
            condition->isLiteral = true;
            condition->value = lower == "true" || lower == "1";
            ++pos_;
        } else {
            // 'not' may only precede a bit reference, not a literal.
            if (tokens_[pos_].text == "not") {
                condition->negate = true;
                ++pos_;
                if (AtEnd()) {
                    Fail(Column(), "expected a bit after 'not'");
                    return false;
                }
            }
            condition->isLiteral = false;
            const Token &token = tokens_[pos_++];
            if (!ParseRef(token, &condition->ref))
                return false;
            // A condition must resolve to a single bit, such as start.0 or ctl.done.
            if (condition->ref.bit < 0) {
                Fail(token.column, "expected a bit as the condition (such as " + token.text +
                                       ".0, or true / false), got '" + token.text + "'");
                return false;
            }
        }
        // The condition text is rebuilt from the consumed tokens, for example "not start.0".
        for (size_t k = start; k < pos_; ++k)
            condition->text += (k == start ? "" : " ") + tokens_[k].text;
        return ExpectEnd("the end of the line after the condition");
    }

    void RungLine()
    {
        Rung rung;
        rung.line = line_;
        if (AtEnd()) {
            Fail(Column(), "expected an instruction mnemonic after 'rung'");
            return;
        }
        rung.column = tokens_[pos_].column;
        // Mnemonics are uppercased, so "mov" and "MOV" are the same. Operands are not checked
        // against the mnemonic here.
        for (char c : tokens_[pos_].text)
            rung.mnemonic += static_cast<char>(toupper(static_cast<unsigned char>(c)));
        ++pos_;
        // Operands run until the word "if", which starts the condition.
        while (!AtEnd() && tokens_[pos_].text != "if") {
            OperandSpec operand;
            if (!ReadOperand(tokens_[pos_], &operand))
                return;
            rung.operands.push_back(operand);
            ++pos_;
        }
        if (!AtEnd()) {
            ++pos_;
            if (!ReadCondition(&rung.condition))
                return;
        }
        // The rung keeps a normalized text, such as "MOV a b if start.0".
        rung.text = rung.mnemonic;
        for (const OperandSpec &operand : rung.operands)
            rung.text += " " + operand.text;
        if (!rung.condition.text.empty())
            rung.text += " if " + rung.condition.text;
        // Rungs go into their own list, not into steps; a scan records how many exist at its line.
        program_->rungs.push_back(rung);
    }

    // Reads the values of an assignment for its target.
    bool AssignmentValues(const DataRef &target, const Token &targetToken, Assignment *assignment)
    {
        const size_t count = tokens_.size() - pos_;
        if (count == 0) {
            Fail(Column(), "expected a value after '='");
            return false;
        }
        size_t allowed = 1;
        // Several values are allowed only for a whole file (up to its length) or a whole control
        // (up to three); "steps[2]" or "ctl.length" take one.
        if (target.decl >= 0 && target.element < 0 && target.bit < 0) {
            const Declaration &d = program_->data[static_cast<size_t>(target.decl)];
            if (d.kind == DataKind::File)
                allowed = static_cast<size_t>(d.words);
            else if (d.kind == DataKind::Control)
                allowed = 3;
        }
        if (count > allowed) {
            Fail(tokens_[pos_ + allowed].column, "expected at most " + std::to_string(allowed) +
                                                     " value" + (allowed == 1 ? "" : "s") + " for " +
                                                     targetToken.text + ", got " + std::to_string(count));
            return false;
        }
        for (size_t k = 0; k < count; ++k) {
            const Token &token = tokens_[pos_ + k];
            Literal literal;
            literal.text = token.text;
            // Each value is parsed to match its target: a bit, the 32-bit math register, a single,
            // or otherwise a 16-bit word.
            if (target.bit >= 0) {
                bool bit;
                if (!BitValue(token, &bit))
                    return false;
                // Bit values are stored as the integer 0 or 1.
                literal.integer = bit ? 1 : 0;
            } else if (target.status == StatusItem::MathRegister) {
                if (!ReadLiteral(token, &literal))
                    return false;
                if (literal.isSingle || literal.integer < INT32_MIN ||
                    literal.integer > static_cast<int64_t>(UINT32_MAX)) {
                    Fail(token.column, "expected a 32-bit integer (-2147483648..4294967295 or "
                                       "0x00000000..0xFFFFFFFF) for the math register, got " + token.text);
                    return false;
                }
            } else if (target.decl >= 0 &&
                       program_->data[static_cast<size_t>(target.decl)].kind == DataKind::Single) {
                literal.isSingle = true;
                if (!SingleValue(token, &literal.single))
                    return false;
            } else {
                uint16_t word;
                if (!WordValue(token, &word))
                    return false;
                // The word is stored as its unsigned 16-bit value, 0..65535.
                literal.integer = word;
            }
            assignment->values.push_back(literal);
        }
        pos_ = tokens_.size();
        return true;
    }

    void Set(bool toggle)
    {
        Step step = NewStep(StepKind::Set);
        if (AtEnd()) {
            Fail(Column(), toggle ? "expected a bit to toggle, such as start.0"
                                  : "expected what to set, such as 'set start = 1'");
            return;
        }
        Assignment assignment;
        assignment.toggle = toggle;
        const Token targetToken = tokens_[pos_++];
        if (!ParseRef(targetToken, &assignment.target))
            return;
        // A toggle names one bit and nothing else; a set needs '=' and values.
        if (toggle) {
            if (assignment.target.bit < 0) {
                Fail(targetToken.column, "expected a bit to toggle (such as " + targetToken.text +
                                             ".0), got '" + targetToken.text + "'");
                return;
            }
            if (!ExpectEnd("the end of the line after the bit to toggle"))
                return;
        } else {
            if (!Expect("=", "'=' after " + targetToken.text))
                return;
            if (!AssignmentValues(assignment.target, targetToken, &assignment))
                return;
        }
        step.assignments.push_back(assignment);
        program_->steps.push_back(step);
    }

    void Scan()
    {
        Step step = NewStep(StepKind::Scan);
        // With no count a scan line means one scan.
        step.number = 1;
        // The count is optional and may be followed by toggles: "scan 10 toggle start.0 stop.1".
        if (!AtEnd() && tokens_[pos_].text != "toggle") {
            const Token &token = tokens_[pos_++];
            int64_t count;
            bool unsignedForm;
            // Decimal only, with no '+', from 1 to 100000; a negative count fails the lower bound.
            if (!ParseInteger(token.text, &count, &unsignedForm) || unsignedForm || count < 1 ||
                count > 100000 || token.text[0] == '+') {
                Fail(token.column, "expected a number of scans (1..100000), got '" + token.text + "'");
                return;
            }
            step.number = static_cast<int32_t>(count);
        }
        if (!AtEnd()) {
            if (!Expect("toggle", "'toggle' and the bits to invert before each scan, or the end of the line"))
                return;
            if (AtEnd()) {
                Fail(Column(), "expected a bit to toggle before each scan, such as start.0");
                return;
            }
            while (!AtEnd()) {
                const Token &token = tokens_[pos_++];
                Assignment assignment;
                assignment.toggle = true;
                if (!ParseRef(token, &assignment.target))
                    return;
                if (assignment.target.bit < 0) {
                    Fail(token.column, "expected a bit to toggle (such as " + token.text + ".0), got '" +
                                           token.text + "'");
                    return;
                }
                step.assignments.push_back(assignment);
            }
        }
        // The number of rungs read so far; rungs live in their own list, so this count is what
        // ties the scan to the rung lines above it.
        step.rungCount = static_cast<int>(program_->rungs.size());
        program_->steps.push_back(step);
    }

    // --- layout -------------------------------------------------------------
    void Allocate()
    {
        // Explicit places first, then the rest in order into the gaps.
        struct Range {
            // A half-open byte range [start, end) in the data area.
            uint32_t start, end;
            const Declaration *owner;
        };
        std::vector<Range> used;
        // Explicit offsets are recorded first so that automatic placement can avoid them.
        for (Declaration &d : program_->data) {
            if (!d.explicitOffset || d.rejected)
                continue;
            const uint32_t end = d.offset + 2u * static_cast<uint32_t>(d.words);
            for (const Range &range : used) {
                // Half-open overlap: a word at 0x10 (bytes 0x10..0x12) and one at 0x12 do not
                // overlap.
                if (d.offset < range.end && range.start < end) {
                    FailAt(d, d.name + " overlaps " + range.owner->name + " (declared on line " +
                                       std::to_string(range.owner->line) + ")");
                    break;
                }
            }
            // An overlapping item is still recorded, so later items are checked against it too and
            // none is placed over it.
            used.push_back({d.offset, end, &d});
        }
        for (Declaration &d : program_->data) {
            if (d.explicitOffset || d.rejected)
                continue;
            // Automatic placement aligns singles to 4 and everything else, controls included, to
            // 2.
            const uint32_t align = d.kind == DataKind::Single ? 4 : 2;
            const uint32_t size = 2u * static_cast<uint32_t>(d.words);
            uint32_t offset = area_.first;
            bool moved = true;
            // First fit: align up, jump past every range the item would hit, and repeat until a
            // pass moves nothing. Example: with [0x100,0x104) taken and the area starting at
            // 0x100, a single moves to 0x104, stays aligned, and fits there.
            while (moved) {
                moved = false;
                offset = (offset + align - 1) / align * align;
                for (const Range &range : used) {
                    if (offset < range.end && range.start < offset + size) {
                        offset = range.end;
                        moved = true;
                    }
                }
            }
            // Items that do not fit are reported and left without an offset; later, smaller items
            // may still fit.
            if (offset + size > area_.end) {
                FailAt(d, "no room left in controller data for " + d.name);
                continue;
            }
            d.offset = offset;
            // Placed items join the used list, so placement follows declaration order.
            used.push_back({offset, offset + size, &d});
        }
    }

    // area_ is a copy; program_ and problems_ are the caller's and must outlive the parser.
    DataArea area_;
    Program *program_;
    std::vector<Problem> *problems_;
    // Includes the placeholders of rejected declarations.
    std::map<std::string, int> names_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    int line_ = 0;
    std::string statement_;
    bool failed_ = false; // the current line has a problem
};

} // namespace

bool ParseProgram(const std::string &path, const std::string &text, const DataArea &area,
                  Program *program, std::vector<Problem> *problems)
{
    Parser parser(path, area, program, problems);
    int line = 0;
    // Editors on Windows may begin a UTF-8 file with a byte-order mark.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string content = text.substr(start, end - start);
        // Lines ending in CRLF lose their CR.
        if (!content.empty() && content.back() == '\r')
            content.pop_back();
        ++line;
        if (start < text.size() || !content.empty())
            parser.ParseLine(line, content);
        start = end + 1;
    }
    parser.Finish();
    if (problems->empty() && program->data.empty() && program->rungs.empty() && program->steps.empty())
        problems->push_back({1, 0, "no statements: the program is empty or holds only comments"});
    // Layout problems were appended after all line problems; a stable sort by line moves them to
    // their declarations while keeping the order within each line.
    std::stable_sort(problems->begin(), problems->end(),
                     [](const Problem &a, const Problem &b) { return a.line < b.line; });
    // True only when the program has no problems.
    return problems->empty();
}

} // namespace zeksim
