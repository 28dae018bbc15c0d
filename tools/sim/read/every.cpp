// The inputs a program is checked over, and where they are set:
//   for every NAME in LOW..HIGH [and NAME in LOW..HIGH ...]
// a word (signed, or unsigned when a bound is in hex or above 32767), a bit
// (its range may be left out: 0..1) or a single.
#include "tools/sim/read/parser.h"

#include <math.h>
#include <string.h>

#include "tools/sim/read/number_text.h"

namespace zeksim {

// Maps a single to an integer that orders as the floats do, with neighbouring floats on
// neighbouring integers. Positive patterns keep their bits and negative ones become -magnitude-1:
// +0.0 is 0, -0.0 is -1, and the negative float with bits 0x80000001 is -2. A range of singles can
// thus be walked as a range of integers.
int64_t SingleOrdinal(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    const int64_t magnitude = bits & 0x7FFFFFFFu;
    return (bits & 0x80000000u) ? -magnitude - 1 : magnitude;
}

// Inverse of SingleOrdinal: ordinal -1 gives bits 0x80000000 (-0.0), and -2 gives 0x80000001.
float SingleOfOrdinal(int64_t ordinal)
{
    const uint32_t bits = ordinal < 0 ? 0x80000000u | static_cast<uint32_t>(-(ordinal + 1))
                                      : static_cast<uint32_t>(ordinal);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

void Parser::EveryLine()
{
    // The step is made at the start, but it is added to the program only once the whole line has
    // been read without failure.
    Step step = NewStep(StepKind::Every);
    if (!Expect("every", "'every' after 'for', as in 'for every raw in 0..4095'"))
        return;
    // everyLine_ holds the line of the accepted 'for every', and is 0 while there is none.
    if (everyLine_ != 0) {
        Fail(tokens_[0].column, "a program has one 'for every' (line " + std::to_string(everyLine_) +
                                    "): name its inputs in it, joined by 'and'");
        return;
    }
    std::vector<EveryInput> inputs;
    for (;;) {
        EveryInput input;
        // The column of the input's first token is taken before the token is consumed, so a repeat
        // is reported where it starts.
        const int column = Column();
        if (!EveryInputLine(&input))
            return;
        // Two inputs are the same when they resolve to the same declaration, element, bit and
        // status item, even if they are written differently.
        for (const EveryInput &other : inputs) {
            if (other.target.decl == input.target.decl && other.target.element == input.target.element &&
                other.target.bit == input.target.bit && other.target.status == input.target.status) {
                Fail(column, input.target.text + " is named twice in 'for every'");
                return;
            }
        }
        inputs.push_back(input);
        if (AtEnd())
            break;
        if (!Expect("and", "'and' and another input, or the end of the line"))
            return;
        // The limit is checked after the 'and' is consumed, so the error points at the 'and' that
        // would start one input too many.
        if (inputs.size() == kMostEveryInputs) {
            Fail(tokens_[pos_ - 1].column, "'for every' takes at most " + std::to_string(kMostEveryInputs) +
                                               " inputs");
            return;
        }
    }
    // Only a fully accepted line sets everyLine_, so a rejected first attempt does not block a
    // later one.
    everyLine_ = line_;
    program_->every = inputs;
    program_->steps.push_back(step);
}

// NAME [in LOW..HIGH]
bool Parser::EveryInputLine(EveryInput *input)
{
    if (AtEnd()) {
        Fail(Column(), "expected an input to check over, such as 'raw in 0..4095'");
        return false;
    }
    const Token targetToken = tokens_[pos_++];
    if (!ParseRef(targetToken, &input->target))
        return false;
    const DataRef &target = input->target;
    // A single counts only as a whole declaration; an element of one counts as a word. A word is
    // any element, or a whole Word declaration, with no bit chosen.
    const bool single = target.decl >= 0 && target.element < 0 &&
                        program_->data[static_cast<size_t>(target.decl)].kind == DataKind::Single;
    const bool word = target.decl >= 0 && target.bit < 0 &&
                      (target.element >= 0 || program_->data[static_cast<size_t>(target.decl)].kind == DataKind::Word);
    // A bit wins over both other kinds; in the word case the input's kind is left as it is.
    if (target.bit >= 0)
        input->kind = EveryInput::Kind::Bit;
    else if (single)
        input->kind = EveryInput::Kind::Single;
    else if (!word) {
        Fail(targetToken.column, "'for every' runs over a word, a bit or a single, got '" + targetToken.text + "'");
        return false;
    }
    input->text = targetToken.text;
    // A bit may leave out its range when the line ends or 'and' follows, and then runs over 0..1.
    if (input->kind == EveryInput::Kind::Bit && (AtEnd() || tokens_[pos_].text == "and")) {
        input->low = 0;
        input->high = 1;
        return true;
    }
    if (!Expect("in", "'in' and a range LOW..HIGH after " + targetToken.text))
        return false;
    if (AtEnd()) {
        Fail(Column(), "expected a range LOW..HIGH after 'in', such as 0..4095");
        return false;
    }
    const Token rangeToken = tokens_[pos_++];
    Token bounds[2];
    if (!SplitRange(rangeToken, &bounds[0], &bounds[1]))
        return false;
    bool unsignedForm = false;
    for (int k = 0; k < 2; ++k) {
        Literal literal;
        // For words, the range is unsigned if either bound is written in hex or binary or exceeds
        // 32767. ReadLiteral here only inspects the form, and EveryBound does the checked read.
        // 0..40000 is unsigned, so -1..40000 is rejected below.
        if (input->kind == EveryInput::Kind::Word && ReadLiteral(bounds[k], &literal) && !literal.isSingle)
            unsignedForm = unsignedForm || literal.unsignedForm || literal.integer > 32767;
        if (!EveryBound(bounds[k], input, k == 0 ? &input->low : &input->high))
            return false;
    }
    if (unsignedForm && (input->low < 0 || input->high < 0)) {
        Fail(rangeToken.column, "a word range with a bound above 32767 or in hex is unsigned: it cannot "
                                "have a negative bound, got " + rangeToken.text);
        return false;
    }
    // Single bounds are stored as ordinals, which compare in the same order as the floats, so one
    // integer comparison serves every kind.
    if (input->low > input->high) {
        Fail(rangeToken.column, "expected LOW no greater than HIGH, got " + rangeToken.text);
        return false;
    }
    input->text += " in " + rangeToken.text;
    return true;
}

bool Parser::EveryBound(const Token &bound, EveryInput *input, int64_t *value)
{
    switch (input->kind) {
    case EveryInput::Kind::Single: {
        float single;
        if (!SingleValue(bound, &single))
            return false;
        // NaN is refused because its bit pattern orders past infinity and has no neighbouring
        // number to walk from.
        if (isnan(single)) {
            Fail(bound.column, "a range cannot end in nan: no number lies beside a NaN");
            return false;
        }
        *value = SingleOrdinal(single);
        return true;
    }
    case EveryInput::Kind::Bit: {
        bool bit;
        if (!BitValue(bound, &bit))
            return false;
        *value = bit ? 1 : 0;
        return true;
    }
    case EveryInput::Kind::Word:
        break;
    }
    Literal literal;
    if (!ReadLiteral(bound, &literal))
        return false;
    // Word bounds cover both readings, -32768..65535; the caller decides whether the range is
    // signed.
    if (literal.isSingle || literal.integer < -32768 || literal.integer > 65535) {
        Fail(bound.column, "expected an integer bound -32768..65535 for a word, got " + bound.text);
        return false;
    }
    *value = literal.integer;
    return true;
}

// After the last line: a check needs something to check, and `expect
// always` a scan after it.
void Parser::FinishEvery()
{
    // These checks run after the last line, so problems are added directly, at the 'for every'
    // line or the step's line with column 1, instead of through Fail.
    if (everyLine_ != 0 && program_->expectations.empty())
        problems_->push_back({everyLine_, 1, "'for every' checks the program's expectations, and it has none: "
                                             "add 'expect' or 'expect always' lines"});
    // A cost expectation counts instructions in one run, which cannot hold while 'for every' runs
    // the program repeatedly.
    for (const Step &step : program_->steps) {
        if (everyLine_ != 0 && step.kind == StepKind::Expect &&
            program_->expectations[static_cast<size_t>(step.expectation)].kind == ExpectKind::Cost)
            problems_->push_back({step.line, 1, "a budget is counted in one run, and 'for every' (line " +
                                                    std::to_string(everyLine_) + ") runs the program many times"});
    }
    int scansAfter = 0;
    // Walks the steps backwards, so scansAfter counts the scans that follow each step. An 'expect
    // always' met while it is still 0 has no scan to check.
    for (auto step = program_->steps.rbegin(); step != program_->steps.rend(); ++step) {
        if (step->kind == StepKind::Scan)
            ++scansAfter;
        if (step->kind == StepKind::Expect && scansAfter == 0 &&
            program_->expectations[static_cast<size_t>(step->expectation)].always)
            problems_->push_back({step->line, 1, "'expect always' checks every scan after it, and no scan "
                                                 "follows it"});
    }
}

} // namespace zeksim
