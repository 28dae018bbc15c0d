/*
 * Runs a parsed program against a loaded module through a ModuleHost. The constructor maps every
 * declaration to named cells. Check binds each rung to a row of the module's table and checks its
 * operands, and Run relies on the rows it binds. Run replays the steps: it sets data, changes
 * modes and calls handlers scan by scan, then returns events whose changes come from comparing
 * data snapshots against the cells. CallRung adds warnings for file overruns, for a missing math
 * status block and for an unwritten math register, using statusHeld_ and mathWritten_, which
 * persist across steps.
 */
#include "simulator.h"

#include "cost.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace zeksim {

using zekhost::ModuleHost;

namespace {

// Kept free at the top of controller data: a sequencer may read up to element
// 255 of a file and SWP rewrite up to 128 words, wherever the file starts.
constexpr uint32_t kGuardBytes = 512;

// Names the set bits of a control status word, in kControlBits order and separated by spaces. The
// result is empty when none of the listed bits is set.
std::string StatusBits(uint16_t status)
{
    std::string text;
    for (const ControlBit &bit : kControlBits) {
        if (status & (1u << bit.number))
            text += (text.empty() ? "" : " ") + std::string(bit.name);
    }
    return text;
}

// The program modes: a change into one of them makes the module release the
// math status block.
bool IsProgramMode(int32_t mode)
{
    return mode == kModeRemoteProgram || mode == kModeProgram;
}

// The instructions that do nothing while the module holds no math status.
bool NeedsMathStatus(const std::string &mnemonic)
{
    return mnemonic == "ABS" || mnemonic == "DDV" || mnemonic == "DIV" || mnemonic == "MUL" ||
           mnemonic == "ENC";
}

} // namespace

std::string FormatWarning(const std::string &path, const Warning &warning)
{
    const std::string scan = warning.scan > 0 ? ", scan " + std::to_string(warning.scan) : "";
    return Printable(path, false) + ":" + std::to_string(warning.line) + ": warning: rung " +
           std::to_string(warning.rung) + scan + ": " + Printable(warning.message, false);
}

DataArea HostDataArea()
{
    // The second field is the whole data size less kGuardBytes, which keeps the top of controller
    // data free as the constant above describes.
    return {ModuleHost::kUserDataOffset, static_cast<uint32_t>(ModuleHost::kDataSize) - kGuardBytes};
}

// Strips at most one newline: a trailing one if there is one, otherwise a leading one. For
// example, "\nabc\n" becomes "\nabc".
std::string MessageText(const std::string &raw)
{
    std::string text = raw;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    else if (!text.empty() && text.front() == '\n')
        text.erase(0, 1);
    return text;
}

// cells_ lists every addressable word or single, in declaration order, under its printed name.
// NamesAt and Changes look cells up by offset through this list, and the first match wins.
Simulator::Simulator(const Program &program, ModuleHost &host) : program_(program), host_(host)
{
    for (const Declaration &d : program_.data) {
        switch (d.kind) {
        case DataKind::Word:
            cells_.push_back({d.name, d.offset, false, false});
            break;
        case DataKind::Single:
            cells_.push_back({d.name, d.offset, true, false});
            break;
        case DataKind::File:
            // A 3-word file F at 0x100 gives the cells F[0] at 0x100, F[1] at 0x102 and F[2] at
            // 0x104.
            for (int i = 0; i < d.words; ++i)
                cells_.push_back({d.name + "[" + std::to_string(i) + "]", d.offset + 2u * static_cast<uint32_t>(i), false, false});
            break;
        case DataKind::Control:
            // A control element is three consecutive words. Only the status word is flagged, so
            // that Changes adds its bit names.
            cells_.push_back({d.name + ".status", d.offset, false, true});
            cells_.push_back({d.name + ".length", d.offset + 2, false, false});
            cells_.push_back({d.name + ".position", d.offset + 4, false, false});
            break;
        }
    }
}

