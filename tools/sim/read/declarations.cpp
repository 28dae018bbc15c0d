// Declarations: word, single, file and control, with an optional place
// ('at' and a byte offset) and initial value.  Their places in controller
// data are given after the last line (memory_layout.cpp).
#include "tools/sim/read/parser.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "tools/sim/read/number_text.h"

namespace zeksim {

// A declaration; when its line is rejected, its name is remembered so that
// the later uses of the name raise no further problems.
void Parser::Declare(const std::string &keyword)
{
    Declaration d;
    std::string name;
    // DeclareLine sets name to the written name, without any '[length]', before checking anything,
    // so even a failed line leaves it for the test below.
    DeclareLine(keyword, &d, &name);
    // Only a name that would itself have been accepted is remembered: well formed, not a keyword
    // and not yet declared. A second bad line with the same name therefore adds nothing.
    if (failed_ && !name.empty() && IsNameStart(name[0]) &&
        std::all_of(name.begin(), name.end(), IsNameChar) && !IsKeyword(name) && Find(name) < 0) {
        d.name = name;
        // A rejected entry keeps the kind and word count the line reached before failing.
        // LayOutData gives it no place, but it gets zeroed initial words of that count, so later
        // uses can still resolve to it.
        d.rejected = true;
        d.explicitOffset = false;
        d.initial.assign(static_cast<size_t>(d.words), 0);
        names_[name] = static_cast<int>(program_->data.size());
        program_->data.push_back(d);
    }
}

void Parser::DeclareLine(const std::string &keyword, Declaration *declaration, std::string *declared)
{
    Declaration &d = *declaration;
    d.line = line_;
    d.kind = keyword == "word" ? DataKind::Word
           : keyword == "single" ? DataKind::Single
           : keyword == "file" ? DataKind::File : DataKind::Control;
    // Words taken: 2 for a single, 3 for a control element, 1 for a word. A file's 1 is replaced
    // below by its bracketed length.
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
        // The name must end in '[N]', where N is an integer written without a sign; the sign test
        // is needed because ParseInteger accepts a leading '+' or '-'. For steps[8], open is 5,
        // close is 7 and the text read is "8". A hex length such as steps[0x10] reads as 16.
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
        // From here on the name is checked without its length suffix.
        name = name.substr(0, open);
    }
    if (name.empty() || !IsNameStart(name[0]) ||
        !std::all_of(name.begin(), name.end(), IsNameChar)) {
        Fail(nameToken.column, "expected a name (letters, digits and _, starting with a letter), got '" + name + "'");
        return;
    }
    if (IsKeyword(name)) {
        Fail(nameToken.column, "'" + name + "' is a keyword and cannot name data");
        return;
    }
    // Find gives the index in program_->data, or a negative value for an unknown name. The
    // rejected entries made by Declare count too, so they still block a repeat.
    if (Find(name) >= 0) {
        Fail(nameToken.column, name + " is already declared on line " +
                                   std::to_string(program_->data[static_cast<size_t>(Find(name))].line));
        return;
    }
    d.name = name;
    d.column = nameToken.column;
    // Zeroed here so that missing values leave the remaining words 0; DeclareInitial writes into
    // these slots.
    d.initial.assign(static_cast<size_t>(d.words), 0);

    // 'at' must come before '='. After this point any token left on the line must start an initial
    // value, and DeclareInitial requires that to begin with '='.
    if (!AtEnd() && tokens_[pos_].text == "at" && !DeclarePlace(name, &d))
        return;
    if (!AtEnd() && !DeclareInitial(name, &d))
        return;
    // names_ maps the name to the index the declaration is about to take, which is the vector's
    // size before the push.
    if (!failed_) {
        names_[name] = static_cast<int>(program_->data.size());
        program_->data.push_back(d);
    }
}

