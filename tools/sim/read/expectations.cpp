// What a program expects, and the inputs it ramps over the scans:
//   expect NAME = VALUE            expect FILE = VALUE ...
//   expect NAME in LOW..HIGH       expect flags = -V-S
//   expect cost [last] <= N        expect cost [last] rung R <= N
//   expect always NAME = VALUE / in LOW..HIGH / flags = -V-S
//   scan N ramp NAME FROM..TO
#include "tools/sim/read/parser.h"

#include <math.h>

#include "tools/flag_letters.h"
#include "tools/sim/read/number_text.h"

namespace zeksim {

namespace {

// True for a whole Word declaration or for any element of a declaration. Never true for a bit, or
// for a reference with no declaration.
bool IsWordLike(const Program &program, const DataRef &ref)
{
    if (ref.decl < 0 || ref.bit >= 0)
        return false;
    const Declaration &d = program.data[static_cast<size_t>(ref.decl)];
    return d.kind == DataKind::Word || ref.element >= 0;
}

// True for any reference into a single declaration, element or not; callers add element < 0 when
// they mean the whole single.
bool IsSingle(const Program &program, const DataRef &ref)
{
    return ref.decl >= 0 && program.data[static_cast<size_t>(ref.decl)].kind == DataKind::Single;
}

// "-V-S": a flag's letter in its place, or '-'.
bool FlagLettersValue(const std::string &text, uint16_t *flags)
{
    // Takes one character per flag, in the order of kFlagLetters. Each character is either that
    // flag's letter, compared after upper-casing, which sets its mask, or '-'. With the order C V
    // Z S, '-V-S' sets the V and S masks.
    if (text.size() != std::size(zektools::kFlagLetters))
        return false;
    *flags = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const zektools::FlagLetter &flag = zektools::kFlagLetters[k];
        if (toupper(static_cast<unsigned char>(text[k])) == flag.letter)
            *flags = static_cast<uint16_t>(*flags | flag.mask);
        else if (text[k] != '-')
            return false;
    }
    return true;
}

// Tells a numeric flags value from the letter form, using the same reader as every other integer.
bool IsIntegerText(const std::string &text)
{
    int64_t value;
    bool unsignedForm;
    return ParseInteger(text, &value, &unsignedForm);
}

} // namespace

bool HasCostExpectations(const Program &program)
{
    for (const Expectation &expectation : program.expectations) {
        if (expectation.kind == ExpectKind::Cost)
            return true;
    }
    return false;
}

// LOW..HIGH as two tokens, each with its own column.
bool Parser::SplitRange(const Token &token, Token *low, Token *high)
{
    // Splits at the first '..', and both sides must be non-empty. For '10..20' at column 5, low is
    // '10' at column 5 and high is '20' at column 9, so an error in either bound points at that
    // bound.
    const size_t dots = token.text.find("..");
    if (dots == std::string::npos || dots == 0 || dots + 2 >= token.text.size()) {
        Fail(token.column, "expected a range LOW..HIGH, such as 0..100, got '" + token.text + "'");
        return false;
    }
    *low = {token.text.substr(0, dots), token.column};
    *high = {token.text.substr(dots + 2), token.column + static_cast<int>(dots) + 2};
    return true;
}

void Parser::ExpectLine()
{
    Step step = NewStep(StepKind::Expect);
    Expectation expectation;
    // scansSoFar_ at this line is the number of scans written before it.
    expectation.scan = scansSoFar_;
    if (AtEnd()) {
        Fail(Column(), "expected what to check after 'expect', such as 'expect speed = 10'");
        return;
    }
    Token targetToken = tokens_[pos_++];
    // expect always ...: after every scan from here to the end.
    if (targetToken.text == "always") {
        if (AtEnd()) {
            Fail(Column(), "expected what must hold after every scan, such as 'expect always level in 0..100'");
            return;
        }
        expectation.always = true;
        targetToken = tokens_[pos_++];
        // With always, a cost budget is refused, since a plain 'expect cost' already covers every
        // scan before it. A program that declares data named cost takes the ordinary path instead.
        if (targetToken.text == "cost" && Find("cost") < 0) {
            Fail(targetToken.column, "a budget already bounds every scan before it: write 'expect cost <= N' "
                                     "after the last scan, without 'always'");
            return;
        }
    }
    bool ok;
    // `cost` names the instruction count unless the program declared it.
    if (targetToken.text == "cost" && Find("cost") < 0) {
        ok = ExpectCost(&expectation);
    } else {
        if (!ParseRef(targetToken, &expectation.target))
            return;
        // After the target, 'in' gives a range; otherwise '=' must follow.
        if (!AtEnd() && tokens_[pos_].text == "in") {
            ++pos_;
            ok = ExpectRange(targetToken, &expectation);
        } else if (!Expect("=", "'=' or 'in' after " + targetToken.text)) {
            return;
        } else if (expectation.target.status == StatusItem::Flags && expectation.target.bit < 0 &&
                   !AtEnd() && !IsIntegerText(tokens_[pos_].text)) {
            // Letters are read only for the whole flags register, with no bit chosen, and only
            // when the value is not integer text. So 'expect flags = 5' still goes through
            // ExpectValues.
            ok = ExpectFlags(tokens_[pos_], &expectation);
        } else {
            ok = ExpectValues(targetToken, &expectation);
        }
    }
    if (!ok)
        return;
    // The lexer splits '<=' at its '='; the statement shows it whole.
    for (size_t at = step.text.find("< ="); at != std::string::npos; at = step.text.find("< =", at))
        step.text.replace(at, 3, "<=");
    // The step refers to its expectation by index. The index is taken before the push, so it is
    // the new element's.
    step.expectation = static_cast<int>(program_->expectations.size());
    program_->expectations.push_back(expectation);
    program_->steps.push_back(step);
}

