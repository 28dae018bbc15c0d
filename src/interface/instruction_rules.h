// What a host can see of each instruction beyond the module's definition
// table: whether it does anything without the math status block, what it
// does with the math register, and how far it reaches into a file (the table
// gives a file's largest size, not how much of it a call touches).
//
// The rules are fields of the instruction list (instruction_list.h).  The
// simulator's rung calls, warnings and checks read them; nothing else in it
// names an instruction.  The module does not read them: they describe its
// behaviour as seen from outside.  The host's tests call every row with no
// status block held and check usesMathStatus against what the call stored,
// and check writesMathRegister against the reference model over the case
// tables; the reaches are checked only through the simulator's warnings.
#ifndef ZEK_INTERFACE_INSTRUCTION_RULES_H
#define ZEK_INTERFACE_INSTRUCTION_RULES_H

#include <stdint.h>

#include "host_interface.h"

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
    ControlLength, // the length word (kControlLengthWord) of a control element operand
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

// A sequencer's reach: elements 1..length of a file, the length from the
// control element.
constexpr FileReach SequencerReach(int8_t file, const char *verb)
{
    return {ReachMeasure::ControlLength, file, SequencerOperands::kControl, 0, kControlLastPosition, 0,
            "control length", verb};
}

#define ZEK_RULES_ROW(mnemonic, description, operandList, descriptors, rules) {#mnemonic, ZEK_FIELDS rules},
constexpr InstructionRules kInstructionRules[] = {ZEK_INSTRUCTIONS(ZEK_RULES_ROW)};
#undef ZEK_RULES_ROW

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
