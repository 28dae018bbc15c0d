/*
 * Runs a parsed program against a loaded module through ModuleHost and turns each step into an
 * Event handed to a RecordSink. Run first puts the declared data back to its initial values and
 * resets the run state. For each scan it then calls every rung's handler through CallRung, which
 * builds operands from the data, brackets the call with cost marks and warns where a controller
 * would misbehave without saying so. The constructor flattens the declarations into cells_, the
 * named words that Changes compares between two data snapshots. mathWritten_, deinstalled_ and
 * mode_ carry from step to step within one run.
 */
#include "tools/sim/run/simulator.h"

#include "tools/sim/run/cost.h"
#include "tools/sim/run/record.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace zeksim {

using zekhost::ModuleHost;

namespace {

// Kept free at the top of controller data: a sequencer may read up to element
// 255 of a file and SWP rewrite up to 128 words, wherever the file starts.
constexpr uint32_t kGuardBytes = 512;

// Returns the names of the set bits, in kControlStatusBits order and separated by single spaces; a
// word with none of those bits set gives an empty string.
std::string StatusBits(uint16_t status)
{
    std::string text;
    for (const ControlStatusBit &bit : kControlStatusBits) {
        if (!(status & (1u << bit.number)))
            continue;
        if (!text.empty())
            text += ' ';
        text += bit.name;
    }
    return text;
}

} // namespace

DataArea HostDataArea()
{
    // The area starts at the host's user data and ends kGuardBytes short of the end of the host
    // data.
    return {ModuleHost::kUserDataOffset, static_cast<uint32_t>(ModuleHost::kDataSize) - kGuardBytes};
}

// Removes at most one line break: the trailing one if there is one, otherwise a leading one.
// "\nabc\n" becomes "\nabc", and "\nabc" becomes "abc".
std::string MessageText(const std::string &raw)
{
    std::string text = raw;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    else if (!text.empty() && text.front() == '\n')
        text.erase(0, 1);
    return text;
}

// A word or single gives one cell, a file gives one cell per word named name[i] at offset + 2i,
// and a control element gives three words at +0, +2 and +4, the first flagged as a status word so
// that its changes are described bit by bit.
Simulator::Simulator(const Program &program, ModuleHost &host) : program_(program), host_(host)
{
    for (const Declaration &d : program_.data) {
        switch (d.kind) {
        case DataKind::Word:
            // The two flags are isSingle and isControlStatus, in that order, as Changes reads
            // them.
            cells_.push_back({d.name, d.offset, false, false});
            break;
        case DataKind::Single:
            cells_.push_back({d.name, d.offset, true, false});
            break;
        case DataKind::File:
            for (int i = 0; i < d.words; ++i)
                cells_.push_back({d.name + "[" + std::to_string(i) + "]", d.offset + 2u * static_cast<uint32_t>(i), false, false});
            break;
        case DataKind::Control:
            cells_.push_back({d.name + ".status", d.offset, false, true});
            cells_.push_back({d.name + ".length", d.offset + 2, false, false});
            cells_.push_back({d.name + ".position", d.offset + 4, false, false});
            break;
        }
    }
}

size_t Simulator::NameWidth() const
{
    // Column width for cell names: the longest name, but never less than 10.
    size_t width = 10;
    for (const Cell &cell : cells_)
        width = std::max(width, cell.name.size());
    return width;
}

uint32_t Simulator::WordOffset(const DataRef &ref) const
{
    const Declaration &d = program_.data[static_cast<size_t>(ref.decl)];
    // A negative element stands for the whole declaration, addressed by its first word; element 3
    // of a file at offset 0x40 lies at 0x46.
    return d.offset + 2u * static_cast<uint32_t>(ref.element < 0 ? 0 : ref.element);
}

bool Simulator::ReadBit(const DataRef &ref)
{
    uint16_t word;
    // Status items read their own status word; any other reference reads the data word it names,
    // and `bit` picks within those 16 bits.
    switch (ref.status) {
    case StatusItem::Flags: word = host_.StatusWord(kStatusFlagsWord); break;
    case StatusItem::OverflowSelect: word = host_.StatusWord(kStatusSelectWord); break;
    case StatusItem::Fault: word = host_.StatusWord(kStatusFaultWord); break;
    default: word = host_.Word(WordOffset(ref)); break;
    }
    return (word >> ref.bit) & 1u;
}