size_t Simulator::NameWidth() const
{
    // The width is at least 10, or the length of the longest cell name if that is greater.
    size_t width = 10;
    for (const Cell &cell : cells_)
        width = std::max(width, cell.name.size());
    return width;
}

// Checks that the operand at `index` fits the row's type code. On a mismatch it appends one
// problem, naming the mnemonic, the operand number, the label and the type code's name, and
// returns false.
bool Simulator::CheckOperand(const Rung &rung, size_t index, const zekhost::TableRow &row,
                             std::vector<Problem> *problems)
{
    const OperandSpec &spec = rung.operands[index];
    const zekhost::OperandDescriptor &descriptor = row.operands[index];
    const uint16_t code = descriptor.typeCode;

    std::string expected;
    switch (code) {
    case kTypeWordIn: expected = "a word, a file element, a control field or an integer (-32768..65535)"; break;
    case kTypeWordOut: expected = "a word, a file element or a control field"; break;
    case kTypeNumberIn: expected = "a word, a single, or a number (an integer -32768..32767, or a single such as 2.5)"; break;
    case kTypeNumberOut: expected = "a word or a single"; break;
    case kTypeWordFile: expected = "a file"; break;
    case kTypeControl: expected = "a control element"; break;
    default: break;
    }

    char where[160];
    snprintf(where, sizeof where, "%s operand %zu (%s %s)", rung.mnemonic.c_str(), index + 1,
             descriptor.label.c_str(), zekhost::TypeCodeName(code));
    auto fail = [&](const std::string &got) {
        problems->push_back({rung.line, spec.column, std::string(where) + " expects " + expected + ", got " + got});
        return false;
    };
    // An unknown type code is rejected before the operand itself is examined, because there is no
    // rule for what to supply for it.
    if (expected.empty()) {
        char text[64];
        snprintf(text, sizeof text, "0x%02X", code);
        problems->push_back({rung.line, spec.column, std::string(where) + " has the type code " + text +
                                                         ", which the simulator cannot supply"});
        return false;
    }

    if (spec.isLiteral) {
        const Literal &literal = spec.literal;
        if (code != kTypeWordIn && code != kTypeNumberIn)
            return fail("the literal " + literal.text);
        if (literal.isSingle) {
            if (code == kTypeWordIn)
                return fail("the single " + literal.text);
            return true;
        }
        // A word input takes -32768..65535 whatever form the literal has. A number input takes
        // 0..65535 for an unsigned-form literal and -32768..32767 otherwise. So 40000 passes as a
        // word, but as a number only in unsigned form.
        const int64_t low = code == kTypeWordIn ? -32768 : (literal.unsignedForm ? 0 : -32768);
        const int64_t high = code == kTypeWordIn || literal.unsignedForm ? 65535 : 32767;
        if (literal.integer < low || literal.integer > high)
            return fail(literal.text + ", which is out of range");
        return true;
    }

    const DataRef &ref = spec.ref;
    if (ref.status != StatusItem::None)
        return fail(ref.text + ", which is part of the math status, not controller data");
    if (ref.bit >= 0)
        return fail("the bit " + ref.text);
    const Declaration &d = program_.data[static_cast<size_t>(ref.decl)];
    // Any element reference, whether a file element or a control field, counts as a word, just
    // like a Word declaration. A Single is accepted only by the number codes below.
    const bool wordLike = d.kind == DataKind::Word || ref.element >= 0;
    std::string got = std::string(KindName(d.kind)) + " " + ref.text;
    if (d.kind == DataKind::File && ref.element >= 0)
        got = "the file element " + ref.text;
    else if (d.kind == DataKind::Control && ref.element >= 0)
        got = "the control field " + ref.text;
    switch (code) {
    case kTypeWordIn:
    case kTypeWordOut:
        return wordLike ? true : fail(got);
    case kTypeNumberIn:
    case kTypeNumberOut:
        return wordLike || d.kind == DataKind::Single ? true : fail(got);
    case kTypeWordFile:
        if (d.kind != DataKind::File || ref.element >= 0)
            return fail(got);
        // A file already marked as rejected is not reported again here for its size, and it passes
        // this check.
        if (d.words > descriptor.maxElements && !d.rejected) {
            problems->push_back({rung.line, spec.column,
                                 std::string(where) + " takes a file of at most " +
                                     std::to_string(descriptor.maxElements) + " words, got " + d.name +
                                     " of " + std::to_string(d.words)});
            return false;
        }
        return true;
    case kTypeControl:
        return d.kind == DataKind::Control && ref.element < 0 ? true : fail(got);
    default:
        return false;
    }
}

