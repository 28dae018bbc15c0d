// The frame (Linux binding) and the handler call over a byte image.
#include "reference.h"

#include "../src/interface/host_interface.h"

namespace zekref {

// Models a byte image with little-endian word and 32-bit access, a frame that tracks whether a
// math status block is held, and Execute, which runs one instruction against the image. Command
// changes the frame's state (link, init, deinstall, mode), and SetMathStatPtrs takes the status
// block offset only when the frame is linked and the service offers a block. Execute sends the
// sequencer, decode, scaling and swap instructions straight to the image. The status instructions
// first pass Gate, then read the status words from the block, clear the low four flag bits,
// compute, and write back only the changed words before storing the destination. Each call reports
// the case it took as an Outcome.
uint16_t Image::Word(uint32_t offset) const
{
    // The byte at offset is the low half and offset+1 the high half, so bytes 0x34, 0x12 read as
    // 0x1234.
    return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

void Image::SetWord(uint32_t offset, uint16_t word)
{
    bytes.at(offset) = static_cast<uint8_t>(word & 0xFF);
    bytes.at(offset + 1) = static_cast<uint8_t>(word >> 8);
}

uint32_t Image::Bits32(uint32_t offset) const
{
    // The low word comes first, so the four bytes from offset form one little-endian 32-bit value.
    return Word(offset) | static_cast<uint32_t>(Word(offset + 2)) << 16;
}

void Image::SetBits32(uint32_t offset, uint32_t bits)
{
    // This mirrors Bits32, so writing and then reading the same offset returns the same bits.
    SetWord(offset, static_cast<uint16_t>(bits & 0xFFFF));
    SetWord(offset + 2, static_cast<uint16_t>(bits >> 16));
}

std::string ModeText(int32_t mode)
{
    // The names are the interface's (the interface test holds them against
    // its own copy); the model decides which mode gets which.
    if (mode < kModeFault || mode > kModeRemoteRun)
        return "UNKNOWN";
    // kModeNames starts at kModeFault, so the lowest mode maps to entry 0; the range check above
    // keeps the index in bounds.
    return kModeNames[mode - kModeFault];
}

namespace {
// This prefix starts every emitted message and is joined to the text by ": ".
const std::string kName = "ZEK     ";
}

void FrameModel::Emit(const std::string &text)
{
    // Without a service table a message has nowhere to go.
    if (linked)
        messages.push_back(kName + ": " + text + "\n");
}

int32_t FrameModel::SetMathStatPtrs()
{
    // gotBlock stays false when the frame is unlinked, so an unlinked frame always fails with 1000
    // and statusRequests does not count the attempt.
    bool gotBlock = false;
    if (linked) {
        ++statusRequests;
        gotBlock = serviceGivesBlock;
    }
    // A failure drops any held block but leaves block and statusAcquired as they were.
    if (!gotBlock) {
        held = false;
        Emit("SetMathStatPtrs() ec=1000");
        return 1000;
    }
    // statusAcquired stays set until command 1 clears it, and while it is set Gate will not
    // acquire again on its own.
    held = true;
    block = serviceBlockOffset;
    statusAcquired = true;
    return 0;
}

int32_t FrameModel::Command(int32_t command, bool pointerIsTable, int32_t newMode, int32_t options,
                            bool *tableWritten)
{
    *tableWritten = false;
    // A negative command carries a side effect, and the low 16 bits still pick the case. -2 sets
    // linked, but its low word 0xFFFE reads as -2 and falls to -999. -65536 marks the table as
    // written and then runs Init, because its low word is 0.
    if (command < 0) {
        if (command == -2)
            linked = pointerIsTable;
        else
            *tableWritten = true;
    }
    // The low 16 bits are sign-extended, so 0xFFFF selects -1, never 65535.
    const int32_t low = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(command) & 0xFFFF));
    switch (low) {
    case 0:
        // Bit 0 of the options turns on automatic acquisition in Gate.
        autoAcquire = (options & 1) != 0;
        Emit("Init OK");
        return 0;
    case 1:
        // Deinstall only clears statusAcquired, so Gate may auto-acquire again; held is left as it
        // is.
        statusAcquired = false;
        Emit("Deinstalled OK.");
        return 0;
    case 3:
        return 0;
    case 4: {
        const int32_t old = mode;
        int32_t result = 0;
        // Modes 0 and 1 release the block. Modes 2..5 acquire a block only when leaving 0 or 1, so
        // going from 2 to 5 keeps the current block. Any other value changes the mode and leaves
        // the block alone.
        if (newMode == 0 || newMode == 1) {
            held = false;
        } else if (newMode >= 2 && newMode <= 5) {
            if (old == 0 || old == 1)
                result = SetMathStatPtrs();
        }
        // The new mode is stored even when acquisition failed; result then carries 1000 to the
        // caller.
        mode = newMode;
        // ModeText returns "UNKNOWN" for values outside the named range, so any value can be
        // logged.
        Emit("SetMode(old=" + ModeText(old) + ", new=" + ModeText(newMode) + ")");
        return result;
    }
    default:
        // Unknown low commands return -999 after any negative-command effect has already been
        // applied.
        return -999;
    }
}

