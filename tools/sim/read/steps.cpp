// The steps of a program: init, mode, deinstall, set, toggle, scan and trace.
#include "tools/sim/read/parser.h"

#include <stdint.h>

#include "tools/sim/read/number_text.h"
#include "src/interface/host_interface.h"

namespace zeksim {

// Takes an optional single argument: 'auto-acquire' or an integer from INT32_MIN to UINT32_MAX.
// The step is kept only if nothing follows it on the line.
void Parser::Init()
{
    Step step = NewStep(StepKind::Init);
    if (!AtEnd()) {
        const Token &token = tokens_[pos_++];
        int64_t options;
        bool unsignedForm;
        if (token.text == "auto-acquire") {
            step.number = kInitOptionAutoAcquire;
        } else if (ParseInteger(token.text, &options, &unsignedForm) && options >= INT32_MIN &&
                   options <= static_cast<int64_t>(UINT32_MAX)) {
            // The value is stored as a 32-bit pattern, so 4294967295 becomes 0xFFFFFFFF and is
            // held as -1.
            step.number = static_cast<int32_t>(static_cast<uint32_t>(options));
        } else {
            Fail(token.column, "expected 'auto-acquire', an options word, or nothing after init, got '" +
                                   token.text + "'");
            return;
        }
    }
    if (ExpectEnd("the end of the line after the init options"))
        program_->steps.push_back(step);
}

void Parser::Mode()
{
    Step step = NewStep(StepKind::Mode);
    if (AtEnd()) {
        Fail(Column(), "expected a mode after 'mode' (" + ModeList() + ")");
        return;
    }
    const Token &token = tokens_[pos_++];
    int64_t number;
    bool unsignedForm;
    // A named mode wins. Otherwise a plain signed number in int32 range is taken, and anything
    // ParseInteger flags as unsignedForm is refused.
    if (!ModeNumber(token.text, &step.number)) {
        if (ParseInteger(token.text, &number, &unsignedForm) && !unsignedForm &&
            number >= INT32_MIN && number <= INT32_MAX) {
            step.number = static_cast<int32_t>(number);
        } else {
            Fail(token.column, "expected a mode (" + ModeList() + ", or a mode number), got '" + token.text + "'");
            return;
        }
    }
    if (ExpectEnd("the end of the line after the mode"))
        program_->steps.push_back(step);
}

void Parser::Deinstall()
{
    if (ExpectEnd("the end of the line after 'deinstall'"))
        program_->steps.push_back(NewStep(StepKind::Deinstall));
}

void Parser::Trace()
{
    Step step = NewStep(StepKind::Trace);
    if (AtEnd() || (tokens_[pos_].text != "on" && tokens_[pos_].text != "off")) {
        Fail(Column(), "expected 'on' or 'off' after 'trace'");
        return;
    }
    // Only lower-case "on" and "off" are accepted, and the step holds true for "on".
    step.flag = tokens_[pos_++].text == "on";
    if (ExpectEnd("the end of the line after 'trace on' or 'trace off'"))
        program_->steps.push_back(step);
}

// 'explain' makes the next rung show the steps behind what it stores.
void Parser::Explain()
{
    // No step is pushed. The line number only marks the next rung read, and a second 'explain'
    // before that rung just overwrites it.
    if (ExpectEnd("the end of the line after 'explain'"))
        explainLine_ = line_;
}

// 'toggle' takes a single bit and nothing more. 'set' takes a target, '=' and its values. In both
// cases the step carries exactly one assignment.
void Parser::Set(bool toggle)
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

// Reads the values of an assignment for its target.
bool Parser::AssignmentValues(const DataRef &target, const Token &targetToken, Assignment *assignment)
{
    // Every token left on the line is a value, so count is also the number of values given.
    const size_t count = tokens_.size() - pos_;
    if (count == 0) {
        Fail(Column(), "expected a value after '='");
        return false;
    }
    // Only a whole datum, with no element or bit, may take several values: a File takes its word
    // count and a Control takes 3. For example, a 4-word file allows "set f = 1 2 3 4", and a
    // fifth value is reported at its own column.
    size_t allowed = 1;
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
        // The target decides how each value is parsed. A bit takes a bit value, the math register
        // takes a 32-bit integer, a Single datum takes a float, and anything else takes a 16-bit
        // word.
        if (target.bit >= 0) {
            bool bit;
            if (!BitValue(token, &bit))
                return false;
            literal.integer = bit ? 1 : 0;
        } else if (target.status == StatusItem::MathRegister) {
            if (!ReadLiteral(token, &literal))
                return false;
            // The accepted range covers both the signed and the unsigned reading of 32 bits. A
            // float literal is refused.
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
            literal.integer = word;
        }
        assignment->values.push_back(literal);
    }
    // Every token has been used as a value, so no end-of-line check is needed.
    pos_ = tokens_.size();
    return true;
}