// Binds each rung to a table row and appends its problems, returning true when none were added. A
// rung whose mnemonic is unknown, or whose operand count differs, skips the operand checks but
// still gets a bound_ entry, so bound_ stays index-aligned with program_.rungs.
bool Simulator::Check(std::vector<Problem> *problems)
{
    const std::vector<zekhost::TableRow> rows = host_.Rows();
    const size_t before = problems->size();
    bound_.clear();
    for (const Rung &rung : program_.rungs) {
        BoundRung bound;
        // When the table lists a mnemonic more than once, the last such row is the one bound.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].mnemonic == rung.mnemonic)
                bound.row = static_cast<int>(i);
        }
        bound_.push_back(bound);
        if (bound.row < 0) {
            std::string known;
            for (const zekhost::TableRow &row : rows)
                known += (known.empty() ? "" : " ") + row.mnemonic;
            problems->push_back({rung.line, rung.column, "unknown instruction '" + rung.mnemonic +
                                                             "' (the module has: " + known + ")"});
            continue;
        }
        const zekhost::TableRow &row = rows[static_cast<size_t>(bound.row)];
        if (static_cast<int>(rung.operands.size()) != row.operandCount) {
            std::string labels;
            for (int k = 0; k < row.operandCount; ++k)
                labels += (k ? ", " : "") + row.operands[static_cast<size_t>(k)].label;
            problems->push_back({rung.line, rung.column,
                                 rung.mnemonic + " expects " + std::to_string(row.operandCount) +
                                     " operands (" + labels + "), got " + std::to_string(rung.operands.size())});
            continue;
        }
        for (size_t k = 0; k < rung.operands.size(); ++k)
            CheckOperand(rung, k, row, problems);
    }
    // Only the problems added by this call are sorted, by line. The sort is stable, so the
    // problems of one rung keep their operand order.
    std::stable_sort(problems->begin() + static_cast<long>(before), problems->end(),
                     [](const Problem &a, const Problem &b) { return a.line < b.line; });
    return problems->size() == before;
}

// A whole-declaration reference (element < 0) addresses the declaration's first word. For example,
// element 3 of a file at 0x200 is at 0x206.
uint32_t Simulator::WordOffset(const DataRef &ref) const
{
    const Declaration &d = program_.data[static_cast<size_t>(ref.decl)];
    return d.offset + 2u * static_cast<uint32_t>(ref.element < 0 ? 0 : ref.element);
}

// Math status references read their own status word; every other reference reads its data word.
// The bit is then taken from that word.
bool Simulator::ReadBit(const DataRef &ref)
{
    uint16_t word;
    switch (ref.status) {
    case StatusItem::Flags: word = host_.StatusWord(kStatusFlagsWord); break;
    case StatusItem::OverflowSelect: word = host_.StatusWord(kStatusSelectWord); break;
    case StatusItem::Fault: word = host_.StatusWord(kStatusFaultWord); break;
    default: word = host_.Word(WordOffset(ref)); break;
    }
    return (word >> ref.bit) & 1u;
}

