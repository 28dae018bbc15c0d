// The instructions, one row each in definition-table order: everything the
// module's table, its handler declarations and the host-side rules
// (instruction_rules.h) say of an instruction is written here and nowhere
// else.  The reference model (reference/) and the table test keep their own
// copies on purpose: they are what this list is checked against.
//
//   ZEK_INSTRUCTION(MNEMONIC, "description", OperandList, (descriptors), (rules))
//
// MNEMONIC    the mnemonic, as a bare word; the handler is HandleMNEMONIC
// OperandList the handler's operand enumeration (table/handlers.h); its kCount
//             is the row's operand count
// descriptors {label, type code, largest number of elements} per operand
// rules       the rest of an InstructionRules record (instruction_rules.h)
//
// A user of the list defines ZEK_INSTRUCTION, expands ZEK_INSTRUCTIONS and
// reads only the fields it needs; the others are never compiled there.
#ifndef ZEK_INTERFACE_INSTRUCTION_LIST_H
#define ZEK_INTERFACE_INSTRUCTION_LIST_H

#include <stdint.h>

// (The rows name type codes and control-element facts of host_interface.h,
// which includes this header for the row count; a user of the rows includes
// host_interface.h.)

// SWP swaps 1..kSwapMaxLength words of a file of that many elements.
enum : int16_t { kSwapMaxLength = 128 };

// Each handler's operands in the order of its table row; kCount is the row's
// operand count (the module's table is built from it, and checks that every
// operand below kCount has a descriptor and none above it has).
struct AbsOperands {
    enum : int32_t { kSource, kDest, kCount };
};
struct DecodeOperands { // DCD and ENC
    enum : int32_t { kSource, kDest, kCount };
};
struct DdvOperands {
    enum : int32_t { kSource, kDest, kCount };
};
struct DivOperands {
    enum : int32_t { kSourceA, kSourceB, kDest, kCount };
};
struct MulOperands {
    enum : int32_t { kSourceA, kSourceB, kDest, kCount };
};
struct ScpOperands {
    enum : int32_t { kInput, kInputMin, kInputMax, kScaleMin, kScaleMax, kOutput, kCount };
};
struct SclOperands {
    enum : int32_t { kSource, kRate, kOffset, kDest, kCount };
};
struct SequencerOperands { // SQCW and SQCF
    enum : int32_t { kFile, kMask, kReference, kControl, kCount };
};
struct SwapOperands {
    enum : int32_t { kFile, kLength, kCount };
};

// A parenthesised field without its parentheses.
#define ZEK_FIELDS(...) __VA_ARGS__

#define ZEK_INSTRUCTIONS(ZEK_INSTRUCTION)                                                        \
    ZEK_INSTRUCTION(ABS, "ZEK Absolute Value", AbsOperands,                                      \
                    ({"Source:", kTypeNumberIn, 1}, {"Dest:", kTypeNumberOut, 1}),               \
                    (true, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}))               \
    ZEK_INSTRUCTION(DCD, "ZEK Decode 4 to 1 of 16", DecodeOperands,                              \
                    ({"Source:", kTypeWordIn, 1}, {"Dest:", kTypeWordOut, 1}),                   \
                    (false, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}))              \
    ZEK_INSTRUCTION(DDV, "ZEK Double Divide", DdvOperands,                                       \
                    ({"Source:", kTypeWordIn, 1}, {"Dest:", kTypeWordOut, 1}),                   \
                    (true, "divides", MathRegisterWrite::Always, {kNoFile, kNoFile}))            \
    ZEK_INSTRUCTION(DIV, "ZEK Divide", DivOperands,                                              \
                    ({"Src A:", kTypeNumberIn, 1}, {"Src B:", kTypeNumberIn, 1},                 \
                     {"Dest:", kTypeNumberOut, 1}),                                              \
                    (true, nullptr, MathRegisterWrite::IntoWord, {kNoFile, kNoFile}))            \
    ZEK_INSTRUCTION(MUL, "ZEK Multiply", MulOperands,                                            \
                    ({"Src A:", kTypeNumberIn, 1}, {"Src B:", kTypeNumberIn, 1},                 \
                     {"Dest:", kTypeNumberOut, 1}),                                              \
                    (true, nullptr, MathRegisterWrite::IntoWordOnOverflow, {kNoFile, kNoFile}))  \
    ZEK_INSTRUCTION(ENC, "ZEK Encode 1 of 16 to 4", DecodeOperands,                              \
                    ({"Source:", kTypeWordIn, 1}, {"Dest:", kTypeWordOut, 1}),                   \
                    (true, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}))               \
    ZEK_INSTRUCTION(SCP, "ZEK Scale with Parameters", ScpOperands,                               \
                    ({"Input", kTypeNumberIn, 1}, {"InputMin", kTypeNumberIn, 1},                \
                     {"InputMax", kTypeNumberIn, 1}, {"ScaleMin", kTypeNumberIn, 1},             \
                     {"ScaleMax", kTypeNumberIn, 1}, {"Output", kTypeNumberOut, 1}),             \
                    (false, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}))              \
    ZEK_INSTRUCTION(SCL, "ZEK Scale Data", SclOperands,                                          \
                    ({"Source", kTypeNumberIn, 1}, {"Rate*10K", kTypeNumberIn, 1},               \
                     {"Offset", kTypeNumberIn, 1}, {"Dest", kTypeNumberOut, 1}),                 \
                    (false, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}))              \
    /* A sequencer compares elements 1..length of its file(s). */                                \
    ZEK_INSTRUCTION(SQCW, "ZEK Sequencer Compare Word", SequencerOperands,                       \
                    ({"File:", kTypeWordFile, kControlLastPosition + 1}, {"Mask:", kTypeWordIn, 1}, \
                     {"Source:", kTypeWordIn, 1}, {"Control:", kTypeControl, 1}),                \
                    (false, nullptr, MathRegisterWrite::Never,                                   \
                     {SequencerReach(SequencerOperands::kFile, "compares"), kNoFile}))                                 \
    ZEK_INSTRUCTION(SQCF, "ZEK Sequencer Compare File", SequencerOperands,                       \
                    ({"File:", kTypeWordFile, kControlLastPosition + 1}, {"Mask:", kTypeWordIn, 1}, \
                     {"Source:", kTypeWordFile, kControlLastPosition + 1},                      \
                     {"Control:", kTypeControl, 1}),                                             \
                    (false, nullptr, MathRegisterWrite::Never,                                   \
                     {SequencerReach(SequencerOperands::kFile, "compares"), SequencerReach(SequencerOperands::kReference, "compares with")}))     \
    /* SWP swaps Length words from element 0. */                                                 \
    ZEK_INSTRUCTION(SWP, "ZEK Swap Low/High Bytes", SwapOperands,                                \
                    ({"Source:", kTypeWordFile, kSwapMaxLength}, {"Length:", kTypeWordIn, 1}),       \
                    (false, nullptr, MathRegisterWrite::Never,                                   \
                     {{ReachMeasure::Operand, SwapOperands::kFile, SwapOperands::kLength, 1, kSwapMaxLength, -1, \
                       "Length", "swaps"}, kNoFile}))

// The number of rows: a 1 for each, summed.
#define ZEK_COUNT_ROW(...) 1,
constexpr int kRowOnes[] = {ZEK_INSTRUCTIONS(ZEK_COUNT_ROW)};
#undef ZEK_COUNT_ROW
enum { kListedInstructions = sizeof kRowOnes / sizeof kRowOnes[0] };

#endif
