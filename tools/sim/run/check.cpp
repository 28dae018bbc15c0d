// Rungs checked against the module's own definition table: the mnemonic, the
// operand count and each operand's kind, before anything runs.
#include "tools/sim/run/simulator.h"

#include <stdio.h>

#include <algorithm>

namespace zeksim {

// Checks one operand against the type code the module's table gives at the same index, pushing at
// most one problem and returning whether the operand fits. `index` must be within both
// rung.operands and row.operands; Check ensures this by comparing the counts first.
bool Simulator::CheckOperand(const Rung &rung, size_t index, const zekhost::TableRow &row,
                             std::vector<Problem> *problems)
{
    const OperandSpec &spec = rung.operands[index];
    const zekhost::OperandDescriptor &descriptor = row.operands[index];
    const uint16_t code = descriptor.typeCode;

    // A type code not listed leaves `expected` empty, which becomes the "cannot supply" problem
    // below.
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

    // For example "ADD operand 2 (label type)"; snprintf cuts it off at 159 characters.
    char where[160];
    snprintf(where, sizeof where, "%s operand %zu (%s %s)", rung.mnemonic.c_str(), index + 1,
             descriptor.label.c_str(), zekhost::TypeCodeName(code));
    auto fail = [&](const std::string &got) {
        problems->push_back({rung.line, spec.column, std::string(where) + " expects " + expected + ", got " + got});
        return false;
    };
    // An unknown type code is reported before the operand itself is looked at.
    if (expected.empty()) {
        char text[64];
        snprintf(text, sizeof text, "0x%02X", code);
        problems->push_back({rung.line, spec.column, std::string(where) + " has the type code " + text +
                                                         ", which the simulator cannot supply"});
        return false;
    }

    if (spec.isLiteral) {
        const Literal &literal = spec.literal;
        // Only the two input codes accept literals.
        if (code != kTypeWordIn && code != kTypeNumberIn)
            return fail("the literal " + literal.text);
        // A single is accepted only for a number input.
        if (literal.isSingle) {
            if (code == kTypeWordIn)
                return fail("the single " + literal.text);
            return true;
        }
        // A word input takes -32768..65535. A number input takes -32768..32767, or 0..65535 when
        // literal.unsignedForm is set. So 40000 passes as a word input, but as a number input only
        // in the unsigned form.
        const int64_t low = code == kTypeWordIn ? -32768 : (literal.unsignedForm ? 0 : -32768);
        const int64_t high = code == kTypeWordIn || literal.unsignedForm ? 65535 : 32767;
        if (literal.integer < low || literal.integer > high)
            return fail(literal.text + ", which is out of range");
        return true;
    }

    const DataRef &ref = spec.ref;
    // Status items and bits are refused for every type code.
    if (ref.status != StatusItem::None)
        return fail(ref.text + ", which is part of the math status, not controller data");
    if (ref.bit >= 0)
        return fail("the bit " + ref.text);
    const Declaration &d = program_.data[static_cast<size_t>(ref.decl)];
    // Any element of a file or a control counts as a word here.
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
        // No size problem is added for a declaration marked rejected.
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

// Binds each rung, in program order, to its row in the module's table and to its rules. One
// BoundRung is pushed for every rung, even one that fails, so bound_ stays parallel to
// program_.rungs. Returns true only when no new problem was added.
bool Simulator::Check(std::vector<Problem> *problems)
{
    const std::vector<zekhost::TableRow> rows = host_.Rows();
    const size_t before = problems->size();
    bound_.clear();
    for (const Rung &rung : program_.rungs) {
        BoundRung bound;
        // The loop does not stop at a match, so with duplicate mnemonics the last matching row
        // wins.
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
        bound_.back().rules = RulesOf(rung.mnemonic.c_str());
        if (bound_.back().rules == nullptr) {
            problems->push_back({rung.line, rung.column, "the module's instruction '" + rung.mnemonic +
                                                             "' is one the simulator has no rules for"});
            continue;
        }
        const zekhost::TableRow &row = rows[static_cast<size_t>(bound.row)];
        // A count mismatch skips the operand checks, which index both lists by the same k.
        if (static_cast<int>(rung.operands.size()) != row.operandCount) {
            std::string labels;
            for (int k = 0; k < row.operandCount; ++k)
                labels += (k ? ", " : "") + row.operands[static_cast<size_t>(k)].label;
            problems->push_back({rung.line, rung.column,
                                 rung.mnemonic + " expects " + std::to_string(row.operandCount) +
                                     " operands (" + labels + "), got " + std::to_string(rung.operands.size())});
            continue;
        }
        // Every operand is checked, even after one fails, so all of the rung's problems are
        // reported together.
        for (size_t k = 0; k < rung.operands.size(); ++k)
            CheckOperand(rung, k, row, problems);
    }
    // Only the problems added here are sorted. The stable sort keeps their order within a line.
    std::stable_sort(problems->begin() + static_cast<long>(before), problems->end(),
                     [](const Problem &a, const Problem &b) { return a.line < b.line; });
    return problems->size() == before;
}

} // namespace zeksim