// Sets or clears one bit by read-modify-write, so the other bits of the word are kept.
void Simulator::WriteBit(const DataRef &ref, bool value)
{
    const uint16_t mask = static_cast<uint16_t>(1u << ref.bit);
    auto update = [&](uint16_t word) {
        return static_cast<uint16_t>(value ? (word | mask) : (word & ~mask));
    };
    switch (ref.status) {
    case StatusItem::Flags: host_.SetStatusWord(kStatusFlagsWord, update(host_.StatusWord(kStatusFlagsWord))); break;
    case StatusItem::OverflowSelect: host_.SetStatusWord(kStatusSelectWord, update(host_.StatusWord(kStatusSelectWord))); break;
    case StatusItem::Fault: host_.SetStatusWord(kStatusFaultWord, update(host_.StatusWord(kStatusFaultWord))); break;
    default: host_.SetWord(WordOffset(ref), update(host_.Word(WordOffset(ref)))); break;
    }
}

// A toggle flips a bit and, when `toggled` is given, records it as NAME=1 or NAME=0. A bit target
// treats any nonzero value as 1. Status targets, singles and words are handled in that order
// below.
void Simulator::Apply(const Assignment &assignment, std::vector<std::string> *toggled)
{
    const DataRef &target = assignment.target;
    if (assignment.toggle) {
        const bool value = !ReadBit(target);
        WriteBit(target, value);
        if (toggled != nullptr)
            toggled->push_back(target.text + "=" + (value ? "1" : "0"));
        return;
    }
    if (target.bit >= 0) {
        WriteBit(target, assignment.values[0].integer != 0);
        return;
    }
    switch (target.status) {
    case StatusItem::Flags:
        host_.SetStatusWord(kStatusFlagsWord, static_cast<uint16_t>(assignment.values[0].integer));
        return;
    case StatusItem::MathRegister:
        // The value's low 32 bits become the register, so 0xFFFFFFFF sets -1.
        host_.SetMathRegister(static_cast<int32_t>(static_cast<uint32_t>(assignment.values[0].integer)));
        return;
    default:
        break;
    }
    const Declaration &d = program_.data[static_cast<size_t>(target.decl)];
    if (d.kind == DataKind::Single) {
        host_.SetSingle(d.offset, assignment.values[0].single);
        return;
    }
    // Several values fill consecutive words starting at the target. For example, {1, 2, 3} written
    // to F[1] fills F[1], F[2] and F[3].
    const uint32_t offset = WordOffset(target);
    for (size_t k = 0; k < assignment.values.size(); ++k)
        host_.SetWord(offset + 2u * static_cast<uint32_t>(k), static_cast<uint16_t>(assignment.values[k].integer));
}

Operand Simulator::MakeOperand(const OperandSpec &spec)
{
    if (spec.isLiteral) {
        if (spec.literal.isSingle)
            return ModuleHost::SingleOperand(spec.literal.single);
        // Integer literals pass only their low 16 bits, with no data pointer, so -1 arrives as
        // 0xFFFF.
        return ModuleHost::RawOperand(static_cast<uint32_t>(static_cast<uint64_t>(spec.literal.integer) & 0xFFFFu),
                                      nullptr, 0);
    }
    const Declaration &d = program_.data[static_cast<size_t>(spec.ref.decl)];
    const uint32_t offset = WordOffset(spec.ref);
    if (d.kind == DataKind::Single)
        return ModuleHost::RawOperand(host_.Bits32(offset), host_.At(offset), 1);
    // A word, a file or a control element: the operand carries its first word
    // as the value, as a host fills every record.
    return ModuleHost::RawOperand(host_.Word(offset), host_.At(offset), 0);
}

