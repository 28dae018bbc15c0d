// SCL and SCP as a straightforward implementation writes them: every operand
// widened to double, the double steps in their order, the result converted
// and stored, compiled -O2 with the module's flags.  The yardstick the
// module's scaling handlers are counted against (zek-scale-peer.so); never shipped.
#include "src/frame/prologue.h"
#include "src/instructions/number_forms.h"
#include "src/table/handlers.h"

namespace {

double OperandValue(const Operand *operand)
{
    if (OperandIsFloat(operand))
        return static_cast<double>(SingleFromBits(operand->value));
    return static_cast<double>(OperandWord(operand));
}

// Halves away from zero, truncation into 32 bits (NaN 0, the limits beyond
// them), the low 16 bits.
uint16_t WordOfResult(double value)
{
    const double shifted = value >= 0.0 ? value + 0.5 : value - 0.5;
    int32_t whole;
    if (shifted != shifted)
        whole = 0;
    else if (shifted >= 2147483648.0)
        whole = INT32_MAX;
    else if (shifted <= -2147483649.0)
        whole = INT32_MIN;
    else
        whole = static_cast<int32_t>(shifted);
    return static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFFu);
}

void StoreResult(const Operand *dest, double value)
{
    if (OperandIsFloat(dest)) {
        const float single = value != value ? SingleFromBits(0x7FC00000u) : static_cast<float>(value);
        *static_cast<float *>(dest->address) = single;
    } else {
        *static_cast<uint16_t *>(dest->address) = WordOfResult(value);
    }
}

} // namespace

int32_t ZEK_HANDLER_CALL HandleSCL(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, SclOperands::kCount))
        return 1;
    const double product = OperandValue(&operands[SclOperands::kSource]) * OperandValue(&operands[SclOperands::kRate]);
    const double scaled = product / 10000.0;
    StoreResult(&operands[SclOperands::kDest], scaled + OperandValue(&operands[SclOperands::kOffset]));
    return 1;
}

int32_t ZEK_HANDLER_CALL HandleSCP(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, ScpOperands::kCount))
        return 1;
    const double x = OperandValue(&operands[ScpOperands::kInput]);
    const double x0 = OperandValue(&operands[ScpOperands::kInputMin]);
    const double x1 = OperandValue(&operands[ScpOperands::kInputMax]);
    const double y0 = OperandValue(&operands[ScpOperands::kScaleMin]);
    const double y1 = OperandValue(&operands[ScpOperands::kScaleMax]);
    double result = y0;
    const double width = y1 - y0;
    if (width != 0.0) {
        const double k = (x1 - x0) / width;
        if (k != 0.0)
            result = (x - (x0 - k * y0)) / k;
    }
    StoreResult(&operands[ScpOperands::kOutput], result);
    return 1;
}
