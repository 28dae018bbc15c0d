// Numbers as program text: integer and single literals read, singles
// written back (SingleText, in program.h).
#ifndef ZEK_SIM_NUMBER_TEXT_H
#define ZEK_SIM_NUMBER_TEXT_H

#include <stdint.h>

#include <string>

namespace zeksim {

// An integer literal: decimal with an optional sign, or 0x hex, or 0b binary
// (both unsigned, '_' may group their digits).  `unsignedForm` tells hex or
// binary.  Magnitudes beyond 2^40 read as 2^40, outside every range.
bool ParseInteger(const std::string &text, int64_t *value, bool *unsignedForm);

// A single literal: a decimal number with a point or an exponent, or inf/nan.
bool ParseSingleText(const std::string &text, double *value);

// Whether a token is meant as a number rather than a data name.
bool LooksLikeLiteral(const std::string &text);

} // namespace zeksim

#endif