// First compares each cell's bytes with `before` and records the cells that differ, marking the
// bytes those cells cover. Then it looks for changed words that no cell covers.
std::vector<Change> Simulator::Changes(const std::vector<uint8_t> &before)
{
    std::vector<Change> changes;
    const uint8_t *now = host_.Data();
    std::vector<bool> covered(ModuleHost::kDataSize, false);
    for (const Cell &cell : cells_) {
        const size_t size = cell.isSingle ? 4 : 2;
        for (size_t k = 0; k < size; ++k)
            covered[cell.offset + k] = true;
        if (memcmp(now + cell.offset, before.data() + cell.offset, size) == 0)
            continue;
        Change change;
        change.name = cell.name;
        change.isSingle = cell.isSingle;
        if (cell.isSingle)
            change.bits = host_.Bits32(cell.offset);
        else
            change.word = host_.Word(cell.offset);
        if (cell.isControlStatus) {
            change.isStatusWord = true;
            change.note = StatusBits(change.word);
        }
        changes.push_back(change);
    }
    // Anything written outside the declared data (a file overrun) shows too.
    const DataArea area = HostDataArea();
    // Starts at the area's first offset rounded down to even and runs to the last whole word of
    // all host data, guard bytes included, so a write into the guard shows up under an @0x name.
    for (uint32_t offset = area.first & ~1u; offset + 1 < ModuleHost::kDataSize; offset += 2) {
        // A word is reported when either of its bytes is both uncovered and changed, so a one-byte
        // write just beside a cell still shows.
        const bool loose = (!covered[offset] && now[offset] != before[offset]) ||
                           (!covered[offset + 1] && now[offset + 1] != before[offset + 1]);
        if (!loose)
            continue;
        char name[16];
        snprintf(name, sizeof name, "@0x%04X", offset);
        Change change;
        change.name = name;
        change.word = host_.Word(offset);
        changes.push_back(change);
    }
    return changes;
}

StatusView Simulator::Status()
{
    StatusView view;
    view.flags = host_.StatusWord(kStatusFlagsWord);
    view.low = host_.StatusWord(kStatusMathLowWord);
    view.high = host_.StatusWord(kStatusMathHighWord);
    // Only the overflow bit of the fault word is reported here.
    view.fault = (host_.StatusWord(kStatusFaultWord) & kFaultOverflowBit) != 0;
    return view;
}

// Takes the host's messages and then clears its records, so each message appears once, in the rung
// or scan that produced it.
std::vector<std::string> Simulator::TakeMessages()
{
    std::vector<std::string> messages;
    for (const std::string &raw : host_.messages)
        messages.push_back(MessageText(raw));
    host_.ClearRecords();
    return messages;
}

// A literal gives its low 16 bits; a reference reads the word at WordOffset.
uint16_t Simulator::OperandWord(const OperandSpec &spec)
{
    if (spec.isLiteral)
        return static_cast<uint16_t>(static_cast<uint64_t>(spec.literal.integer) & 0xFFFFu);
    return host_.Word(WordOffset(spec.ref));
}

// The data in bytes [first, end): declared names where there are some,
// @0xOFFSET for words outside every declaration.
std::string Simulator::NamesAt(uint32_t first, uint32_t end) const
{
    // Consecutive words with the same name, such as the two words of a single, collapse into one
    // entry. Past six names the rest are only counted, so eight distinct names show six and "and 2
    // more".
    constexpr size_t kShown = 6;
    std::vector<std::string> names;
    for (uint32_t offset = first; offset < end; offset += 2) {
        std::string name;
        for (const Cell &cell : cells_) {
            const uint32_t size = cell.isSingle ? 4 : 2;
            // This is an overlap test between the 2-byte word at `offset` and the cell's 2 or 4
            // bytes.
            if (offset < cell.offset + size && cell.offset < offset + 2) {
                name = cell.name;
                break;
            }
        }
        if (name.empty()) {
            char text[16];
            snprintf(text, sizeof text, "@0x%04X", offset);
            name = text;
        }
        if (names.empty() || names.back() != name)
            names.push_back(name);
    }
    std::string text;
    for (size_t k = 0; k < names.size() && k < kShown; ++k)
        text += (k ? ", " : "") + names[k];
    if (names.size() > kShown)
        text += " and " + std::to_string(names.size() - kShown) + " more";
    return text;
}

