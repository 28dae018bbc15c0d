// The seeds of the case tables (case_seeds.h).  Each row becomes the call
// the suite makes, with the status words, control element and file elements
// it sets; controller data the suite fills with a pattern stays the
// fuzzer's own random fill.
#include "case_seeds.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <utility>

#include "harness.h"
#include "src/interface/host_interface.h"
#include "tests/cases/tables/arith.h"
#include "tests/cases/tables/scaling.h"
#include "tests/cases/tables/words.h"

namespace zekfuzz {

namespace {

using zekref::Instruction;
using zektest::NumberArg;

Instruction Named(const std::string &mnemonic)
{
    for (int i = 0; i < zekref::kInstructionCount; ++i) {
        if (mnemonic == zekref::kMnemonics[i])
            return static_cast<Instruction>(i);
    }
    fprintf(stderr, "zek-fuzz-seeds: the reference has no row %s\n", mnemonic.c_str());
    abort();
}

std::string FuzzerOf(Instruction which)
{
    std::string name = std::string("fuzz-") + zekref::kMnemonics[which];
    for (char &c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

// Controller data a seed sets, word by word at even offsets (the sequence
// fuzzer's edits are whole aligned words; a control element at an odd
// address is laid over two of them).
struct Edits {
    std::map<uint32_t, uint16_t> words;
    void Byte(uint32_t offset, uint8_t byte)
    {
        uint16_t &word = words[offset & ~1u];
        word = offset & 1 ? static_cast<uint16_t>((word & 0x00FF) | byte << 8)
                          : static_cast<uint16_t>((word & 0xFF00) | byte);
    }
    void Word(uint32_t offset, uint16_t word)
    {
        Byte(offset, static_cast<uint8_t>(word & 0xFF));
        Byte(offset + 1, static_cast<uint8_t>(word >> 8));
    }
    void WriteTo(Writer *out) const
    {
        for (const auto &[offset, word] : words)
            out->U16(static_cast<uint16_t>(offset)), out->U16(word);
    }
};

// One handler call with what surrounds it (handler_fuzzer.cpp's input).
struct HandlerInput {
    unsigned state = 0; // 0: the block held, as the suite's StartRunning
    uint16_t status[16] = {};
    Call call;
    uint16_t control[3] = {};
    uint8_t repeat = 0;
    Edits edits;
};

// The operands by position, the last one (the destination) with its isFloat.
Call CallOf(Instruction which, const std::vector<NumberArg> &operands, uint32_t destIsFloat, int32_t enable = 1,
            int32_t count = -1)
{
    Call call;
    call.which = which;
    call.enable = enable;
    call.count = count < 0 ? zekref::kOperandCounts[which] : count;
    for (size_t i = 0; i < operands.size() && i < 9; ++i)
        call.values[i] = operands[i].value, call.isFloat[i] = operands[i].isFloat;
    call.isFloat[zekref::kOperandCounts[which] - 1] = destIsFloat;
    return call;
}

// The status words of a row that sets none: every flag set, a marked math
// register, so that what a call leaves alone shows.
HandlerInput Plain(const Call &call)
{
    HandlerInput input;
    input.call = call;
    input.status[kStatusFlagsWord] = 0xFFFF;
    input.status[kStatusMathLowWord] = 0x2468;
    input.status[kStatusMathHighWord] = 0x1357;
    return input;
}

class Collector {
public:
    explicit Collector(std::vector<Seed> *seeds) : seeds_(seeds) {}

    void Handler(const HandlerInput &input, const std::string &suite = "", const std::string &caseName = "")
    {
        Writer out;
        out.U8(static_cast<uint8_t>(input.state));
        out.U32(static_cast<uint32_t>(seeds_->size()));
        for (uint16_t word : input.status)
            out.U16(word);
        EncodeCall(input.call, &out);
        for (uint16_t word : input.control)
            out.U16(word);
        out.U8(input.repeat);
        input.edits.WriteTo(&out);
        seeds_->push_back({FuzzerOf(input.call.which), suite, caseName, out.bytes});
    }

    void Sequence(const Writer &steps, const std::string &suite = "", const std::string &caseName = "")
    {
        Writer out;
        out.U32(static_cast<uint32_t>(seeds_->size()));
        out.bytes.insert(out.bytes.end(), steps.bytes.begin(), steps.bytes.end());
        seeds_->push_back({"fuzz-sequence", suite, caseName, out.bytes});
    }

private:
    std::vector<Seed> *seeds_;
};

// Sequence steps (sequence_fuzzer.cpp).
void StepState(Writer *w, uint8_t state)
{
    w->U8(4), w->U8(state);
}

void StepEdits(Writer *w, const Edits &edits)
{
    for (const auto &[offset, word] : edits.words)
        w->U8(3), w->U16(static_cast<uint16_t>(offset)), w->U16(word);
}

void StepCall(Writer *w, const Call &call)
{
    w->U8(1), w->U8(static_cast<uint8_t>(call.which));
    EncodeCall(call, w);
}

void ArithSeeds(Collector *out, const char *mnemonic, const char *suite, const std::vector<zektest::arith::ArithCase> &cases)
{
    using namespace zektest::arith;
    const Instruction which = Named(mnemonic);
    for (const ArithCase &c : cases) {
        // Under each preset, as the suite's runner.
        for (const Preset &preset : kPresets) {
            HandlerInput input;
            input.call = CallOf(which, c.sources, c.destIsFloat);
            input.status[kStatusFlagsWord] = preset.flags;
            input.status[kStatusFaultWord] = preset.fault;
            input.status[kStatusSelectWord] =
                static_cast<uint16_t>(preset.selectOthers | (c.select == kWrap ? kSelectWrapBit : 0));
            const auto before = static_cast<uint32_t>(c.mathRegisterBefore.value_or(kMathRegisterMarker));
            input.status[kStatusMathLowWord] = static_cast<uint16_t>(before & 0xFFFF);
            input.status[kStatusMathHighWord] = static_cast<uint16_t>(before >> 16);
            out->Handler(input, suite, c.name);
        }
    }
}

// MUL's product left for DDV, call after call, as one sequence.
void MulDdvSequence(Collector *out)
{
    using namespace zektest::arith;
    Writer w;
    StepState(&w, 0);
    Edits zero;
    zero.Word(kBlockA + 2 * kStatusMathLowWord, 0);
    zero.Word(kBlockA + 2 * kStatusMathHighWord, 0);
    StepEdits(&w, zero);
    for (const Step &step : kMulDdvSequence) {
        Edits words;
        words.Word(kBlockA + 2 * kStatusFlagsWord, 0);
        words.Word(kBlockA + 2 * kStatusSelectWord, step.select == kWrap ? kSelectWrapBit : 0);
        StepEdits(&w, words);
        StepCall(&w, CallOf(Named(step.mnemonic), step.sources, kToWord));
    }
    out->Sequence(w);
}

void WordSeeds(Collector *out)
{
    using namespace zektest;
    const Instruction dcd = Named("DCD"), enc = Named("ENC"), swp = Named("SWP");
    for (const DcdCase &c : kDcdCases)
        out->Handler(Plain(CallOf(dcd, {{c.sourceValue, c.sourceIsFloat}}, 0)), "Dcd/DcdCases", c.name);
    // As the suite's runs: the flags word cleared, then all ones.
    for (const EncCase &c : kEncCases) {
        for (const uint16_t flags : {uint16_t{0x0000}, uint16_t{0xFFFF}}) {
            HandlerInput input = Plain(CallOf(enc, {{c.source, 0}}, 0));
            input.status[kStatusFlagsWord] = flags;
            out->Handler(input, "Enc/EncCases", std::string(c.name) + (flags ? "_FlagsSet" : "_FlagsClear"));
        }
    }
    for (const IgnoredCall &c : kIgnoredCalls) {
        const Instruction which = Named(c.mnemonic);
        out->Handler(Plain(CallOf(which, {{6, 0}}, 0, c.enable, c.operandCount)), "DcdEnc/IgnoredCalls", c.name);
    }
    for (const SwpCase &c : kSwpCases)
        out->Handler(Plain(CallOf(swp, {{0, 0}, {c.lengthValue, 0}}, 0, c.enable, c.operandCount)),
                     "Swp/SwpCases", c.name);
}

void ScalingSeeds(Collector *out)
{
    using namespace zektest;
    const Instruction scl = Named("SCL"), scp = Named("SCP");
    for (const SclCase &c : kSclCases)
        out->Handler(Plain(CallOf(scl, {c.source, c.rate, c.offset}, c.singleDest)), "Scl/SclCases", c.name);
    const SclCase &sclFirst = kSclCases.front();
    for (const SclCall &c : kSclCalls)
        out->Handler(Plain(CallOf(scl, {sclFirst.source, sclFirst.rate, sclFirst.offset}, 0, c.enable,
                                  c.operandCount)),
                     "Scl/SclCalls", c.name);
    for (const ScpCase &c : kScpCases)
        out->Handler(Plain(CallOf(scp, {c.input, c.inputMin, c.inputMax, c.scaleMin, c.scaleMax}, c.singleOutput)),
                     "Scp/ScpCases", c.name);
    const ScpCase &scpFirst = kScpCases.front();
    for (const ScpCall &c : kScpCalls)
        out->Handler(Plain(CallOf(scp, {scpFirst.input, scpFirst.inputMin, scpFirst.inputMax, scpFirst.scaleMin,
                                        scpFirst.scaleMax},
                                  0, c.enable, c.operandCount)),
                     "Scp/ScpCalls", c.name);
}

// The file elements a scenario can reach (element 0, the positions its calls
// step through, and those after a wrap), as the suite numbers them: element
// i of the compared file 0x1000 + i, of the reference file 0x2000 + i.
Edits SqcFiles(const zektest::SqcScenario &s)
{
    Edits edits;
    const uint32_t reach = static_cast<uint32_t>(s.calls.size()) + 1;
    auto element = [&](uint32_t index) {
        if (index < 256) {
            edits.Word(kFileA + 2 * index, static_cast<uint16_t>(0x1000 + index));
            edits.Word(kFileB + 2 * index, static_cast<uint16_t>(0x2000 + index));
        }
    };
    for (uint32_t i = 0; i <= reach; ++i)
        element(i), element(s.start.position + i);
    for (const auto &[index, word] : s.fileChanges)
        edits.Word(kFileA + 2 * static_cast<uint32_t>(index), word);
    for (const auto &[index, word] : s.referenceChanges)
        edits.Word(kFileB + 2 * static_cast<uint32_t>(index), word);
    return edits;
}

// Each scenario with the control element at an even and an odd address: its
// first call (twice when the second is the same) for the handler fuzzer,
// every call for the sequence fuzzer.
void SqcSeeds(Collector *out)
{
    using namespace zektest;
    for (const SqcScenario &s : kSqcScenarios) {
        const Instruction which = Named(s.mnemonic);
        for (const uint32_t misalign : {0u, 1u}) {
            const std::string name = std::string(s.name) + (misalign ? "_OddControl" : "_EvenControl");
            auto callOf = [&](const SqcCall &c) {
                Call call = CallOf(which, {{0, 0}, {s.mask, 0}, {s.reference, 0}}, 0, c.enable, c.operandCount);
                call.misalign = misalign;
                return call;
            };
            HandlerInput input = Plain(callOf(s.calls.front()));
            input.control[0] = s.start.status, input.control[1] = s.start.length, input.control[2] = s.start.position;
            if (s.calls.front().lengthBefore)
                input.control[1] = *s.calls.front().lengthBefore;
            const bool twice = s.calls.size() > 1 && !s.calls[1].lengthBefore &&
                               s.calls[1].enable == s.calls[0].enable &&
                               s.calls[1].operandCount == s.calls[0].operandCount;
            input.repeat = twice ? 1 : 0;
            input.edits = SqcFiles(s);
            out->Handler(input, "Sqc/SqcScenarios", name);

            const uint32_t control = kControlSlot + misalign;
            Writer w;
            StepState(&w, 0);
            Edits setup = SqcFiles(s);
            setup.Word(control, s.start.status);
            setup.Word(control + 2, s.start.length);
            setup.Word(control + 4, s.start.position);
            StepEdits(&w, setup);
            Control before = s.start;
            for (const SqcCall &c : s.calls) {
                if (c.lengthBefore) {
                    // Whole words: the element's other words as the last call left them.
                    Edits length;
                    length.Word(control, before.status);
                    length.Word(control + 2, *c.lengthBefore);
                    length.Word(control + 4, before.position);
                    StepEdits(&w, length);
                }
                StepCall(&w, callOf(c));
                before = c.after;
            }
            out->Sequence(w, "Sqc/SqcScenarios", name);
        }
    }
}

} // namespace

std::vector<Seed> SeedsFromCases()
{
    using namespace zektest::arith;
    std::vector<Seed> seeds;
    Collector out(&seeds);
    ArithSeeds(&out, "ABS", "Abs/AbsCases", kAbsCases);
    ArithSeeds(&out, "DDV", "Ddv/DdvCases", kDdvCases);
    ArithSeeds(&out, "DIV", "Div/DivCases", kDivCases);
    ArithSeeds(&out, "MUL", "Mul/MulCases", kMulCases);
    MulDdvSequence(&out);
    WordSeeds(&out);
    ScalingSeeds(&out);
    SqcSeeds(&out);

    // Every row's first seed again in each other gate state, with a false
    // input condition and with operand counts either side of the table's.
    std::map<std::string, Call> first;
    for (const Seed &seed : seeds) {
        Reader in{seed.bytes.data(), seed.bytes.size()};
        if (seed.fuzzer == "fuzz-sequence" || first.count(seed.fuzzer))
            continue;
        in.U8(), in.U32();
        for (int i = 0; i < 16; ++i)
            in.U16();
        for (int i = 0; i < zekref::kInstructionCount; ++i) {
            if (FuzzerOf(static_cast<Instruction>(i)) == seed.fuzzer)
                first[seed.fuzzer] = DecodeCall(static_cast<Instruction>(i), &in);
        }
    }
    for (const auto &[fuzzer, call] : first) {
        for (unsigned state = 3; state < 8; ++state) {
            HandlerInput input = Plain(call);
            input.state = state;
            out.Handler(input);
        }
        const int32_t count = zekref::kOperandCounts[call.which];
        HandlerInput disabled = Plain(call);
        disabled.call.enable = 0;
        out.Handler(disabled);
        for (const int32_t other : {0, count - 1, count + 1}) {
            HandlerInput input = Plain(call);
            input.call.count = other;
            out.Handler(input);
        }
    }
    return seeds;
}

} // namespace zekfuzz
