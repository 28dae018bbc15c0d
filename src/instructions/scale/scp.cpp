// SCP: Output = the line through (InputMin, ScaleMin) and (InputMax, ScaleMax)
// at Input, extrapolated outside the range; ScaleMin for a degenerate range.
//
// Stores: Output, the nearest single when Output is a single, else RoundToWord
// of the result (halves away from zero, wrapped to 16 bits).
// Flags: none; the math status block is never touched, so SCP runs without it.
#include "../../frame/prologue.h"
#include "../../table/handlers.h"
#include "../number_forms.h"
#include "round_to_word.h"

namespace {

enum : int32_t { kScpOperands = 6 };

// The line's value at `input`.  The order of the double operations is part of
// the result: with an inexact k an exact half lands on one side or the other,
// so no algebraically equal form will do.  Comparisons are IEEE: a NaN width
// or k is not zero and carries through to the result.
double MapOntoScale(double input, double inputMin, double inputMax, double scaleMin,
                    double scaleMax)
{
    const double width = scaleMax - scaleMin;
    if (width == 0.0)
        return scaleMin;
    const double span = inputMax - inputMin;
    // Input span per unit of scale; an infinite width with a finite span
    // gives 0 and falls under the same guard as equal input limits.
    const double k = span / width;
    if (k == 0.0)
        return scaleMin;
    const double product = k * scaleMin;
    const double base = inputMin - product;
    const double offset = input - base;
    return offset / k;
}

} // namespace

int32_t ZEK_HANDLER_CALL HandleSCP(int32_t enable, int32_t operandCount, Operand *operands)
{
    if (!InstructionMayRun(enable, operandCount, kScpOperands))
        return 1;

    const double result = MapOntoScale(OperandNumber(&operands[0]), OperandNumber(&operands[1]),
                                       OperandNumber(&operands[2]), OperandNumber(&operands[3]),
                                       OperandNumber(&operands[4]));
    const Operand *output = &operands[5];
    if (OperandIsFloat(output))
        StoreSingle(output, result);
    else
        StoreWord(output, RoundToWord(result));
    return 1;
}
