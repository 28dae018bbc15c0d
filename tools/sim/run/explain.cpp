// Each call of an arithmetic rung computed again by the reference model,
// with its steps: checked against what the module stored, shown for the
// explained rungs, and the source of the warnings about results a word
// cannot hold.
#include "tools/sim/run/simulator.h"

#include <math.h>

#include <numeric>

namespace zeksim {

namespace {

// Looks the mnemonic up among the six instructions the reference model records, by comparing it
// with each one's text in zekref::kMnemonics, and returns that instruction's number; any other
// mnemonic gives -1, which makes Snapshot leave the call unrecorded.
int RecordedReferenceRow(const std::string &mnemonic)
{
    static const zekref::Instruction kRecorded[] = {zekref::kABS, zekref::kDDV, zekref::kDIV,
                                                    zekref::kMUL, zekref::kSCL, zekref::kSCP};
    for (zekref::Instruction which : kRecorded) {
        if (mnemonic == zekref::kMnemonics[which])
            return which;
    }
    return -1;
}

// Our host marks a single with isFloat 1: both tests a build makes agree.
constexpr zekref::Build kBuild{false};

// Whether span / width is a double exactly: its reduced denominator a power
// of two and its numerator within 53 bits.
bool ExactRatio(int64_t span, int64_t width)
{
    // std::gcd gives a non-negative divisor, so dividing both by it reduces the fraction while
    // keeping the signs; a caller must not pass a zero width, which would make the divisor zero
    // when span is zero too.
    const int64_t common = std::gcd(span, width);
    const int64_t num = span / common, den = width / common;
    const int64_t magnitude = den < 0 ? -den : den;
    // The first test holds only for a power of two (den is never zero here): span 3, width 12
    // reduce to 1/4, and 4 & 3 is 0, so it is exact; span 2, width 6 reduce to 1/3, and 3 & 2 is
    // 2, so it is not.
    return (magnitude & (magnitude - 1)) == 0 && (num < 0 ? -num : num) < (int64_t(1) << 53);
}

// SCP into a word where the exact value is a half: whether the steps found it.
std::string ExactHalfNote(const zekref::StepRecord &record, const double inputs[5])
{
    int64_t num = 0, den = 0;
    // Only a value that is not whole but whose double is whole, such as 5/2 (5 % 2 is 1, 10 % 2 is
    // 0), gets a note; 7/4 fails the second test (14 % 4 is 2), and an empty string means no note.
    if (!zekref::ScaledExactly(inputs, &num, &den) || num % den == 0 || (2 * num) % den != 0)
        return "";
    const double exact = static_cast<double>(num) / static_cast<double>(den);
    double value = exact;
    // The last step named "value" wins; with none, value stays equal to the exact value and the
    // first message is chosen.
    for (const zekref::StepNote &step : record.steps) {
        if (step.name == "value")
            value = step.value;
    }
    // The word the steps produced: the low 16 bits of the unwrapped result read as signed, so
    // 40000 shows as -25536.
    const std::string stored = std::to_string(static_cast<int16_t>(record.unwrapped & 0xFFFF));
    if (value == exact)
        return "the exact value is " + DoubleText(exact) + ", a half: rounded away from zero; stored " + stored;
    // The operands are truncated to whole numbers here, so the check blames k only when the width
    // is non-zero and span / width is not a double exactly; otherwise the rounding of the steps is
    // named.
    const int64_t span = static_cast<int64_t>(inputs[2] - inputs[1]);
    const int64_t width = static_cast<int64_t>(inputs[4] - inputs[3]);
    const std::string why = width != 0 && !ExactRatio(span, width) ? "k is inexact" : "the steps round";
    return "the exact value is " + DoubleText(exact) + "; the steps give " + DoubleText(value) +
           " because " + why + "; stored " + stored;
}

// A single destination shows its 32 bits widened to a double; a word shows its low 16 bits as
// signed, so bits 0x18000 read as -32768.
std::string StoredText(bool single, uint32_t bits)
{
    if (single)
        return DoubleText(zekref::WidenSingle(bits));
    return std::to_string(static_cast<int16_t>(bits & 0xFFFF));
}

} // namespace

// Reconsider starts the reference from the destination bits and status kept here and compares them
// with what it reads from the host later, so the snapshot has to be taken before the module runs
// the rung.
Simulator::CallSnapshot Simulator::Snapshot(int index, bool enable, const std::vector<Operand> &operands)
{
    CallSnapshot snapshot;
    const Rung &rung = program_.rungs[static_cast<size_t>(index)];
    const int which = RecordedReferenceRow(rung.mnemonic);
    // A disabled call, an unrecorded instruction or a literal destination returns with which left
    // untouched; Reconsider does nothing when which is negative.
    if (!enable || which < 0 || rung.operands.back().isLiteral)
        return snapshot;
    snapshot.which = which;
    // Every operand except the last, which is the destination, becomes an input to the reference.
    for (size_t k = 0; k + 1 < operands.size(); ++k)
        snapshot.inputs.push_back({operands[k].value, operands[k].isFloat});
    const DataRef &dest = rung.operands.back().ref;
    snapshot.destOffset = WordOffset(dest);
    snapshot.destIsSingle = program_.data[static_cast<size_t>(dest.decl)].kind == DataKind::Single;
    // All 32 bits are kept even for a word destination, so a 16-bit result can be merged into the
    // upper half that was already there.
    snapshot.destBits = host_.Bits32(snapshot.destOffset);
    // What the instruction sees once it has cleared the four flags.
    snapshot.status = {static_cast<uint16_t>(host_.StatusWord(kStatusFlagsWord) & ~kArithmeticFlags),
                       host_.StatusWord(kStatusSelectWord), host_.StatusWord(kStatusMathLowWord),
                       host_.StatusWord(kStatusMathHighWord), host_.StatusWord(kStatusFaultWord)};
    return snapshot;
}

void Simulator::Reconsider(int index, const CallSnapshot &snapshot, std::vector<Warning> *warnings)
{
    if (snapshot.which < 0)
        return;
    const Rung &rung = program_.rungs[static_cast<size_t>(index)];
    const auto which = static_cast<zekref::Instruction>(snapshot.which);
    const std::vector<zekref::Number> &in = snapshot.inputs;
    const uint32_t destIsFloat = snapshot.destIsSingle ? 1 : 0;
    zekref::StepRecord record;
    zekref::StatusWords status = snapshot.status;
    uint32_t dest = snapshot.destBits;
    // SCL and SCP take no status words, so for them only the stored value is compared; an unknown
    // instruction returns without any check.
    switch (which) {
    case zekref::kABS: zekref::ComputeABS(kBuild, in[0], destIsFloat, &status, &dest, &record); break;
    case zekref::kMUL: zekref::ComputeMUL(kBuild, in[0], in[1], destIsFloat, &status, &dest, &record); break;
    case zekref::kDIV: zekref::ComputeDIV(kBuild, in[0], in[1], destIsFloat, &status, &dest, &record); break;
    case zekref::kSCL: zekref::ComputeSCL(kBuild, in[0], in[1], in[2], destIsFloat, &dest, &record); break;
    case zekref::kSCP: zekref::ComputeSCP(kBuild, in.data(), destIsFloat, &dest, &record); break;
    case zekref::kDDV: {
        // DDV writes only a 16-bit word, so the upper half of the previous destination bits is put
        // back around it.
        uint16_t word = static_cast<uint16_t>(dest);
        zekref::ComputeDDV(in[0].value, &status, &word, &record);
        dest = (dest & 0xFFFF0000u) | word;
        break;
    }
    default: return;
    }

    // What the module stored, against the reference.
    const uint32_t mask = snapshot.destIsSingle ? 0xFFFFFFFFu : 0xFFFFu;
    const uint32_t stored = host_.Bits32(snapshot.destOffset) & mask;
    std::string difference;
    if (stored != (dest & mask))
        difference = "the steps give " + StoredText(snapshot.destIsSingle, dest) + ", the module stored " +
                     StoredText(snapshot.destIsSingle, stored);
    else if (zekref::UsesMathStatus(which) &&
             ((host_.StatusWord(kStatusFlagsWord) & 0xF) != (status.flags & 0xF) ||
              host_.StatusWord(kStatusMathLowWord) != status.mr6 ||
              host_.StatusWord(kStatusMathHighWord) != status.mr7 ||
              (host_.StatusWord(kStatusFaultWord) & kFaultOverflowBit) != (status.fault & kFaultOverflowBit)))
        difference = "the steps and the module set different flags, fault bit or math register";

    const std::string mnemonic = rung.mnemonic;
    // Warnings go only to agreeing word destinations, and a result outside 32 bits takes the place
    // of a plain word wrap, so one call gives at most one warning.
    if (difference.empty() && !snapshot.destIsSingle && record.outside32) {
        // MUL and DIV flag the overflow, but their math register holds the
        // saturated integer; the others store its low 16 bits unflagged.
        const bool flagged = which == zekref::kMUL || which == zekref::kDIV;
        Warn(index, "outside-32-bits",
             mnemonic + " value " + DoubleText(record.outside32Value) +
                 " is outside the 32-bit range of the conversion to an integer, which gives " +
                 std::to_string(zekref::Truncate32(record.outside32Value)) +
                 (flagged ? ": the math register holds that, not the value"
                          : " (stored as " + StoredText(false, dest) + "), no flag tells"),
             warnings);
    } else if (difference.empty() && !snapshot.destIsSingle && record.hasUnwrapped &&
               (record.unwrapped < -32768 || record.unwrapped > 32767)) {
        // For example, unwrapped 40000 is stored as -25536 with no flag set.
        Warn(index, "word-wrap",
             mnemonic + " result " + std::to_string(record.unwrapped) + " stored as " + StoredText(false, dest) +
                 ": outside the word range, no flag is set",
             warnings);
    }
    // Warnings and the check above run for every recorded call; only rungs marked for explaining
    // keep their steps.
    if (!rung.explain)
        return;
    Explanation explanation;
    // rung is 1-based, while index counts from 0.
    explanation.rung = index + 1;
    explanation.line = rung.line;
    explanation.scan = scanNumber_;
    explanation.text = rung.text;
    explanation.steps = record.steps;
    explanation.outcome = record.outcome;
    // The note about exact halves is only for SCP into a word; its five operands are turned into
    // doubles the same way the build reads them.
    if (which == zekref::kSCP && !snapshot.destIsSingle) {
        double inputs[5];
        for (size_t k = 0; k < 5; ++k)
            inputs[k] = zekref::NumberValue(kBuild, in[k]);
        explanation.note = ExactHalfNote(record, inputs);
    }
    explanation.agrees = difference.empty();
    explanation.difference = difference;
    explained_.push_back(explanation);
}

} // namespace zeksim