// The values a name must hold: read as `set` reads them.
bool Parser::ExpectValues(const Token &targetToken, Expectation *expectation)
{
    expectation->kind = ExpectKind::Equal;
    Assignment values;
    // Reading through AssignmentValues gives expectations the same value forms and checks as
    // 'set'; only the values are kept.
    if (!AssignmentValues(expectation->target, targetToken, &values))
        return false;
    expectation->values = values.values;
    return true;
}

bool Parser::ExpectFlags(const Token &token, Expectation *expectation)
{
    expectation->kind = ExpectKind::Flags;
    if (!FlagLettersValue(token.text, &expectation->flags)) {
        Fail(token.column, "expected the four flags as the output shows them (C V Z S in this order, "
                           "'-' where clear, such as -V-S), got '" + token.text + "'");
        return false;
    }
    // The caller only peeked at the token; it is consumed once it reads as flags.
    ++pos_;
    return ExpectEnd("the end of the line after the flags");
}

// NAME in LOW..HIGH: a word (signed, or unsigned when a bound is written in
// hex or binary or lies above 32767), a single, or the math register.
bool Parser::ExpectRange(const Token &targetToken, Expectation *expectation)
{
    expectation->kind = ExpectKind::Range;
    const DataRef &target = expectation->target;
    // A range takes a whole single, the math register, or anything IsWordLike accepts; an element
    // of a single falls into the word case.
    const bool single = IsSingle(*program_, target) && target.element < 0;
    const bool math = target.status == StatusItem::MathRegister;
    if (!single && !math && !IsWordLike(*program_, target)) {
        Fail(targetToken.column, "a range checks a word, a single or the math register, got '" +
                                     targetToken.text + "'");
        return false;
    }
    if (AtEnd()) {
        Fail(Column(), "expected a range LOW..HIGH after 'in', such as 0..100");
        return false;
    }
    const Token rangeToken = tokens_[pos_++];
    Token bounds[2];
    if (!SplitRange(rangeToken, &bounds[0], &bounds[1]))
        return false;
    // Both bounds go into values, low then high, each keeping its text.
    for (const Token &bound : bounds) {
        Literal literal;
        literal.text = bound.text;
        if (single) {
            literal.isSingle = true;
            if (!SingleValue(bound, &literal.single))
                return false;
            // NaN is refused, while infinities are accepted as bounds.
            if (isnan(literal.single)) {
                Fail(bound.column, "a range cannot end in nan: no number lies beside a NaN");
                return false;
            }
        } else {
            if (!ReadLiteral(bound, &literal))
                return false;
            // The math register takes signed 32-bit bounds. A word takes -32768..65535, which
            // covers both its signed and unsigned readings.
            const int64_t low = math ? INT32_MIN : -32768, high = math ? INT32_MAX : 65535;
            if (literal.isSingle || literal.integer < low || literal.integer > high) {
                Fail(bound.column, std::string("expected an integer bound ") +
                                       (math ? "-2147483648..2147483647 for the math register"
                                             : "-32768..65535 for a word") + ", got " + bound.text);
                return false;
            }
            // Hex or binary form, or a bound above 32767, makes the whole word range unsigned:
            // 0..0xFFFF and 100..40000 are unsigned, while -5..5 stays signed.
            if (!math && (literal.unsignedForm || literal.integer > 32767))
                expectation->rangeUnsigned = true;
        }
        expectation->values.push_back(literal);
    }
    const Literal &low = expectation->values[0], &high = expectation->values[1];
    // Only a word range can be unsigned, so the integer fields read here are set; -1..40000 fails
    // here.
    if (expectation->rangeUnsigned && (low.integer < 0 || high.integer < 0)) {
        Fail(rangeToken.column, "a word range with a bound above 32767 or in hex is unsigned: "
                                "it cannot have a negative bound, got " + rangeToken.text);
        return false;
    }
    // Singles compare as floats, so -inf..inf is accepted; other kinds compare as integers.
    if (single ? low.single > high.single : low.integer > high.integer) {
        Fail(rangeToken.column, "expected LOW no greater than HIGH, got " + rangeToken.text);
        return false;
    }
    return ExpectEnd("the end of the line after the range");
}