bool FrameModel::Gate(uint32_t *blockOffset)
{
    // Without a held block, acquisition is tried only when auto-acquire is on and nothing was
    // acquired since the last deinstall. For example, after SetMode(0) releases a block, Gate
    // fails until command 1 runs.
    if (!held) {
        if (statusAcquired || !autoAcquire)
            return false;
        if (SetMathStatPtrs() != 0)
            return false;
    }
    *blockOffset = block;
    // A true return means *blockOffset now holds the status block offset; on false it is left
    // untouched.
    return true;
}

namespace {

StatusWords ReadStatus(const Image &image, uint32_t block)
{
    // Fields come from offsets +0, +4, +12, +14 and +20. WriteStatus stores back only the words at
    // +0, +12, +14 and +20.
    return {image.Word(block), image.Word(block + 4), image.Word(block + 12), image.Word(block + 14),
            image.Word(block + 20)};
}

// Writes back only the words that changed, as a handler would.
void WriteStatus(Image *image, uint32_t block, const StatusWords &before, const StatusWords &after)
{
    // Each word is compared against the state before the computation, so a word is stored only if
    // the computation changed it.
    if (after.flags != before.flags)
        image->SetWord(block, after.flags);
    if (after.mr6 != before.mr6)
        image->SetWord(block + 12, after.mr6);
    if (after.mr7 != before.mr7)
        image->SetWord(block + 14, after.mr7);
    if (after.fault != before.fault)
        image->SetWord(block + 20, after.fault);
}

Number NumberOf(const RefOperand &operand)
{
    // value holds the raw operand bits: a single's pattern, or a word in the low 16 bits, as
    // isFloat says.
    return {operand.value, operand.isFloat};
}

void StoreResult(const Build &build, Image *image, const RefOperand &dest, uint32_t bits)
{
    // A single destination takes all 32 bits. A word destination takes only the low 16, so the
    // next word in the image is untouched.
    if (build.IsFloat(dest.isFloat))
        image->SetBits32(dest.offset, bits);
    else
        image->SetWord(dest.offset, static_cast<uint16_t>(bits & 0xFFFF));
}

// ops[0] is the file, ops[1] the mask, ops[2] the reference value or file, and ops[3] the control
// block. The control block holds status at +0, length at +2 and position at +4. Status bit 0x8000
// marks that a step was already taken while enabled.
Outcome SequencerCompare(bool referenceIsFile, int32_t enable, int32_t count, const RefOperand *ops,
                         Image *image)
{
    // Disabling clears the whole status word, 0x8000 included, so the next enabled call steps
    // again.
    if (enable == 0) {
        if (count >= 4)
            image->SetWord(ops[3].offset, 0);
        return count >= 4 ? Outcome::kSqcDisabled : Outcome::kNone;
    }
    if (count != 4)
        return Outcome::kNone;
    const uint32_t control = ops[3].offset;
    uint16_t status = image->Word(control);
    // 0x8000 is stored before the range check, but an error then overwrites the whole word with
    // 0x0800.
    const bool stepping = (status & 0x8000) == 0;
    if (stepping) {
        status = static_cast<uint16_t>(status | 0x8000);
        image->SetWord(control, status);
    }
    const int32_t length = static_cast<int16_t>(image->Word(control + 2));
    const int32_t position = static_cast<int16_t>(image->Word(control + 4));
    // Length and position are read as signed words, so 0xFFFF is -1 and counts as an error.
    if (length < 0 || length > 255 || position < 0 || position > 255) {
        image->SetWord(control, 0x0800);
        return Outcome::kSqcError;
    }
    // A call made while the step is already held changes nothing beyond the checks above.
    if (!stepping)
        return Outcome::kSqcHeld;
    // The position advances through 1..length and wraps to 1. With length 3, position 3 gives 1
    // and position 0 gives 1. With length 0 the step is always 1.
    const int32_t next = position < length ? position + 1 : 1;
    image->SetWord(control + 4, static_cast<uint16_t>(next));
    const uint16_t mask = static_cast<uint16_t>(ops[1].value & 0xFFFF);
    // The step counts words from the file start, so element 0 is never compared; step 2 reads the
    // word at offset+4.
    const uint16_t element = image->Word(ops[0].offset + 2 * static_cast<uint32_t>(next));
    const uint16_t reference = referenceIsFile
                                   ? image->Word(ops[2].offset + 2 * static_cast<uint32_t>(next))
                                   : static_cast<uint16_t>(ops[2].value & 0xFFFF);
    // With mask 0x00FF, element 0x1234 matches reference 0x5634.
    const bool match = (element & mask) == (reference & mask);
    if (match)
        status = static_cast<uint16_t>(status | 0x0100);
    if (next == length)
        status = static_cast<uint16_t>(status | 0x2000);
    image->SetWord(control, status);
    // A wrap outranks a match when the position had already reached the length before this step.
    return position >= length ? Outcome::kSqcWrap : match ? Outcome::kSqcMatch : Outcome::kSqcMismatch;
}

Outcome SwapBytes(int32_t count, const RefOperand *ops, Image *image)
{
    (void)count;
    // The length is ops[1]'s low word as a signed value. Only 1..128 is accepted; anything else
    // swaps nothing.
    const int32_t length = static_cast<int16_t>(static_cast<uint16_t>(ops[1].value & 0xFFFF));
    if (length > 128 || length <= 0)
        return Outcome::kSwpRefused;
    // Each word from ops[0].offset has its two bytes exchanged in place.
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t at = ops[0].offset + 2 * static_cast<uint32_t>(i);
        const uint8_t low = image->bytes.at(at);
        image->bytes.at(at) = image->bytes.at(at + 1);
        image->bytes.at(at + 1) = low;
    }
    return length == 1 ? Outcome::kSwpOne : length == 128 ? Outcome::kSwpLimit : Outcome::kSwpSeveral;
}

} // namespace