// Elements `file` has not got, up to element `last`: a warning text naming
// what lies there, added to `found`.
void Simulator::FileOverrun(const std::string &mnemonic, const std::string &operand, const DataRef &file,
                            int last, const char *what, std::vector<std::string> *found)
{
    const Declaration &d = program_.data[static_cast<size_t>(file.decl)];
    // There is nothing outside the file unless `last` reaches d.words. For example, with a 4-word
    // file and last 5, the text names elements 4..5 and the bytes from offset+8 up to offset+12.
    if (last < d.words)
        return;
    const uint32_t first = d.offset + 2u * static_cast<uint32_t>(d.words);
    const uint32_t end = d.offset + 2u * static_cast<uint32_t>(last + 1);
    const std::string elements = last == d.words ? "element " + std::to_string(last)
                                                 : "elements " + std::to_string(d.words) + ".." +
                                                       std::to_string(last);
    found->push_back(mnemonic + " " + operand + " reaches past the end of file " + d.name + " (" +
                     std::to_string(d.words) + " words): it " + what + " " + elements +
                     ", outside the file: " + NamesAt(first, end));
}

void Simulator::Warn(int index, const std::string &kind, const std::string &message,
                     std::vector<Warning> *warnings)
{
    // The key joins the rung index and the message, so the same text from another rung is still
    // reported. warned_ is not cleared in this file, so a repeat across scans is suppressed.
    const std::string key = std::to_string(index) + "|" + message;
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end())
        return;
    warned_.push_back(key);
    const Rung &rung = program_.rungs[static_cast<size_t>(index)];
    // The rung number is 1-based, and the current scanNumber_ records which scan first met the
    // warning.
    warnings->push_back({index + 1, rung.line, scanNumber_, kind, message});
}

