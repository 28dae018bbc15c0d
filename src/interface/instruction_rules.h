// What a host can see of each instruction beyond the module's definition
// table: whether it does anything without the math status block, what it
// does with the math register, and how far it reaches into a file (the table
// gives a file's largest size, not how much of it a call touches).
//
// The simulator's rung calls, warnings and checks read these rules; nothing
// else in it names an instruction.  The module does not read them: they
// describe its behaviour as seen from outside, and its tests keep them true.
#ifndef ZEK_INTERFACE_INSTRUCTION_RULES_H
#define ZEK_INTERFACE_INSTRUCTION_RULES_H

#include <stdint.h>

// When a call that computes writes the math register (besides any change a
// host sees in the register's words).
enum class MathRegisterWrite : uint8_t {
    Never,
    Always,
    IntoWord,           // when its destination is a word
    IntoWordOnOverflow, // when its destination is a word and the result overflows it
};

// How the number of file elements a call reaches is given.
enum class ReachMeasure : uint8_t {
    None,
    Operand,       // a word operand's value
    ControlLength, // the length field (word 1) of a control element operand
};

// One file a call reaches into: elements first..(length + lastFromLength),
// for a length of lowest..highest (another length does nothing).
struct FileReach {
    ReachMeasure measure;
    int8_t file;            // the file operand's index
    int8_t lengthFrom;      // the operand that gives the length
    int16_t lowest;
    int16_t highest;
    int8_t lastFromLength;  // the last element reached, relative to the length
    const char *lengthName; // how a warning names the length
    const char *verb;       // what the call does to the elements it reaches
};

struct InstructionRules {
    const char *mnemonic;
    bool usesMathStatus;              // does nothing while the module holds no block
    const char *readsMathRegister;    // how it uses the register's value, or null
    MathRegisterWrite writesMathRegister;
    FileReach reaches[2];             // measure None: no (further) file
};

constexpr FileReach kNoFile = {ReachMeasure::None, 0, 0, 0, 0, 0, nullptr, nullptr};

constexpr InstructionRules kInstructionRules[] = {
    {"ABS", true, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}},
    {"DCD", false, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}},
    {"DDV", true, "divides", MathRegisterWrite::Always, {kNoFile, kNoFile}},
    {"DIV", true, nullptr, MathRegisterWrite::IntoWord, {kNoFile, kNoFile}},
    {"MUL", true, nullptr, MathRegisterWrite::IntoWordOnOverflow, {kNoFile, kNoFile}},
    {"ENC", true, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}},
    {"SCP", false, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}},
    {"SCL", false, nullptr, MathRegisterWrite::Never, {kNoFile, kNoFile}},
    // A sequencer compares elements 1..length of its file(s).
    {"SQCW", false, nullptr, MathRegisterWrite::Never,
     {{ReachMeasure::ControlLength, 0, 3, 0, 255, 0, "control length", "compares"}, kNoFile}},
    {"SQCF", false, nullptr, MathRegisterWrite::Never,
     {{ReachMeasure::ControlLength, 0, 3, 0, 255, 0, "control length", "compares"},
      {ReachMeasure::ControlLength, 2, 3, 0, 255, 0, "control length", "compares with"}}},
    // SWP swaps Length words from element 0.
    {"SWP", false, nullptr, MathRegisterWrite::Never,
     {{ReachMeasure::Operand, 0, 1, 1, 128, -1, "Length", "swaps"}, kNoFile}},
};

// The rules of an instruction, or null for a mnemonic without any.
inline const InstructionRules *RulesOf(const char *mnemonic)
{
    for (const InstructionRules &rules : kInstructionRules) {
        int k = 0;
        while (rules.mnemonic[k] != '\0' && rules.mnemonic[k] == mnemonic[k])
            ++k;
        if (rules.mnemonic[k] == mnemonic[k])
            return &rules;
    }
    return nullptr;
}

#endif