// cost [last] [rung R] <= N: every scan so far (or the last alone) cost at
// most N, or rung R did in each of them.
bool Parser::ExpectCost(Expectation *expectation)
{
    expectation->kind = ExpectKind::Cost;
    // lastRungs ends as the rung count of the last scan written so far, or -1 when there is none.
    int lastRungs = -1;
    for (const Step &step : program_->steps) {
        if (step.kind == StepKind::Scan)
            lastRungs = step.rungCount;
    }
    if (lastRungs < 0) {
        Fail(tokens_[0].column, "expect cost checks the scans before it, and no scan comes before it");
        return false;
    }
    // The order on the line is fixed: 'last', then 'rung R', then '<='.
    if (!AtEnd() && tokens_[pos_].text == "last") {
        ++pos_;
        expectation->costLast = true;
    }
    int64_t number;
    bool unsignedForm;
    if (!AtEnd() && tokens_[pos_].text == "rung") {
        ++pos_;
        if (AtEnd()) {
            Fail(Column(), "expected a rung number after 'rung'");
            return false;
        }
        const Token &token = tokens_[pos_++];
        // The rung is a decimal number from 1, written without '+'. Hex and binary are refused
        // through unsignedForm.
        if (!ParseInteger(token.text, &number, &unsignedForm) || unsignedForm || number < 1 ||
            token.text[0] == '+') {
            Fail(token.column, "expected a rung number (from 1), got '" + token.text + "'");
            return false;
        }
        // The rung must run in the last scan before this line; with 4 rungs there, rung 5 fails.
        if (number > lastRungs) {
            Fail(token.column, "rung " + token.text + " does not run in the last scan, which runs " +
                                   (lastRungs == 0 ? std::string("no rung")
                                                   : "rungs 1.." + std::to_string(lastRungs)));
            return false;
        }
        expectation->costRung = static_cast<int>(number);
    }
    // '<=' reads as '<' and '=' (the lexer splits at '=').
    const bool lessEqual = pos_ + 1 < tokens_.size() && tokens_[pos_].text == "<" &&
                           tokens_[pos_ + 1].text == "=" && tokens_[pos_ + 1].column == tokens_[pos_].column + 1;
    // The two tokens must sit in adjacent columns: '<' at column 20 needs '=' at column 21, so '<
    // =' with a space between is refused.
    if (!lessEqual) {
        Fail(Column(), "expected '<=' and a number of instructions" +
                           (AtEnd() ? std::string(" at the end of the line") : ", got '" + tokens_[pos_].text + "'"));
        return false;
    }
    pos_ += 2;
    if (AtEnd()) {
        Fail(Column(), "expected a number of instructions after '<='");
        return false;
    }
    const Token &limit = tokens_[pos_++];
    // The limit is a decimal count in 0..2147483647. ParseInteger caps large magnitudes at 2^40,
    // so an over-long number still fails the upper check rather than wrapping.
    if (!ParseInteger(limit.text, &number, &unsignedForm) || unsignedForm || number < 0 ||
        number > INT32_MAX || limit.text[0] == '+') {
        Fail(limit.column, "expected a number of instructions (0..2147483647), got '" + limit.text + "'");
        return false;
    }
    expectation->costLimit = number;
    return ExpectEnd("the end of the line after the number of instructions");
}

// ramp NAME FROM..TO, in a scan statement.
bool Parser::ScanRamp(Step *step)
{
    // Steps over the 'ramp' token.
    ++pos_;
    if (AtEnd()) {
        Fail(Column(), "expected a word or single to ramp after 'ramp'");
        return false;
    }
    const Token targetToken = tokens_[pos_++];
    Ramp ramp;
    if (!ParseRef(targetToken, &ramp.target))
        return false;
    // As for ranges, only a whole single is ramped as a single; an element of one is treated as a
    // word.
    const bool single = IsSingle(*program_, ramp.target) && ramp.target.element < 0;
    if (!single && !IsWordLike(*program_, ramp.target)) {
        Fail(targetToken.column, "expected a word or single to ramp, got '" + targetToken.text + "'");
        return false;
    }
    if (AtEnd()) {
        Fail(Column(), "expected FROM..TO after " + targetToken.text + ", such as 0..4095");
        return false;
    }
    Token bounds[2];
    if (!SplitRange(tokens_[pos_++], &bounds[0], &bounds[1]))
        return false;
    Literal *ends[2] = {&ramp.from, &ramp.to};
    for (int k = 0; k < 2; ++k) {
        Literal &literal = *ends[k];
        literal.text = bounds[k].text;
        if (single) {
            literal.isSingle = true;
            if (!SingleValue(bounds[k], &literal.single))
                return false;
            // Unlike a range, whose single bounds may be infinite, a single ramp needs both ends
            // finite.
            if (!isfinite(literal.single)) {
                Fail(bounds[k].column, "a ramp runs between finite numbers, got " + bounds[k].text);
                return false;
            }
        } else {
            uint16_t word;
            // WordValue checks that the bound fits a word, and its result is discarded.
            // ReadLiteral then keeps the literal and its form in the ramp end.
            if (!WordValue(bounds[k], &word) || !ReadLiteral(bounds[k], &literal))
                return false;
        }
    }
    step->ramps.push_back(ramp);
    return true;
}

} // namespace zeksim