// 'at' and a byte offset: where the declaration lies, checked against the
// data area and the kind's alignment.
bool Parser::DeclarePlace(const std::string &name, Declaration *declaration)
{
    Declaration &d = *declaration;
    // Steps over 'at', which the caller has only peeked at.
    ++pos_;
    if (AtEnd()) {
        Fail(Column(), "expected a byte offset after 'at'");
        return false;
    }
    const Token offsetToken = tokens_[pos_++];
    int64_t offset;
    bool unsignedForm;
    if (!ParseInteger(offsetToken.text, &offset, &unsignedForm) || offset < 0) {
        Fail(offsetToken.column, "expected a byte offset after 'at', got '" + offsetToken.text + "'");
        return false;
    }
    // Offsets are in bytes, and each word is two bytes.
    const int64_t size = 2 * static_cast<int64_t>(d.words);
    // The declaration must fit wholly in [area_.first, area_.end). The message quotes the highest
    // start that fits, area_.end - size; for a 3-word control element that is the end less 6.
    if (offset < area_.first || offset + size > area_.end) {
        char range[64];
        snprintf(range, sizeof range, "0x%04X..0x%04X", area_.first, static_cast<unsigned>(area_.end - size));
        Fail(offsetToken.column, "expected an offset in " + std::string(range) + " for " + name +
                                     " (the status block lies below, a guard above), got " + offsetToken.text);
        return false;
    }
    // Alignment in bytes is 4 for a single, 2 for a word or file and 1 for a control element. A
    // single at 0x102 fails, since 0x102 % 4 is 2.
    const int align = d.kind == DataKind::Single ? 4 : d.kind == DataKind::Control ? 1 : 2;
    if (offset % align != 0) {
        Fail(offsetToken.column, std::string("a ") + KindName(d.kind) + " must lie at a multiple of " +
                                     std::to_string(align) +
                                     " (only a control element may start at any byte), got " + offsetToken.text);
        return false;
    }
    d.offset = static_cast<uint32_t>(offset);
    d.explicitOffset = true;
    return true;
}

// '=' and the initial value(s).
bool Parser::DeclareInitial(const std::string &name, Declaration *declaration)
{
    Declaration &d = *declaration;
    if (!Expect("=", "'=' and the initial value, 'at' and an offset, or the end of the line"))
        return false;
    if (AtEnd()) {
        Fail(Column(), "expected the initial value after '='");
        return false;
    }
    // Every token left on the line is one value. The count is checked before any value is read, so
    // the error can point at the first value too many.
    const size_t count = tokens_.size() - pos_;
    const size_t allowed = d.kind == DataKind::File ? static_cast<size_t>(d.words)
                         : d.kind == DataKind::Control ? 3 : 1;
    if (count > allowed) {
        Fail(tokens_[pos_ + allowed].column,
             d.kind == DataKind::File ? "file " + name + " holds " + std::to_string(d.words) +
                                            " words, got " + std::to_string(count) + " values"
             : d.kind == DataKind::Control ? std::string("expected at most three values for a control element (status length position)")
             : "expected one value, got more");
        return false;
    }
    // A single takes one value but fills both of its words with the float's bits, low half first.
    // 1.0f has bits 0x3F800000, so initial[0] is 0x0000 and initial[1] is 0x3F80.
    if (d.kind == DataKind::Single) {
        float single;
        if (!SingleValue(tokens_[pos_], &single))
            return false;
        uint32_t bits;
        memcpy(&bits, &single, sizeof bits);
        d.initial[0] = static_cast<uint16_t>(bits & 0xFFFF);
        d.initial[1] = static_cast<uint16_t>(bits >> 16);
    } else {
        // Other kinds read each value as a word into successive slots; a file given fewer values
        // than its length keeps zeros in the rest.
        for (size_t k = 0; k < count; ++k) {
            if (!WordValue(tokens_[pos_ + k], &d.initial[k]))
                return false;
        }
    }
    // All remaining tokens have been consumed as values.
    pos_ = tokens_.size();
    return true;
}

} // namespace zeksim