// A scan runs once by default. An optional count must be a plain number from 1 to kMostScans, with
// no '+' sign and no unsignedForm, and the toggle and ramp modifiers may follow it.
void Parser::Scan()
{
    Step step = NewStep(StepKind::Scan);
    step.number = 1;
    if (!AtEnd() && tokens_[pos_].text != "toggle" && tokens_[pos_].text != "ramp") {
        const Token &token = tokens_[pos_++];
        int64_t count;
        bool unsignedForm;
        if (!ParseInteger(token.text, &count, &unsignedForm) || unsignedForm || count < 1 ||
            count > kMostScans || token.text[0] == '+') {
            Fail(token.column, "expected a number of scans (1.." + std::to_string(kMostScans) + "), got '" +
                                   token.text + "'");
            return;
        }
        step.number = static_cast<int32_t>(count);
    }
    // The total over the whole program may not pass kMostScans. The test is written as a
    // subtraction so the sum itself never has to be formed. The error points at the first token of
    // the line.
    if (step.number > kMostScans - scansSoFar_) {
        Fail(tokens_[0].column, "the program would run more than " + std::to_string(kMostScans) +
                                    " scans in all, the most a scan's number holds");
        return;
    }
    // Modifiers in any order, each repeated as often as wanted; a datum
    // named twice would be given two values before one scan.  (A bit of a
    // ramped word may be toggled: the ramp comes first.)
    auto namedTwice = [&](const DataRef &ref, int column) {
        const auto same = [&](const DataRef &other) {
            return other.decl == ref.decl && other.element == ref.element && other.bit == ref.bit;
        };
        bool twice = false;
        for (const Ramp &ramp : step.ramps)
            twice = twice || (&ramp.target != &ref && same(ramp.target));
        for (const Assignment &toggle : step.assignments)
            twice = twice || (&toggle.target != &ref && same(toggle.target));
        if (twice)
            Fail(column, ref.text + " is named twice in one scan statement; it can be given one value a scan");
        return twice;
    };
    while (!AtEnd()) {
        if (tokens_[pos_].text == "ramp") {
            const int column = tokens_[pos_].column;
            // ScanRamp pushes its ramp first, so the duplicate check looks at the entry at the
            // back.
            if (!ScanRamp(&step) || namedTwice(step.ramps.back().target, column))
                return;
            continue;
        }
        if (!Expect("toggle", "'toggle' and the bits to invert before each scan, 'ramp', or the end of the line"))
            return;
        // A 'toggle' needs at least one bit before the next 'ramp' or the end of the line.
        if (AtEnd() || tokens_[pos_].text == "ramp") {
            Fail(Column(), "expected a bit to toggle before each scan, such as start.0");
            return;
        }
        // Bits are read until the next 'ramp' or 'toggle' keyword, so "toggle a.0 b.1 ramp ...
        // toggle c.2" is accepted.
        while (!AtEnd() && tokens_[pos_].text != "ramp" && tokens_[pos_].text != "toggle") {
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
            if (namedTwice(step.assignments.back().target, token.column))
                return;
        }
    }
    // Records how many rungs had been read when this scan statement was reached.
    step.rungCount = static_cast<int>(program_->rungs.size());
    // The running total grows only after every check has passed.
    scansSoFar_ += step.number;
    program_->steps.push_back(step);
}

} // namespace zeksim
