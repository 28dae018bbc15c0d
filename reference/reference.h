// An independent model of the module, for the sweeps, the fuzzers, the
// cross-build identity runner and zek-sim (which shows its steps, see
// steps.h, and warns from them).
//
// It shares no code with the module: integer paths are computed with exact
// 64-bit integer arithmetic, double paths are a plain transcription of each
// instruction's steps, and the number conversions (truncation to 32 bits,
// double to single, single to double) are done on the bit patterns rather
// than by the compiler's casts.  Controller data is a little-endian byte
// image addressed by offsets, so the model never touches a real pointer.
#ifndef ZEK_REFERENCE_REFERENCE_H
#define ZEK_REFERENCE_REFERENCE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "steps.h"

namespace zekref {

// Rows of the definition table, in table order.
enum Instruction : int {
    kABS,
    kDCD,
    kDDV,
    kDIV,
    kMUL,
    kENC,
    kSCP,
    kSCL,
    kSQCW,
    kSQCF,
    kSWP,
    kInstructionCount
};

extern const char *const kMnemonics[kInstructionCount];
extern const int kOperandCounts[kInstructionCount];
// What each operand of a row is, as far as a host must know to pass it.
enum OperandRole : uint8_t { kNumberIn, kNumberOut, kWordIn, kWordOut, kWordFile, kControl };
extern const OperandRole kRoles[kInstructionCount][6];
// Whether the row passes the math status gate.
bool UsesMathStatus(Instruction which);
// Empty when a module's table rows (mnemonic and operand count, in table
// order, up to the empty entry) are exactly the rows modelled here; else what
// differs.  The sweeps, the fuzzers and the identity runner refuse a table
// with a row this model lacks: it would get no differential testing.
std::string CoverageGap(const std::vector<std::pair<std::string, int>> &tableRows);

// --- Number forms, computed on bit patterns -----------------------------------
double DoubleOf(uint64_t bits);
uint64_t BitsOf(double value);
// An IEEE single widened to double (exactly; a NaN stays a NaN).
double WidenSingle(uint32_t bits);
// The single nearest to a double, ties to even; every NaN gives 0x7FC00000.
uint32_t NearestSingle(double value);
// Truncation toward zero into 32 bits; NaN 0, beyond the range its limit.
int32_t Truncate32(double value);
// The scaling instructions' word conversion: +-0.5 as a double operation,
// truncation, low 16 bits.
uint16_t WordOfScaled(double value);
// The single-range limit of MUL and DIV, from its decimal text.
double SingleRangeLimit();

// --- The math status words an arithmetic instruction sees ---------------------
struct StatusWords {
    uint16_t flags;  // word 0
    uint16_t select; // word 2
    uint16_t mr6;    // word 6, math register low half
    uint16_t mr7;    // word 7, math register high half
    uint16_t fault;  // word 10
};

// A number operand as a handler reads it.
struct Number {
    uint32_t value;
    uint32_t isFloat;
};

// Which test of isFloat a build makes.
struct Build {
    bool isFloatLowByteOnly;
    bool IsFloat(uint32_t word) const { return isFloatLowByteOnly ? (word & 0xFFu) != 0 : word != 0; }
};

// The computing part of each arithmetic instruction (after the prologue and
// the gate).  `dest` is the 32 bits at Dest's address; a word store changes
// only its low half.  Given a StepRecord, each also records its steps.
void ComputeMUL(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest, StepRecord *steps);
void ComputeMUL(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest);
void ComputeDIV(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest, StepRecord *steps);
void ComputeDIV(const Build &build, Number a, Number b, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest);
void ComputeDDV(uint32_t sourceValue, StatusWords *status, uint16_t *dest, StepRecord *steps);
void ComputeDDV(uint32_t sourceValue, StatusWords *status, uint16_t *dest);
void ComputeABS(const Build &build, Number source, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest, StepRecord *steps);
void ComputeABS(const Build &build, Number source, uint32_t destIsFloat, StatusWords *status,
                uint32_t *dest);
void ComputeENC(uint32_t sourceValue, StatusWords *status, uint16_t *dest);
uint16_t ComputeDCD(uint32_t sourceValue);
void ComputeSCL(const Build &build, Number source, Number rate, Number offset, uint32_t destIsFloat,
                uint32_t *dest, StepRecord *steps = nullptr);
void ComputeSCP(const Build &build, const Number inputs[5], uint32_t destIsFloat, uint32_t *dest,
                StepRecord *steps = nullptr);

// The value of a number operand as the steps read it: a single widened, an
// integer from its low 16 bits, signed.
double NumberValue(const Build &build, Number n);

// SCP's line through (x0, y0) and (x1, y1) at x, exactly, when every input is
// an integer below 2^24 in magnitude and x0 != x1: numerator and denominator
// (positive).  False otherwise.
bool ScaledExactly(const double inputs[5], int64_t *numerator, int64_t *denominator);

// Independent closed forms, used as a second opinion where the step lists
// promise one: the integer quotient rounded to nearest with an exact half
// toward +infinity (DIV) or away from zero (DDV).
int64_t NearestHalfUp(int64_t dividend, int64_t divisor);
int64_t NearestHalfAway(int64_t dividend, int64_t divisor);

// --- Controller data ------------------------------------------------------------
struct Image {
    std::vector<uint8_t> bytes;
    uint16_t Word(uint32_t offset) const;
    void SetWord(uint32_t offset, uint16_t word);
    uint32_t Bits32(uint32_t offset) const;
    void SetBits32(uint32_t offset, uint32_t bits);
};

// One operand record, with its address as an offset into the image.
struct RefOperand {
    uint32_t value;
    uint32_t offset;
    uint32_t isFloat;
};

// --- The frame: commands, modes, messages, the math status gate -------------------
// The Linux binding.  The host side (what the status-block service answers)
// is part of the model so that a sequence of commands and calls can be
// followed step by step.
struct FrameModel {
    // Host side.
    bool serviceGivesBlock = true;
    uint32_t serviceBlockOffset = 0;
    // Module side, from its initial values.
    bool linked = false; // a service table has been handed over (and not withdrawn)
    int32_t mode = 1;
    bool statusAcquired = false;
    bool autoAcquire = false;
    bool held = false;
    uint32_t block = 0;
    // What the host saw.
    std::vector<std::string> messages;
    size_t statusRequests = 0;

    // Command -2 hands over a service table (`pointerIsTable`) or withdraws it.
    // `tableWritten` says whether the command writes the table's address.
    int32_t Command(int32_t command, bool pointerIsTable, int32_t newMode, int32_t options,
                    bool *tableWritten);
    // The gate; true to proceed, with the block's offset.
    bool Gate(uint32_t *blockOffset);

private:
    int32_t SetMathStatPtrs();
    void Emit(const std::string &text);
};

// Text the module prints for a mode number.
std::string ModeText(int32_t mode);

// One handler call as the host makes it: the prologue, the gate (through the
// frame model), the computation and every store into the image.  Returns
// the handler's result (always 1); `outcome`, when given, receives what
// decided the call (kNone for a call that did nothing).
int32_t Execute(const Build &build, Instruction which, int32_t enable, int32_t operandCount,
                const RefOperand *operands, Image *image, FrameModel *frame, Outcome *outcome = nullptr);

} // namespace zekref

#endif