void Simulator::WriteBit(const DataRef &ref, bool value)
{
    const uint16_t mask = static_cast<uint16_t>(1u << ref.bit);
    // Read-modify-write, so the word's other bits keep their values.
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

void Simulator::Apply(const Assignment &assignment, std::vector<std::string> *toggled)
{
    const DataRef &target = assignment.target;
    // The cases are tried in order: a toggle flips the bit and, given `toggled`, records it as
    // text=1 or text=0; a bit target treats any nonzero value as 1; the flags word and the math
    // register take their value whole; otherwise the declaration is written.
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
        // The integer passes through 32 unsigned bits, so 0xFFFFFFFF arrives as -1.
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
    const uint32_t offset = WordOffset(target);
    // Several values fill consecutive words starting at the target's element, each cut to 16 bits:
    // {1, 2, 3} at element 2 of a file writes elements 2, 3 and 4.
    for (size_t k = 0; k < assignment.values.size(); ++k)
        host_.SetWord(offset + 2u * static_cast<uint32_t>(k), static_cast<uint16_t>(assignment.values[k].integer));
}

Operand Simulator::MakeOperand(const OperandSpec &spec)
{
    if (spec.isLiteral) {
        if (spec.literal.isSingle)
            return ModuleHost::SingleOperand(spec.literal.single);
        // A literal integer keeps only its low 16 bits and carries no data pointer, so 70000
        // becomes 4464.
        return ModuleHost::RawOperand(static_cast<uint32_t>(static_cast<uint64_t>(spec.literal.integer) & 0xFFFFu),
                                      nullptr, 0);
    }
    const Declaration &d = program_.data[static_cast<size_t>(spec.ref.decl)];
    const uint32_t offset = WordOffset(spec.ref);
    // A reference carries a pointer into the host's data; the last argument is 1 for a 32-bit
    // single and 0 for anything word-sized.
    if (d.kind == DataKind::Single)
        return ModuleHost::RawOperand(host_.Bits32(offset), host_.At(offset), 1);
    // A word, a file or a control element: the operand carries its first word
    // as the value, as a host fills every record.
    return ModuleHost::RawOperand(host_.Word(offset), host_.At(offset), 0);
}

std::vector<Change> Simulator::Changes(const std::vector<uint8_t> &before)
{
    std::vector<Change> changes;
    const uint8_t *now = host_.Data();
    // `before` must hold kDataSize bytes. Each byte a cell covers is marked, so the second pass
    // skips it.
    std::vector<bool> covered(ModuleHost::kDataSize, false);
    for (const Cell &cell : cells_) {
        const size_t size = cell.isSingle ? 4 : 2;
        for (size_t k = 0; k < size; ++k)
            covered[cell.offset + k] = true;
        // A cell is compared whole: 4 bytes for a single, 2 for anything else.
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
    // The walk runs from the area's start, rounded down to an even offset, up to the end of the
    // host data, guard bytes included. Each word with a changed byte that no cell covers is named
    // by its offset in four hex digits, as in @0x0100.
    for (uint32_t offset = area.first & ~1u; offset + 1 < ModuleHost::kDataSize; offset += 2) {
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
    // fault reflects only the overflow bit of the fault word.
    view.fault = (host_.StatusWord(kStatusFaultWord) & kFaultOverflowBit) != 0;
    return view;
}

std::vector<std::string> Simulator::TakeMessages()
{
    std::vector<std::string> messages;
    for (const std::string &raw : host_.messages)
        messages.push_back(MessageText(raw));
    // Clearing the host's records after copying keeps a later call from returning the same
    // messages.
    host_.ClearRecords();
    return messages;
}

uint16_t Simulator::OperandWord(const OperandSpec &spec)
{
    if (spec.isLiteral)
        return static_cast<uint16_t>(static_cast<uint64_t>(spec.literal.integer) & 0xFFFFu);
    return host_.Word(WordOffset(spec.ref));
}

// Whether a call that computed wrote the math register by its rules.
bool Simulator::WroteMathRegister(const Rung &rung, const InstructionRules &rules)
{
    // The destination is the last operand, so the rung needs at least one; a single-precision
    // destination never counts as a word.
    const OperandSpec &dest = rung.operands.back();
    const bool wordDest = !dest.isLiteral &&
                          program_.data[static_cast<size_t>(dest.ref.decl)].kind != DataKind::Single;
    switch (rules.writesMathRegister) {
    case MathRegisterWrite::Always:
        return true;
    case MathRegisterWrite::IntoWord:
        return wordDest;
    case MathRegisterWrite::IntoWordOnOverflow:
        // The overflow flag is read after the call, so it reflects this call's result.
        return wordDest && (host_.StatusWord(kStatusFlagsWord) & kFlagOverflow);
    case MathRegisterWrite::Never:
        break;
    }
    return false;
}

// Calls one rung's handler as the host does, and notes what a controller
// would get wrong without saying so, by the instruction's rules.
void Simulator::CallRung(int index, bool enable, std::vector<Warning> *warnings)
{
    const Rung &rung = program_.rungs[static_cast<size_t>(index)];
    const InstructionRules &rules = *bound_[static_cast<size_t>(index)].rules;
    // A lean run warns of nothing and checks no call against the reference:
    // the check reads its expectations alone, and the run shown does both.
    if (enable && !lean_) {
        for (const std::string &overrun : Overruns(rung, rules))
            Warn(index, "file-overrun", overrun, warnings);
    }

    // The math words as they were before the call; a change to either after it counts as this call
    // writing the math register.
    const uint16_t mathLow = host_.StatusWord(kStatusMathLowWord);
    const uint16_t mathHigh = host_.StatusWord(kStatusMathHighWord);
    std::vector<Operand> operands;
    for (const OperandSpec &spec : rung.operands)
        operands.push_back(MakeOperand(spec));
    // The snapshot records the state the call starts from, for Reconsider to judge the call
    // against; a lean run skips it.
    const CallSnapshot snapshot = lean_ ? CallSnapshot{} : Snapshot(index, enable, operands);
    const std::vector<uint8_t> dataBefore = CoverageData();
    // The cost marks enclose only the handler call, so operand building and the snapshots are not
    // part of its cost.
    CostMarkBefore();
    host_.CallHandler(bound_[static_cast<size_t>(index)].row, enable ? 1 : 0,
                      static_cast<int32_t>(operands.size()), operands.data());
    CostMarkAfter();
    RecordOutcome(index, enable, operands, dataBefore);
    // An instruction that uses math status while no block is lent skips Reconsider; when enabled,
    // it gets the no-math-status warning below instead.
    if (!lean_ && (!rules.usesMathStatus || host_.StatusBlockLent()))
        Reconsider(index, snapshot, warnings);
    if (!enable || !rules.usesMathStatus)
        return;
    // The block as the host sees it: lent by an answered request (the call's
    // own, with auto-acquire, or a mode change's), not yet given back.
    if (!host_.StatusBlockLent()) {
        Warn(index, "no-math-status",
             rung.mnemonic + " did nothing: the module holds no math status block, which it fetches on a "
                             "change from a program mode into a test or run mode (add 'init' and 'mode RUN' "
                             "before the scan, or 'init auto-acquire')",
             warnings);
        return;
    }
    // mathWritten_ is checked before this call's own write is noted, so a call that both reads and
    // writes the register still warns unless an earlier call or a set wrote it.
    if (rules.readsMathRegister != nullptr && !mathWritten_)
        Warn(index, "math-register-unwritten",
             rung.mnemonic + " " + rules.readsMathRegister +
                 " the math register, which nothing in the program has written (a MUL whose "
                 "product overflows a word, a DIV into a word, or 'set math-register')",
             warnings);
    if (host_.StatusWord(kStatusMathLowWord) != mathLow || host_.StatusWord(kStatusMathHighWord) != mathHigh ||
        WroteMathRegister(rung, rules))
        mathWritten_ = true;
}

std::vector<Event> Simulator::Run(bool forceTrace)
{
    RecordKeeper keeper;
    Run(forceTrace, &keeper);
    // Only the events are returned; the warnings handed to End are not in this vector.
    return keeper.events();
}

void Simulator::Run(bool forceTrace, RecordSink *sink)
{
    for (const Declaration &d : program_.data) {
        // d.initial must hold d.words values, one for each declared word.
        for (int k = 0; k < d.words; ++k)
            host_.SetWord(d.offset + 2u * static_cast<uint32_t>(k), d.initial[static_cast<size_t>(k)]);
    }
    host_.ClearRecords();
    // Each run starts as a new simulator would: the check over every input
    // runs the program many times, on a module put back as loaded.
    mode_ = kModeProgram;
    mathWritten_ = deinstalled_ = false;
    scanNumber_ = 0;
    warned_.clear();
    explained_.clear();
    StartAlways();
    // A lean run never traces, whatever forceTrace or a trace step says.
    bool trace = forceTrace && !lean_;
    // The data before the scan, and as the last scan left it: zero before
    // the first, so that the first scan's `given` holds the initial values
    // too.  A lean run shows no changes and keeps neither.
    std::vector<uint8_t> before(lean_ ? 0 : ModuleHost::kDataSize);
    std::vector<uint8_t> lastSeen(lean_ ? 0 : ModuleHost::kDataSize, 0);

    for (const Step &step : program_.steps) {
        Event event;
        event.line = step.line;
        event.text = step.text;
        switch (step.kind) {
        case StepKind::Trace:
            // A trace step sets tracing for the scans after it; forceTrace keeps it on regardless.
            trace = (forceTrace || step.flag) && !lean_;
            continue;
        case StepKind::Every:
            // Every-values are applied even in a lean run, because later scans read the data they
            // change; only the expectation event is skipped.
            for (const Assignment &value : everyValues_)
                Apply(value, nullptr);
            if (lean_)
                continue;
            event.kind = EventKind::Expect;
            event.expectation = everyResult_;
            event.expectation.line = step.line;
            event.expectation.text = step.text;
            // scan is the number of scans run so far.
            event.expectation.scan = scanNumber_;
            break;
        case StepKind::Init:
            // After init, rungs no longer get the after-deinstall warning.
            deinstalled_ = false;
            event.kind = EventKind::Init;
            event.number = step.number;
            event.result = host_.Init(step.number);
            event.messages = TakeMessages();
            break;
        case StepKind::Mode:
            event.kind = EventKind::Mode;
            event.number = step.number;
            event.fromMode = mode_;
            event.result = host_.SetMode(step.number);
            // mode_ takes the new mode whatever SetMode returned, and becomes the fromMode of the
            // next mode step.
            mode_ = step.number;
            event.messages = TakeMessages();
            break;
        case StepKind::Deinstall:
            deinstalled_ = true;
            event.kind = EventKind::Deinstall;
            event.result = host_.Deinstall();
            event.messages = TakeMessages();
            break;
        case StepKind::Set:
            event.kind = EventKind::Set;
            Apply(step.assignments[0], nullptr);
            if (step.assignments[0].target.status == StatusItem::MathRegister)
                mathWritten_ = true;
            break;
        case StepKind::Scan:
            // A scan step runs `number` scans, each handed on as its own event; the step's shared
            // `event` is never sent.
            for (int32_t n = 0; n < step.number; ++n) {
                Event scan;
                scan.kind = EventKind::Scan;
                scan.line = step.line;
                scan.text = step.text;
                // Scan numbers count across all the scan steps of a run, starting from 1.
                scan.number = ++scanNumber_;
                scan.traced = trace;
                scan.rungsRun = step.rungCount;
                for (const Ramp &ramp : step.ramps)
                    ApplyRamp(ramp, n, step.number, &scan);
                for (const Assignment &toggle : step.assignments)
                    Apply(toggle, &scan.toggled);
                if (!lean_) {
                    // given holds what changed since the previous scan ended, including these
                    // toggles and ramps and any sets or every-values between scans. Compared
                    // against zeros, the first scan's given also lists each nonzero initial value.
                    scan.given = Changes(lastSeen);
                    memcpy(before.data(), host_.Data(), before.size());
                }
                for (int r = 0; r < step.rungCount; ++r) {
                    const Rung &rung = program_.rungs[static_cast<size_t>(r)];
                    RungRecord record;
                    // Records number rungs from 1, while Warn and CallRung take the 0-based index.
                    record.index = r + 1;
                    record.line = rung.line;
                    record.text = rung.text;
                    if (!rung.condition.isLiteral)
                        record.enable = ReadBit(rung.condition.ref) != rung.condition.negate;
                    else
                        record.enable = rung.condition.value;
                    std::vector<uint8_t> rungBefore;
                    if (trace)
                        rungBefore.assign(host_.Data(), host_.Data() + ModuleHost::kDataSize);
                    // The rung is still called after a deinstall; only this warning marks it.
                    if (deinstalled_)
                        Warn(r, "after-deinstall",
                             rung.mnemonic + " is called after 'deinstall' removed the module: a controller "
                                             "calls no rung of a module it has removed (add 'init' to install "
                                             "it again)",
                             &scan.warnings);
                    CallRung(r, record.enable, &scan.warnings);
                    // Only a traced scan keeps per-rung records and takes messages rung by rung;
                    // otherwise messages gather until the end of the scan.
                    if (trace) {
                        record.changes = Changes(rungBefore);
                        record.status = Status();
                        record.messages = TakeMessages();
                        scan.rungs.push_back(record);
                    }
                }
                scan.explanations = std::move(explained_);
                // A moved-from vector's contents are unspecified, so explained_ is cleared
                // explicitly; the swap leaves calls_ holding the new scan's empty list.
                explained_.clear();
                scan.calls.swap(calls_);
                if (!lean_) {
                    // changes covers the whole scan, measured from the data after toggles and
                    // ramps; lastSeen then becomes the base for the next scan's given.
                    scan.changes = Changes(before);
                    memcpy(lastSeen.data(), host_.Data(), lastSeen.size());
                }
                scan.status = Status();
                scan.messages = TakeMessages();
                sink->Take(scan);
                // Checked once per scan, after the scan has been handed on.
                CheckAlways();
            }
            continue;
        case StepKind::Expect:
            // An always-expectation gives no event here: it marks as reached each always_ entry
            // tied to this step.
            if (program_.expectations[static_cast<size_t>(step.expectation)].always) {
                for (Always &always : always_)
                    always.reached = always.reached || always.step == &step;
                continue;
            }
            event.kind = EventKind::Expect;
            event.expectation = CheckExpectation(step);
            break;
        }
        sink->Take(event);
    }
    // EndAlways gets the sink before End is sent; the warnings End carries come from NeverRun.
    EndAlways(sink);
    sink->End(NeverRun());
}

} // namespace zeksim
