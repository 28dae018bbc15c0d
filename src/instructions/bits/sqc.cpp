// SQCW, SQCF: step a position through a word file once per false-to-true
// change of the input condition and compare the element there, under a mask,
// with one reference word (SQCW) or the same element of a reference file
// (SQCF).
//
// Stores: `status` and `position` of the control element, nothing else.
//   false call            status = 0 (needs only the control record present)
//   length or position
//   outside 0..255        status = 0x0800, position unchanged
//   holding call          nothing
//   stepping call         enable, found and done OR-ed into status; position
//                         advanced, wrapping to 1 after `length`
// Flags: none; the math status block is never touched.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"

namespace {

// The status word's bits (host_interface.h).
enum : uint16_t {
    kStatusEnable = 1u << kControlEnableBit,
    kStatusDone = 1u << kControlDoneBit,
    kStatusError = 1u << kControlErrorBit,
    kStatusFound = 1u << kControlFoundBit,
};

// The control element is packed data that may start at any byte address,
// and the ARM controllers fault or rotate on an unaligned halfword access.
// These two are the only accesses to it, one byte at a time, low byte first;
// volatile keeps a compiler from merging the bytes into a word access where
// the target would allow one, and out of line the binary check can see them.
#if defined(__clang__)
#define ZEK_OUT_OF_LINE __attribute__((noinline))
#else
#define ZEK_OUT_OF_LINE __attribute__((noipa)) // also no cloning
#endif

ZEK_OUT_OF_LINE uint16_t ReadControlWord(const volatile uint8_t *control, unsigned word)
{
    const unsigned low = control[2 * word];
    const unsigned high = control[2 * word + 1];
    return static_cast<uint16_t>(low | (high << 8));
}

ZEK_OUT_OF_LINE void WriteControlWord(volatile uint8_t *control, unsigned word, uint16_t value)
{
    control[2 * word] = static_cast<uint8_t>(value & 0xFFu);
    control[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

void OrIntoStatus(volatile uint8_t *control, uint16_t bits)
{
    WriteControlWord(control, kControlStatusWord,
                     static_cast<uint16_t>(ReadControlWord(control, kControlStatusWord) | bits));
}

bool InPositionRange(int16_t value)
{
    return value >= 0 && value <= kControlLastPosition;
}

// File elements are aligned words.
uint16_t FileElement(const Operand *file, int16_t index)
{
    return static_cast<const uint16_t *>(file->address)[index];
}

int32_t RunSequencerCompare(int32_t enable, int32_t operandCount, Operand *operands,
                            bool referenceIsFile)
{
    // A false input resets the element even when the count is off, as long
    // as the control record is there to reach it.
    if (enable == 0) {
        if (operandCount > SequencerOperands::kControl)
            WriteControlWord(static_cast<volatile uint8_t *>(operands[SequencerOperands::kControl].address),
                             kControlStatusWord, 0);
        return kHandlerDone;
    }
    if (operandCount != SequencerOperands::kCount)
        return kHandlerDone;

    volatile uint8_t *control = static_cast<volatile uint8_t *>(operands[SequencerOperands::kControl].address);

    // The enable bit is the edge memory: clear means the input was false (or
    // an error cleared it) since the last step.
    const bool stepping = (ReadControlWord(control, kControlStatusWord) & kStatusEnable) == 0;
    if (stepping)
        OrIntoStatus(control, kStatusEnable);

    const int16_t length = static_cast<int16_t>(ReadControlWord(control, kControlLengthWord));
    const int16_t position = static_cast<int16_t>(ReadControlWord(control, kControlPositionWord));
    if (!InPositionRange(length) || !InPositionRange(position)) {
        WriteControlWord(control, kControlStatusWord, kStatusError);
        return kHandlerDone;
    }
    if (!stepping)
        return kHandlerDone;

    // Element 0 is never compared: positions run 1..length, then wrap to 1.
    const int16_t next = position < length ? static_cast<int16_t>(position + 1) : int16_t{1};
    WriteControlWord(control, kControlPositionWord, static_cast<uint16_t>(next));

    const uint16_t mask = OperandBits16(&operands[SequencerOperands::kMask]);
    const uint16_t reference =
        referenceIsFile ? FileElement(&operands[SequencerOperands::kReference], next) : OperandBits16(&operands[SequencerOperands::kReference]);
    if ((FileElement(&operands[SequencerOperands::kFile], next) & mask) == (reference & mask))
        OrIntoStatus(control, kStatusFound);
    if (next == length)
        OrIntoStatus(control, kStatusDone);
    return kHandlerDone;
}

} // namespace

int32_t ZEK_HANDLER_CALL HandleSQCW(int32_t enable, int32_t operandCount, Operand *operands)
{
    return RunSequencerCompare(enable, operandCount, operands, false);
}

int32_t ZEK_HANDLER_CALL HandleSQCF(int32_t enable, int32_t operandCount, Operand *operands)
{
    return RunSequencerCompare(enable, operandCount, operands, true);
}