// Calls one rung's handler as the host does, and notes what a controller
// would get wrong without saying so.
void Simulator::CallRung(int index, bool enable, std::vector<Warning> *warnings)
{
    const Rung &rung = program_.rungs[static_cast<size_t>(index)];
    const std::string &mnemonic = rung.mnemonic;
    std::vector<std::string> overruns;
    // Operand 1 is the length and operand 0 is the file. For example, a length of 10 on a 4-word
    // file gives last 9 and a warning for elements 4..9.
    if (enable && mnemonic == "SWP") {
        // SWP swaps Length words from element 0 when Length is 1..128.
        const int length = static_cast<int16_t>(OperandWord(rung.operands[1]));
        if (length >= 1 && length <= 128)
            FileOverrun(mnemonic, "Length " + std::to_string(length), rung.operands[0].ref, length - 1,
                        "swaps", &overruns);
    }
    // The length is the word at offset+2 of the control declaration named by operand 3. For
    // example, a length of 5 compares up to element 5, which overruns a 5-word file (0..4) by one
    // element. SQCF checks operand 2 the same way.
    if (enable && (mnemonic == "SQCW" || mnemonic == "SQCF")) {
        // A sequencer compares elements 1..length, for a length of 0..255.
        const Declaration &control = program_.data[static_cast<size_t>(rung.operands[3].ref.decl)];
        const int length = host_.Word(control.offset + 2);
        const std::string what = "control length " + std::to_string(length);
        if (length <= 255) {
            FileOverrun(mnemonic, what, rung.operands[0].ref, length, "compares", &overruns);
            if (mnemonic == "SQCF")
                FileOverrun(mnemonic, what, rung.operands[2].ref, length, "compares with", &overruns);
        }
    }
    // These warnings are issued before the handler runs, so they describe the reach the call is
    // about to make.
    for (const std::string &overrun : overruns)
        Warn(index, "file-overrun", overrun, warnings);

    // Snapshots the status request count and the math words, so that after the call the code can
    // tell whether the handler fetched status or wrote the math register.
    const size_t requests = host_.StatusRequests();
    const uint16_t mathLow = host_.StatusWord(kStatusMathLowWord);
    const uint16_t mathHigh = host_.StatusWord(kStatusMathHighWord);
    std::vector<Operand> operands;
    for (const OperandSpec &spec : rung.operands)
        operands.push_back(MakeOperand(spec));
    // The cost marks bracket only the handler call, not the operand building or the checks around
    // it.
    CostMarkBefore();
    host_.CallHandler(bound_[static_cast<size_t>(index)].row, enable ? 1 : 0,
                      static_cast<int32_t>(operands.size()), operands.data());
    CostMarkAfter();
    // A status request made during the call, served by a host that hands out the block, counts as
    // the module now holding math status.
    if (host_.StatusRequests() > requests && host_.statusServiceGivesBlock)
        statusHeld_ = true; // fetched by the instruction itself (auto-acquire)
    // Only enabled calls of the math instructions listed in NeedsMathStatus go on to the math
    // checks.
    if (!enable || !NeedsMathStatus(mnemonic))
        return;
    if (!statusHeld_) {
        Warn(index, "no-math-status",
             mnemonic + " did nothing: the module holds no math status block, which it fetches on a "
                        "change from a program mode into a test or run mode (add 'init' and 'mode RUN' "
                        "before the scan, or 'init auto-acquire')",
             warnings);
        return;
    }
    if (mnemonic == "DDV" && !mathWritten_)
        Warn(index, "math-register-unwritten",
             "DDV divides the math register, which nothing in the program has written (a MUL whose "
             "product overflows a word, a DIV into a word, or 'set math-register')",
             warnings);
    // The destination is taken to be the last operand, and it counts as a word unless it is a
    // literal or a Single.
    const bool wordDest = !rung.operands.back().isLiteral &&
                          program_.data[static_cast<size_t>(rung.operands.back().ref.decl)].kind != DataKind::Single;
    // The math register counts as written once the math words change, or after any DDV, a DIV into
    // a word, or a MUL into a word that set the overflow flag.
    if (host_.StatusWord(kStatusMathLowWord) != mathLow || host_.StatusWord(kStatusMathHighWord) != mathHigh ||
        mnemonic == "DDV" || (mnemonic == "DIV" && wordDest) ||
        (mnemonic == "MUL" && wordDest && (host_.StatusWord(kStatusFlagsWord) & kFlagOverflow)))
        mathWritten_ = true;
}

std::vector<Warning> Simulator::NeverRun() const
{
    // Takes the largest rung count of any scan step; rungs at or beyond it never run. For example,
    // with scans of 2 and 5 rungs in a 7-rung program, rungs 6 and 7 get warnings with scan 0,
    // which FormatWarning prints without a scan.
    int scanned = 0;
    for (const Step &step : program_.steps) {
        if (step.kind == StepKind::Scan)
            scanned = std::max(scanned, step.rungCount);
    }
    std::vector<Warning> warnings;
    for (size_t r = static_cast<size_t>(scanned); r < program_.rungs.size(); ++r)
        warnings.push_back({static_cast<int>(r) + 1, program_.rungs[r].line, 0, "never-run",
                            program_.rungs[r].mnemonic + " never runs: no scan follows it"});
    return warnings;
}

