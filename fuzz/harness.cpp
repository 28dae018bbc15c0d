/*
 * Runs the module (entered through mainEntry4) and the reference model side by side over the same
 * controller data. The constructor attaches the entry to a native host, aborts if the host's table
 * has a row the reference lacks or if a row differs from it, and caches each row's handler. Reset
 * brings the module back to its initial state through commands and fills both data copies from a
 * seed. Command, CallHandler, SetService and SetWord then apply each step to both sides and append
 * it to trace_. CompareAll checks them after every step, and Fail prints the trace and aborts.
 */
#include "harness.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "src/interface/host_interface.h"

// The module's entry point, linked into this binary; Attach is given its address, so no module
// file is loaded.
extern "C" int32_t mainEntry4(CommandRecord *record);

namespace zekfuzz {

namespace {

// The build setting passed to every zekref::Execute call in CallHandler.
const zekref::Build kNative{false};

// TargetNamed's result is not checked, so an unknown name would return a default-constructed
// Target.
zekhost::Target NativeTarget()
{
    zekhost::Target target;
    zekhost::TargetNamed("native", &target);
    return target;
}

// Uppercase hex with a 0x prefix, e.g. 255 gives "0xFF"; 24 chars hold the longest 64-bit value,
// 0x plus 16 digits and the terminator.
std::string Hex(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

// Reset, CompareAll and the memcpy/memcmp calls touch kDataSize bytes of host_.Data(), so the host
// buffer must be at least that large.
static_assert(kDataSize <= zekhost::ModuleHost::kDataSize, "the host holds the fuzzers' controller data");

Harness::Harness() : host_(NativeTarget())
{
    // Attach unloads anything held and makes this host the current one before the entry is
    // recorded.
    host_.Attach(reinterpret_cast<void *>(&mainEntry4));
    // All zero only until Reset, which copies the host's seeded data over it.
    image_.bytes.assign(kDataSize, 0);
    // The table, once: it is static data and its address never changes.
    table_ = const_cast<uint8_t *>(host_.Table());
    // Runs before the loop below, so a table with extra rows aborts before any handler is cached.
    RefuseRowsNotModelled();
    // handlers_ and the zekref tables share the Instruction index, so each row must carry the
    // reference's mnemonic and operand count at the same position.
    for (int i = 0; i < zekref::kInstructionCount; ++i) {
        const zekhost::TableRow row = host_.Row(i);
        if (row.mnemonic != zekref::kMnemonics[i] || row.operandCount != zekref::kOperandCounts[i]) {
            fprintf(stderr, "table row %d is not %s\n", i, zekref::kMnemonics[i]);
            abort();
        }
        handlers_[i] = row.handler;
    }
}

// A row the reference lacks would get no differential testing.
void Harness::RefuseRowsNotModelled()
{
    // Pairs of mnemonic and operand count, one per host row; CoverageGap returns non-empty text
    // when a row is not modelled.
    std::vector<std::pair<std::string, int>> rows;
    for (const zekhost::TableRow &row : host_.Rows())
        rows.emplace_back(row.mnemonic, row.operandCount);
    const std::string gap = zekref::CoverageGap(rows);
    if (!gap.empty()) {
        fprintf(stderr, "%s\n", gap.c_str());
        abort();
    }
}

void Harness::Reset(uint32_t seed)
{
    // The module has no reset of its own; these commands bring every piece
    // of its state back to the initial value: a service table so the rest
    // can run, Init 0 (auto-acquire off), Deinstall (not acquired), PROG
    // (block released), and the service table withdrawn.
    host_.HandOver();
    host_.Init(0);
    host_.Deinstall();
    host_.SetMode(kModeProgram);
    void *none = nullptr;
    host_.Command(kCommandHandOver, &none);

    // The records are cleared after the reset commands, so the messages and status requests those
    // commands caused are never compared.
    model_ = zekref::FrameModel{};
    host_.ClearRecords();
    // The host service goes back to handing out block A.
    host_.statusServiceGivesBlock = true;
    host_.statusBlockOffset = kBlockA;
    trace_.clear();

    uint8_t *data = host_.Data();
    // A 64-bit linear congruential generator seeded from the 32-bit seed; the +1 keeps seed 0 off
    // a zero state. Seed 0: state 1, then 6364136223846793005 + 1442695040888963407 =
    // 7806831264735756412, whose top byte is 108, so data[0] is 0x6C.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (uint32_t i = 0; i < kDataSize; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        data[i] = static_cast<uint8_t>(state >> 56);
    }
    // Both copies start byte-identical, which CompareAll's memcmp relies on.
    memcpy(image_.bytes.data(), data, kDataSize);
}

void Harness::SetService(bool givesBlock, uint32_t blockOffset)
{
    host_.statusServiceGivesBlock = givesBlock;
    host_.statusBlockOffset = blockOffset;
    // The model is told too, so the two sides answer later status requests alike.
    model_.serviceGivesBlock = givesBlock;
    model_.serviceBlockOffset = blockOffset;
    trace_ += "service " + std::string(givesBlock ? "gives block " + Hex(blockOffset) : "gives null") + "\n";
}

void Harness::SetWord(uint32_t offset, uint16_t word)
{
    host_.SetWord(offset, word);
    image_.SetWord(offset, word);
}

void Harness::Command(int32_t command, bool pointerIsTable, int32_t newMode, int32_t options)
{
    // Only a hand-over with pointerIsTable passes the host's service link; every other command
    // passes null.
    void *const given = (command == kCommandHandOver && pointerIsTable) ? host_.ServiceLink() : nullptr;
    void *pointer = given;
    // host_.Command writes the module's final record pointer back into pointer.
    const int32_t result = host_.Command(command, &pointer, newMode, options);

    bool tableWritten = false;
    // The model reports through tableWritten whether the module should have stored its table
    // address in the pointer word.
    const int32_t want = model_.Command(command, pointerIsTable, newMode, options, &tableWritten);
    const std::string what = "command " + std::to_string(command) + " (pointer " +
                             (pointerIsTable ? "table" : "null") + ", mode " + std::to_string(newMode) +
                             ", options " + Hex(static_cast<uint32_t>(options)) + ")";
    trace_ += what + "\n";
    if (result != want)
        Fail(what, "result " + std::to_string(result) + ", reference " + std::to_string(want));
    // When the table was written, the word must equal the address cached in the constructor;
    // otherwise it must still hold what was passed.
    if (pointer != (tableWritten ? table_ : given))
        Fail(what, tableWritten ? "the table address was not written" : "the pointer word changed");
    CompareAll(what);
}

void Harness::CallHandler(const Call &call)
{
    Operand operands[9];
    zekref::RefOperand refOperands[9];
    const int tableCount = zekref::kOperandCounts[call.which];
    // All nine slots are filled; those past the row's operand count carry value and isFloat but no
    // address and offset 0.
    for (int i = 0; i < 9; ++i) {
        uint32_t offset = 0;
        bool addressed = false;
        if (i < tableCount) {
            switch (zekref::kRoles[call.which][i]) {
            case zekref::kNumberOut:
            case zekref::kWordOut:
                offset = kDestSlot;
                addressed = true;
                break;
            case zekref::kWordFile:
                offset = i == 0 ? kFileA : kFileB;
                addressed = true;
                break;
            case zekref::kControl:
                // misalign, 0 to 3 from the decoder, places the control element unaligned.
                offset = kControlSlot + call.misalign;
                addressed = true;
                break;
            default:
                break; // inputs carry no address: any use of one would fault
            }
        }
        operands[i].value = call.values[i];
        operands[i].isFloat = call.isFloat[i];
        operands[i].address = addressed ? host_.At(offset) : nullptr;
        // The reference gets an offset instead of a pointer and resolves it in image_.
        refOperands[i] = {call.values[i], offset, call.isFloat[i]};
    }
    // A count beyond the records that exist is the host's error, not ours.
    const int32_t result = host_.CallHandlerDirect(handlers_[call.which], call.enable, call.count, operands);
    // Execute applies the call to image_ and model_, the reference's counterparts of the host data
    // and state.
    const int32_t want = zekref::Execute(kNative, call.which, call.enable, call.count, refOperands, &image_, &model_);

    std::string what = std::string(zekref::kMnemonics[call.which]) + " enable " + std::to_string(call.enable) +
                       " count " + std::to_string(call.count);
    for (int i = 0; i < tableCount; ++i)
        what += " [" + Hex(call.values[i]) + " isFloat " + Hex(call.isFloat[i]) + "]";
    if (call.which == zekref::kSQCW || call.which == zekref::kSQCF)
        what += " control at +" + std::to_string(call.misalign);
    trace_ += what + "\n";
    if (result != want)
        Fail(what, "result " + std::to_string(result) + ", reference " + std::to_string(want));
    CompareAll(what);
}

void Harness::EnterState(unsigned state)
{
    // 0-2 Held, 3 Idle, 4 Idle with auto-acquire, 5 Idle with auto-acquire
    // and a host without a block, 6 Released, 7 Held after Deinstall.
    const int32_t init = kLinuxBinding.commandInit;
    const auto setMode = [this](int32_t mode) { Command(kCommandSetMode, false, mode, 0); };
    Command(kCommandHandOver, true, 0, 0);
    // state % 8 maps any byte to a state, e.g. 13 gives case 5; 0, 1 and 2 all take the default
    // path.
    switch (state % 8) {
    case 3:
        Command(init, false, 0, 0);
        break;
    case 4:
        Command(init, false, 0, kInitOptionAutoAcquire);
        break;
    case 5:
        Command(init, false, 0, kInitOptionAutoAcquire);
        // The service now answers with null, so a later fetch by auto-acquire fails.
        SetService(false, kBlockA);
        break;
    case 6:
        Command(init, false, 0, kInitOptionAutoAcquire);
        setMode(kModeRun);
        setMode(kModeProgram);
        break;
    case 7:
        Command(init, false, 0, 0);
        // Deinstall is issued from a remote run mode, leading to state 7 of the comment above.
        setMode(kModeRemoteRun);
        Command(kLinuxBinding.commandDeinstall, false, 0, 0);
        break;
    default:
        Command(init, false, 0, 0);
        setMode(kModeRun);
        break;
    }
}

void Harness::CompareAll(const std::string &what)
{
    // Messages are compared first, so Fail reports them before any data difference.
    if (host_.messages != model_.messages) {
        std::string detail = "messages differ\n  module:";
        for (const std::string &m : host_.messages)
            detail += " [" + m + "]";
        detail += "\n  reference:";
        for (const std::string &m : model_.messages)
            detail += " [" + m + "]";
        Fail(what, detail);
    }
    const size_t statusRequests = host_.StatusRequests();
    if (statusRequests != model_.statusRequests)
        Fail(what, "status requests " + std::to_string(statusRequests) + ", reference " +
                       std::to_string(model_.statusRequests));
    // Only the message and status-block services may be called, and status requests must carry the
    // expected arguments.
    if (host_.UnexpectedServiceCalls() != 0 || host_.MalformedStatusRequests() != 0)
        Fail(what, "a service other than the message and the status block, or a status request with "
                   "other arguments");
    if (memcmp(host_.Data(), image_.bytes.data(), kDataSize) != 0) {
        std::string detail = "controller data differs";
        // Lists every differing 16-bit word, not just the first one.
        for (uint32_t i = 0; i < kDataSize; i += 2) {
            const uint16_t got = host_.Word(i);
            const uint16_t want = image_.Word(i);
            if (got != want)
                detail += "\n  word at " + Hex(i) + ": module " + Hex(got) + ", reference " + Hex(want);
        }
        Fail(what, detail);
    }
}

void Harness::Fail(const std::string &what, const std::string &detail)
{
    // trace_ holds every step since the last Reset, so the failing input's whole sequence is
    // printed.
    fprintf(stderr, "\nMISMATCH after: %s\n%s\nsteps of this input:\n%s\n", what.c_str(), detail.c_str(),
            trace_.c_str());
    abort();
}

} // namespace zekfuzz
