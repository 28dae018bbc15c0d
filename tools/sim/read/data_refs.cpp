// Names of data and status in a program: name, name[index], name.field,
// name.bit, name[index].bit, name.field.bit, and the math status items.
#include "tools/sim/read/parser.h"

#include "tools/flag_letters.h"

#include "tools/sim/read/number_text.h"

namespace zeksim {

// The index into the program's data for a declared name, or -1 when the name was never declared;
// ParseRef treats -1 as an unknown name.
int Parser::Find(const std::string &name) const
{
    auto found = names_.find(name);
    return found == names_.end() ? -1 : found->second;
}

// Accepts only a plain decimal-looking bit number 0..15. For example, "7" gives bit 7, while "16",
// "-1", "+7" or a number ParseInteger reports in unsigned form all fail at the given column.
bool Parser::ParseBitNumber(const std::string &text, int column, int *bit)
{
    int64_t value;
    bool unsignedForm;
    // A leading sign is refused even when the value is in range.
    if (!ParseInteger(text, &value, &unsignedForm) || unsignedForm || value < 0 || value > 15 ||
        text[0] == '+' || text[0] == '-') {
        Fail(column, "expected a bit number 0..15, got '" + text + "'");
        return false;
    }
    *bit = static_cast<int>(value);
    return true;
}

// The parts of a reference: its name, the element number in [] (-1 when
// none), and the words after each '.'.
bool Parser::SplitRef(const Token &token, std::string *base, int *index, std::vector<std::string> *suffixes)
{
    // Example: "buf[3].7" gives base "buf", index 3 and suffixes {"7"}. "ctl.done" gives base
    // "ctl" with no index, and *index is left as the caller set it.
    const std::string &text = token.text;
    size_t i = 0;
    if (!IsNameStart(text[0])) {
        Fail(token.column, "expected a data name, got '" + text + "'");
        return false;
    }
    // The base may contain '-', so status names such as "overflow-select" and "math-register" come
    // out whole.
    while (i < text.size() && (IsNameChar(text[i]) || text[i] == '-'))
        ++i;
    *base = text.substr(0, i);
    // At most one bracket group is read, and only right after the name. It runs to the first ']'.
    if (i < text.size() && text[i] == '[') {
        const size_t close = text.find(']', i);
        if (close == std::string::npos) {
            Fail(token.column, "expected ']' in '" + text + "'");
            return false;
        }
        int64_t value;
        bool unsignedForm;
        const std::string inside = text.substr(i + 1, close - i - 1);
        // Element numbers are 0..65535 with no sign. Whether the element exists is checked later,
        // against the declaration.
        if (!ParseInteger(inside, &value, &unsignedForm) || value < 0 || value > 65535 ||
            inside[0] == '+' || inside[0] == '-') {
            Fail(token.column, "expected an element number inside [], got '" + inside + "'");
            return false;
        }
        *index = static_cast<int>(value);
        i = close + 1;
    }
    // Every remaining part must start with '.'. Anything else, such as a second "[..]", fails at
    // the column of that character.
    while (i < text.size()) {
        if (text[i] != '.') {
            Fail(token.column + static_cast<int>(i), "unexpected '" + text.substr(i) + "' in '" + text + "'");
            return false;
        }
        const size_t next = text.find('.', i + 1);
        const std::string suffix = text.substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1);
        // Catches "a..b" and a trailing '.'.
        if (suffix.empty()) {
            Fail(token.column, "expected a field or bit after '.' in '" + text + "'");
            return false;
        }
        suffixes->push_back(suffix);
        i = next == std::string::npos ? text.size() : next;
    }
    return true;
}