std::vector<Event> Simulator::Run(bool forceTrace)
{
    std::vector<Event> events;
    // Writes d.words initial words for each declaration before any step runs.
    for (const Declaration &d : program_.data) {
        for (int k = 0; k < d.words; ++k)
            host_.SetWord(d.offset + 2u * static_cast<uint32_t>(k), d.initial[static_cast<size_t>(k)]);
    }
    host_.ClearRecords();
    bool trace = forceTrace;
    std::vector<uint8_t> before(ModuleHost::kDataSize);

    for (const Step &step : program_.steps) {
        Event event;
        event.line = step.line;
        event.text = step.text;
        switch (step.kind) {
        // A trace step changes only the tracing from this point on and produces no event.
        case StepKind::Trace:
            trace = forceTrace || step.flag;
            continue;
        case StepKind::Init:
            event.kind = EventKind::Init;
            event.number = step.number;
            event.result = host_.Init(step.number);
            event.messages = TakeMessages();
            break;
        case StepKind::Mode:
            event.kind = EventKind::Mode;
            event.number = step.number;
            // fromMode is the mode before this step; mode_ is updated only after the call.
            event.fromMode = mode_;
            {
                const size_t requests = host_.StatusRequests();
                event.result = host_.SetMode(step.number);
                // Entering a program mode drops the held status before the request check, so a
                // request granted during the same change can set it again, but only when SetMode
                // succeeded.
                if (IsProgramMode(step.number))
                    statusHeld_ = false;
                if (host_.StatusRequests() > requests && host_.statusServiceGivesBlock && event.result == kResultOk)
                    statusHeld_ = true;
            }
            mode_ = step.number;
            event.messages = TakeMessages();
            break;
        case StepKind::Deinstall:
            event.kind = EventKind::Deinstall;
            event.result = host_.Deinstall();
            event.messages = TakeMessages();
            break;
        case StepKind::Set:
            event.kind = EventKind::Set;
            Apply(step.assignments[0], nullptr);
            // Setting the math register directly counts as writing it, which stops the DDV
            // warning.
            if (step.assignments[0].target.status == StatusItem::MathRegister)
                mathWritten_ = true;
            break;
        case StepKind::Scan:
            // Each repetition becomes its own event with the next scan number. Toggles apply at
            // the start of every repetition, before the snapshot, so they show in `toggled` but
            // not in `changes`.
            for (int32_t n = 0; n < step.number; ++n) {
                Event scan;
                scan.kind = EventKind::Scan;
                scan.line = step.line;
                scan.text = step.text;
                scan.number = ++scanNumber_;
                scan.traced = trace;
                for (const Assignment &toggle : step.assignments)
                    Apply(toggle, &scan.toggled);
                memcpy(before.data(), host_.Data(), before.size());
                // Every repetition runs rungs 0 through rungCount-1 in order, starting again from
                // the first rung.
                for (int r = 0; r < step.rungCount; ++r) {
                    const Rung &rung = program_.rungs[static_cast<size_t>(r)];
                    RungRecord record;
                    record.index = r + 1;
                    record.line = rung.line;
                    record.text = rung.text;
                    // The enable is the condition bit, inverted when the condition is negated.
                    if (!rung.condition.isLiteral)
                        record.enable = ReadBit(rung.condition.ref) != rung.condition.negate;
                    else
                        record.enable = rung.condition.value;
                    std::vector<uint8_t> rungBefore;
                    // The per-rung snapshot is taken only while tracing, because only traced scans
                    // record rungs.
                    if (trace)
                        rungBefore.assign(host_.Data(), host_.Data() + ModuleHost::kDataSize);
                    CallRung(r, record.enable, &scan.warnings);
                    if (trace) {
                        record.changes = Changes(rungBefore);
                        record.status = Status();
                        // While tracing, each rung takes its own messages. Otherwise the messages
                        // accumulate and are taken once for the whole scan below.
                        record.messages = TakeMessages();
                        scan.rungs.push_back(record);
                    }
                }
                scan.changes = Changes(before);
                scan.status = Status();
                scan.messages = TakeMessages();
                events.push_back(scan);
            }
            // Scan events were already pushed inside the loop, so the shared push after the switch
            // is skipped.
            continue;
        }
        events.push_back(event);
    }
    return events;
}

} // namespace zeksim
