// The checks of `expect` statements against controller data and the math
// status, bit for bit, and the values `scan N ramp` sets before each scan.
#include "tools/sim/run/simulator.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "tools/flag_letters.h"
#include "tools/sim/run/record.h"

namespace zeksim {

namespace {

constexpr uint16_t kFourFlags = kFlagCarry | kFlagOverflow | kFlagZero | kFlagSign;

// Words in signed decimal and hex: "-2 0xFFFE".
std::string WordNotation(uint16_t word)
{
    char text[32];
    snprintf(text, sizeof text, "%d 0x%04X", static_cast<int16_t>(word), word);
    return text;
}

// Singles as the shortest decimal and the bit pattern: "0.1 0x3DCCCCCD".
std::string SingleNotation(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    char text[16];
    snprintf(text, sizeof text, " 0x%08X", bits);
    return SingleText(value) + text;
}

uint32_t BitsOf(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string MathNotation(uint32_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%d 0x%08X", static_cast<int32_t>(value), value);
    return text;
}

// A list of elements, in brackets when there is more than one.
std::string Listed(const std::vector<std::string> &items)
{
    if (items.size() == 1)
        return items[0];
    std::string text = "[";
    for (size_t k = 0; k < items.size(); ++k)
        text += (k ? ", " : "") + items[k];
    return text + "]";
}

// Rounds num/den (den > 0) to the nearest integer, halves away from zero.
int64_t RoundedQuotient(int64_t num, int64_t den)
{
    int64_t quotient = num / den;
    const int64_t remainder = num % den;
    const int64_t twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice >= den)
        quotient += num < 0 ? -1 : 1;
    return quotient;
}

} // namespace

std::string InstructionCount(int64_t count)
{
    return std::to_string(count) + (count == 1 ? " instruction" : " instructions");
}

std::string WhenChecked(int scan)
{
    return scan > 0 ? "after scan " + std::to_string(scan) : "before the first scan";
}

std::string FormatFailure(const std::string &path, const ExpectationResult &result)
{
    return Printable(path, false) + ":" + std::to_string(result.line) + ": expectation failed " +
           WhenChecked(result.scan) + ": " + Printable(result.text, false) + ": expected " + result.expected +
           ", found " + result.found;
}

std::vector<ExpectationResult> ExpectationResults(const std::vector<Event> &events)
{
    std::vector<ExpectationResult> results;
    for (const Event &event : events) {
        if (event.kind == EventKind::Expect)
            results.push_back(event.expectation);
    }
    return results;
}

bool AnyFailed(const std::vector<Event> &events)
{
    for (const Event &event : events) {
        if (event.kind == EventKind::Expect && event.expectation.checked && !event.expectation.passed)
            return true;
    }
    return false;
}

ExpectationResult Simulator::CheckExpectation(const Step &step)
{
    const Expectation &expectation = program_.expectations[static_cast<size_t>(step.expectation)];
    ExpectationResult result;
    result.line = step.line;
    result.text = step.text;
    result.scan = scanNumber_;
    switch (expectation.kind) {
    case ExpectKind::Equal:
        result.passed = CheckEqual(expectation, &result);
        break;
    case ExpectKind::Range:
        result.passed = CheckRange(expectation, &result);
        break;
    case ExpectKind::Flags: {
        const uint16_t flags = host_.StatusWord(kStatusFlagsWord) & kFourFlags;
        result.expected = zektools::FlagLetters(expectation.flags);
        result.found = zektools::FlagLetters(flags);
        result.passed = flags == expectation.flags;
        break;
    }
    case ExpectKind::Cost:
        result.isCost = true;
        CheckCost(expectation, &result);
        break;
    }
    return result;
}

void Simulator::StartAlways()
{
    always_.clear();
    for (const Step &step : program_.steps) {
        if (step.kind == StepKind::Expect && program_.expectations[static_cast<size_t>(step.expectation)].always)
            always_.push_back(Always{&step, false, false, 0, {}});
    }
}

// After a scan: each `expect always` reached and not yet broken; the first
// scan that breaks one is the one it names.
void Simulator::CheckAlways()
{
    for (Always &always : always_) {
        if (!always.reached || always.failed)
            continue;
        if (always.from == 0)
            always.from = scanNumber_;
        always.result = CheckExpectation(*always.step);
        always.failed = !always.result.passed;
    }
}

// Each `expect always` as one result: "held after scans 3..40", or the
// first scan that broke it and the value found.
void Simulator::EndAlways(RecordSink *sink)
{
    for (Always &always : always_) {
        Event event;
        event.kind = EventKind::Expect;
        event.line = always.step->line;
        event.text = always.step->text;
        ExpectationResult &result = always.result;
        result.line = event.line;
        result.text = event.text;
        if (always.failed) {
            result.found += " after scan " + std::to_string(result.scan);
        } else {
            result.passed = true;
            result.scan = scanNumber_;
            result.note = always.from == 0 ? "no scan after it ran"
                          : always.from == scanNumber_ ? "held after scan " + std::to_string(always.from)
                          : "held after scans " + std::to_string(always.from) + ".." + std::to_string(scanNumber_);
        }
        event.expectation = result;
        sink->Take(event);
    }
}

// A lean run (the check over every input) needs the verdict alone, not the
// values written out.
// NAME = VALUE: a bit, the math register, the flags word, a single (bit
// for bit; nan for any NaN), a word, or a file's or control's first words.
bool Simulator::CheckEqual(const Expectation &expectation, ExpectationResult *result)
{
    const DataRef &target = expectation.target;
    const std::vector<Literal> &values = expectation.values;
    if (target.bit >= 0) {
        const bool bit = ReadBit(target);
        result->expected = values[0].integer ? "1" : "0";
        result->found = bit ? "1" : "0";
        return bit == (values[0].integer != 0);
    }
    if (target.status == StatusItem::MathRegister) {
        const uint32_t found = static_cast<uint32_t>(host_.MathRegister());
        const uint32_t expected = static_cast<uint32_t>(static_cast<uint64_t>(values[0].integer));
        if (!lean_) {
            result->expected = MathNotation(expected);
            result->found = MathNotation(found);
        }
        return found == expected;
    }
    if (target.status == StatusItem::Flags) {
        const uint16_t found = host_.StatusWord(kStatusFlagsWord);
        const uint16_t expected = static_cast<uint16_t>(values[0].integer);
        if (!lean_) {
            result->expected = WordNotation(expected);
            result->found = WordNotation(found);
        }
        return found == expected;
    }
    const Declaration &d = program_.data[static_cast<size_t>(target.decl)];
    const uint32_t offset = WordOffset(target);
    if (d.kind == DataKind::Single) {
        const uint32_t found = host_.Bits32(offset);
        const float foundValue = host_.Single(offset);
        const float expected = values[0].single;
        if (!lean_) {
            result->expected = isnan(expected) ? "nan" : SingleNotation(BitsOf(expected));
            result->found = SingleNotation(found);
        }
        return isnan(expected) ? isnan(foundValue) : found == BitsOf(expected);
    }
    std::vector<std::string> expected, found;
    bool same = true;
    for (size_t k = 0; k < values.size(); ++k) {
        const uint16_t word = host_.Word(offset + 2u * static_cast<uint32_t>(k));
        const uint16_t want = static_cast<uint16_t>(static_cast<uint64_t>(values[k].integer));
        if (!lean_) {
            expected.push_back(WordNotation(want));
            found.push_back(WordNotation(word));
        }
        same = same && word == want;
    }
    result->expected = Listed(expected);
    result->found = Listed(found);
    return same;
}

// NAME in LOW..HIGH: a closed range; a NaN lies in none.
bool Simulator::CheckRange(const Expectation &expectation, ExpectationResult *result)
{
    const DataRef &target = expectation.target;
    const Literal &low = expectation.values[0], &high = expectation.values[1];
    result->expected = low.text + ".." + high.text;
    if (target.status == StatusItem::MathRegister) {
        const int32_t found = host_.MathRegister();
        if (!lean_)
            result->found = MathNotation(static_cast<uint32_t>(found));
        return found >= low.integer && found <= high.integer;
    }
    const Declaration &d = program_.data[static_cast<size_t>(target.decl)];
    const uint32_t offset = WordOffset(target);
    if (d.kind == DataKind::Single && target.element < 0) {
        const float found = host_.Single(offset);
        if (!lean_)
            result->found = SingleNotation(host_.Bits32(offset));
        return found >= low.single && found <= high.single; // false for a NaN
    }
    const uint16_t word = host_.Word(offset);
    if (!lean_)
        result->found = WordNotation(word);
    const int64_t found = expectation.rangeUnsigned ? word : static_cast<int16_t>(word);
    return found >= low.integer && found <= high.integer;
}

// cost [last] [rung R] <= N: what it asks; the counts are the record's
// (verdict.cpp checks it against them), unknown here.
void Simulator::CheckCost(const Expectation &expectation, ExpectationResult *result)
{
    result->costRung = expectation.costRung;
    result->costLimit = expectation.costLimit;
    result->costLast = expectation.costLast;
    result->expected = "at most " + InstructionCount(expectation.costLimit);
    result->checked = false;
    result->found = "not checked: instructions are counted on the ARM targets";
}

// The ramp's value for scan `scan` (0-based) of `scans`: FROM at the first,
// TO at the last, evenly between; a word rounded to the nearest integer,
// halves away from zero; a single computed in double and rounded to the
// nearest single.  One scan takes FROM.
RampValue RampAt(const Ramp &ramp, bool isSingle, int32_t scan, int32_t scans)
{
    RampValue value;
    value.isSingle = isSingle;
    if (isSingle) {
        value.single = ramp.from.single;
        if (scans > 1 && scan == scans - 1)
            value.single = ramp.to.single;
        else if (scans > 1)
            value.single = static_cast<float>(static_cast<double>(ramp.from.single) +
                                              (static_cast<double>(ramp.to.single) - ramp.from.single) * scan /
                                                  (scans - 1));
        value.text = SingleText(value.single);
        return value;
    }
    value.integer = ramp.from.integer;
    if (scans > 1)
        value.integer += RoundedQuotient((ramp.to.integer - ramp.from.integer) * scan, scans - 1);
    value.text = std::to_string(value.integer);
    return value;
}

bool RampsSingle(const Program &program, const Ramp &ramp)
{
    return program.data[static_cast<size_t>(ramp.target.decl)].kind == DataKind::Single &&
           ramp.target.element < 0;
}

void Simulator::ApplyRamp(const Ramp &ramp, int32_t scan, int32_t scans, Event *event)
{
    const uint32_t offset = WordOffset(ramp.target);
    const RampValue value = RampAt(ramp, RampsSingle(program_, ramp), scan, scans);
    if (value.isSingle)
        host_.SetSingle(offset, value.single);
    else
        host_.SetWord(offset, static_cast<uint16_t>(static_cast<uint64_t>(value.integer) & 0xFFFFu));
    event->inputs.push_back({ramp.target.text, value.isSingle,
                             value.isSingle ? static_cast<double>(value.single) : static_cast<double>(value.integer),
                             value.text});
}

} // namespace zeksim