// name, name[index], name.field, name.bit, name[index].bit, name.field.bit
bool Parser::ParseRef(const Token &token, DataRef *ref)
{
    const std::string &text = token.text;
    // The text is stored before any check, so it is set even when parsing fails.
    ref->text = text;
    std::string base;
    int index = -1;
    std::vector<std::string> suffixes;
    if (!SplitRef(token, &base, &index, &suffixes))
        return false;
    // The status items are matched before the declared names. They are never looked up with Find.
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
    // s counts the suffixes used so far. Any left over at the end is an error.
    size_t s = 0;
    if (d.kind == DataKind::File) {
        if (index >= 0) {
            // With a 4-word file, index 4 fails with the range "0..3". A declaration marked
            // rejected skips this bound check.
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
    // For a control, the first suffix is always a field or status bit and is consumed here.
    if (d.kind == DataKind::Control && s < suffixes.size() && !ControlField(token, d, suffixes[s++], ref))
        return false;
    if (s < suffixes.size()) {
        // Bits are allowed on a word, a file element, or a control field that is a whole word.
        // "ctl.status.3" passes. "ctl.done.1" fails because done already set a bit. A single, or a
        // file without an element, never has bits.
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
    // So a reference carries at most one field and one bit after its name.
    if (s < suffixes.size()) {
        Fail(token.column, "unexpected '." + suffixes[s] + "' in '" + text + "'");
        return false;
    }
    return true;
}

// A control element's field, or one of its status bits.
bool Parser::ControlField(const Token &token, const Declaration &d, const std::string &field, DataRef *ref)
{
    // Fields select a fixed element of the control with bit -1, meaning the whole word. ParseRef's
    // bit check relies on that -1.
    static const struct {
        const char *name;
        int element;
    } kFields[] = {{"status", kControlStatusWord}, {"length", kControlLengthWord}, {"position", kControlPositionWord}};
    for (const auto &f : kFields) {
        if (field == f.name) {
            ref->element = f.element;
            ref->bit = -1;
            return true;
        }
    }
    // A status bit name selects the status word together with that bit's number.
    for (const ControlStatusBit &bit : kControlStatusBits) {
        if (field == bit.name) {
            ref->element = kControlStatusWord;
            ref->bit = bit.number;
            return true;
        }
    }
    Fail(token.column, "expected a field of control " + d.name +
                           " (status, length, position, or a status bit: enable, "
                           "done, error, found), got '" + field + "'");
    return false;
}

bool Parser::StatusRef(const Token &token, const std::string &base, int index,
                       const std::vector<std::string> &suffixes, DataRef *ref)
{
    // Status items are never indexed with [].
    if (index >= 0) {
        Fail(token.column, base + " has no elements");
        return false;
    }
    if (base == "flags") {
        ref->status = StatusItem::Flags;
        // Exactly one suffix is tried first as a one-letter flag name, then as a bit number. With
        // no suffix the whole flags item is meant. Two or more suffixes fall through to the check
        // at the end and fail.
        if (suffixes.size() == 1) {
            const std::string &s = suffixes[0];
            const int letterBit = s.size() == 1 ? zektools::FlagBit(s[0]) : -1;
            if (letterBit >= 0) {
                ref->bit = letterBit;
                return true;
            }
            int64_t number;
            bool unsignedForm;
            // Text that is not a number gets the message listing the flag letters, rather than the
            // bit-number message.
            if (!ParseInteger(s, &number, &unsignedForm)) {
                // A letter that names no flag: the four that do.
                Fail(token.column, "expected a flag C, V, Z or S (or a bit number 0..15) after flags., got '" +
                                       s + "'");
                return false;
            }
            return ParseBitNumber(s, token.column, &ref->bit);
        }
    } else if (base == "overflow-select") {
        ref->status = StatusItem::OverflowSelect;
        // overflow-select and fault each name one fixed bit. math-register sets no bit.
        ref->bit = zektools::BitNumber(kSelectWrapBit);
    } else if (base == "fault") {
        ref->status = StatusItem::Fault;
        ref->bit = zektools::BitNumber(kFaultOverflowBit);
    } else {
        ref->status = StatusItem::MathRegister;
    }
    // Any suffix after overflow-select, fault or math-register is an error.
    if (!suffixes.empty()) {
        Fail(token.column, "unexpected '." + suffixes[0] + "' after " + base);
        return false;
    }
    return true;
}

} // namespace zeksim