// Returns 1 on every path; what happened is reported through *outcome. A null outcome is sent to a
// local, and no steps are recorded.
int32_t Execute(const Build &build, Instruction which, int32_t enable, int32_t operandCount,
                const RefOperand *ops, Image *image, FrameModel *frame, Outcome *outcome)
{
    Outcome ignored = Outcome::kNone;
    if (outcome == nullptr)
        outcome = &ignored;
    *outcome = Outcome::kNone;
    // The steps are recorded only for the outcome they name.
    StepRecord record;
    // Compute functions skip recording when steps is null, so record is filled only when the
    // caller asked for an outcome.
    StepRecord *const steps = outcome != &ignored ? &record : nullptr;
    // The sequencer is handled before the enable check because it has its own disabled behaviour.
    if (which == kSQCW || which == kSQCF) {
        *outcome = SequencerCompare(which == kSQCF, enable, operandCount, ops, image);
        return 1;
    }
    // Every other instruction does nothing when disabled, or when operandCount differs from the
    // table's count.
    if (enable == 0 || operandCount != kOperandCounts[which])
        return 1;

    if (!UsesMathStatus(which)) {
        switch (which) {
        case kDCD:
            image->SetWord(ops[1].offset, ComputeDCD(ops[0].value));
            *outcome = Outcome::kDcdDecoded;
            break;
        case kSCL: {
            // The current 32 bits go in as dest, so a word result changes only what StoreResult
            // then writes.
            uint32_t dest = image->Bits32(ops[3].offset);
            ComputeSCL(build, NumberOf(ops[0]), NumberOf(ops[1]), NumberOf(ops[2]), ops[3].isFloat, &dest, steps);
            StoreResult(build, image, ops[3], dest);
            break;
        }
        case kSCP: {
            const Number inputs[5] = {NumberOf(ops[0]), NumberOf(ops[1]), NumberOf(ops[2]),
                                      NumberOf(ops[3]), NumberOf(ops[4])};
            uint32_t dest = image->Bits32(ops[5].offset);
            ComputeSCP(build, inputs, ops[5].isFloat, &dest, steps);
            StoreResult(build, image, ops[5], dest);
            break;
        }
        case kSWP:
            *outcome = SwapBytes(operandCount, ops, image);
            break;
        default:
            break;
        }
        // record.outcome is set only through steps. Without steps the outcome lands in the ignored
        // local anyway.
        if (which == kSCL || which == kSCP)
            *outcome = record.outcome;
        return 1;
    }

    uint32_t block = 0;
    // A failed Gate leaves the image untouched, with no flag store.
    if (!frame->Gate(&block))
        return 1;
    StatusWords before = ReadStatus(*image, block);
    // Clearing the four flags is a store of its own, even when they were clear.
    before.flags = static_cast<uint16_t>(before.flags & 0xFFF0);
    image->SetWord(block, before.flags);
    StatusWords status = before;

    switch (which) {
    case kABS: {
        uint32_t dest = image->Bits32(ops[1].offset);
        ComputeABS(build, NumberOf(ops[0]), ops[1].isFloat, &status, &dest, steps);
        WriteStatus(image, block, before, status);
        StoreResult(build, image, ops[1], dest);
        break;
    }
    case kMUL:
    case kDIV: {
        uint32_t dest = image->Bits32(ops[2].offset);
        if (which == kMUL)
            ComputeMUL(build, NumberOf(ops[0]), NumberOf(ops[1]), ops[2].isFloat, &status, &dest, steps);
        else
            ComputeDIV(build, NumberOf(ops[0]), NumberOf(ops[1]), ops[2].isFloat, &status, &dest, steps);
        WriteStatus(image, block, before, status);
        StoreResult(build, image, ops[2], dest);
        break;
    }
    case kDDV: {
        // DDV and ENC always have word destinations, so only 16 bits are read and stored.
        uint16_t dest = image->Word(ops[1].offset);
        ComputeDDV(ops[0].value, &status, &dest, steps);
        WriteStatus(image, block, before, status);
        image->SetWord(ops[1].offset, dest);
        break;
    }
    case kENC: {
        uint16_t dest = image->Word(ops[1].offset);
        ComputeENC(ops[0].value, &status, &dest);
        WriteStatus(image, block, before, status);
        image->SetWord(ops[1].offset, dest);
        // ENC's outcome is worked out here from the same low word ComputeENC uses: 0 gives no bit,
        // 0x0006 several bits, 0x0008 one bit.
        const unsigned word = ops[0].value & 0xFFFFu;
        record.outcome = word == 0                        ? Outcome::kEncNoBit
                         : __builtin_popcount(word) > 1 ? Outcome::kEncSeveralBits
                                                        : Outcome::kEncOneBit;
        break;
    }
    default:
        break;
    }
    *outcome = record.outcome;
    return 1;
}

} // namespace zekref
