// Small makers of operands and paths, for the path lists.
#ifndef ZEK_MEASURE_PATH_MAKERS_H
#define ZEK_MEASURE_PATH_MAKERS_H

#include <string.h>

#include "paths.h"

namespace zekpaths {

using zekhost::ModuleHost;


// Keeps only the low 16 bits of the value, so I(40000) reaches the handler as -25536.
inline Operand I(int32_t value)
{
    return ModuleHost::IntegerOperand(static_cast<int16_t>(value));
}

inline Operand F(float value)
{
    return ModuleHost::SingleOperand(value);
}

// Takes a single by its bit pattern, so NaN payloads, subnormals and negative zero reach the
// handler exactly as written.
inline Operand FBits(uint32_t bits)
{
    return ModuleHost::RawOperand(bits, nullptr, 1);
}

inline Operand Dest(ModuleHost &host, bool single)
{
    return single ? host.SingleDest(kDest) : host.WordDest(kDest);
}

inline Path P(std::string name, std::string mnemonic, std::vector<Operand> operands, uint16_t select = 0)
{
    Path path;
    path.name = std::move(name);
    path.mnemonic = std::move(mnemonic);
    path.operands = std::move(operands);
    path.select = select;
    return path;
}

// The dividend is no operand: setMathRegister makes BeforeCall load it into the math register
// before every call, while the divisor, through I, is cut to 16 bits.
inline Path Ddv(std::string name, int32_t dividend, int32_t divisor, ModuleHost &host)
{
    Path path = P(std::move(name), "DDV", {I(divisor), host.WordDest(kDest)});
    path.setMathRegister = true;
    path.mathRegister = dividend;
    return path;
}

inline Path Sqc(std::string name, const char *mnemonic, int32_t enable, uint16_t status, uint16_t length,
         uint16_t position, uint16_t mask, uint16_t reference, ModuleHost &host)
{
    // Only SQCF takes its reference from the reference file; any other mnemonic gets the reference
    // as an immediate word, cut to 16 bits like the mask, so a mask of 0xFFFF is passed as -1.
    const bool file = strcmp(mnemonic, "SQCF") == 0;
    Path path = P(std::move(name), mnemonic,
                  {host.AddressOperand(kFile), I(static_cast<int16_t>(mask)),
                   file ? host.AddressOperand(kReferenceFile) : I(static_cast<int16_t>(reference)),
                   host.AddressOperand(kControl)});
    path.enable = enable;
    path.setControl = true;
    path.control[0] = status;
    path.control[1] = length;
    path.control[2] = position;
    return path;
}

} // namespace zekpaths

#endif
