// The case runner of the arithmetic instructions (MUL, DIV, DDV, ABS).
//
// The cases (tables/arith.h) give the sources, the destination's isFloat
// word, the select bit and the math register, and what the call must leave.
// The runner executes every case twice, once with the flags and
// fault words all zero and once with every bit set (fault bit 14 excepted, so
// that its setting shows), and compares the whole controller data area with
// what the case predicts: any other byte that changes is a failure.
#ifndef ZEK_TESTS_CASES_ARITH_SUPPORT_H
#define ZEK_TESTS_CASES_ARITH_SUPPORT_H

#include <string.h>

#include <string>
#include <vector>

#include "../support.h"
#include "controller_data.h"
#include "tables/arith.h"

namespace zektest {
namespace arith {

inline std::string CaseName(const ::testing::TestParamInfo<ArithCase> &info)
{
    return info.param.name;
}

inline std::ostream &operator<<(std::ostream &out, const ArithCase &c)
{
    return out << c.name;
}

// Where the runner puts the destination, inside a field of marker bytes.
constexpr uint32_t kDest = ModuleHost::kUserDataOffset + 0x40;
constexpr uint8_t kMarker = 0xA5;

// The case's instruction, run in the reference model: does it write the math
// register as the row's writesMathRegister rule says (instruction_rules.h)?
// Checked for every case of the tables (math_register_rules.cpp).
void ExpectMathRegisterRule(const std::string &mnemonic, const ArithCase &c, bool isFloatLowByteOnly);

class ArithTest : public ModuleTest {
protected:
    // Fills controller data with markers and presets the status block.
    void PrepareData(const ArithCase &c, const Preset &preset)
    {
        memset(host->Data(), kMarker, ModuleHost::kDataSize);
        host->SetStatusWord(words::kFlags, preset.flags);
        host->SetStatusWord(words::kFault, preset.fault);
        host->SetStatusWord(words::kSelect,
                            static_cast<uint16_t>(preset.selectOthers |
                                                  (c.select == kWrap ? bits::kSelectWrap : 0)));
        host->SetMathRegister(c.mathRegisterBefore.value_or(kMathRegisterMarker));
    }

    std::vector<Operand> Operands(const std::vector<Src> &sources, uint32_t destIsFloat)
    {
        std::vector<Operand> operands;
        for (const Src &src : sources)
            operands.push_back(ModuleHost::RawOperand(src.value, nullptr, src.isFloat));
        operands.push_back(ModuleHost::RawOperand(0, host->At(kDest), destIsFloat));
        return operands;
    }

    // Runs one case under both presets; the block must be held.
    void RunCase(const std::string &mnemonic, const ArithCase &c)
    {
        ExpectMathRegisterRule(mnemonic, c, host->target().isFloatLowByteOnly);
        for (const Preset &preset : kPresets) {
            SCOPED_TRACE(std::string("preset ") + preset.name);
            PrepareData(c, preset);
            DataImage want(*host);

            const uint16_t flags = static_cast<uint16_t>((preset.flags & 0xFFF0u) |
                                                         (c.outcome & (V | Z | S)));
            const uint16_t fault =
                static_cast<uint16_t>(preset.fault | ((c.outcome & FAULT) ? bits::kFaultOverflow : 0u));
            const uint32_t mathRegister = static_cast<uint32_t>(
                c.mathRegisterAfter.value_or(c.mathRegisterBefore.value_or(kMathRegisterMarker)));
            want.SetWord(2 * words::kFlags, flags);
            want.SetWord(2 * words::kFault, fault);
            want.SetWord(2 * words::kMathLow, static_cast<uint16_t>(mathRegister & 0xFFFFu));
            want.SetWord(2 * words::kMathHigh, static_cast<uint16_t>(mathRegister >> 16));
            want.SetWord(kDest, static_cast<uint16_t>(c.stored.bits & 0xFFFFu));
            if (c.stored.single)
                want.SetWord(kDest + 2, static_cast<uint16_t>(c.stored.bits >> 16));

            EXPECT_EQ(host->CallHandler(mnemonic, 1, Operands(c.sources, c.destIsFloat)), results::kHandlerDone);
            EXPECT_TRUE(DataEquals(*host, want));
        }
    }

    // Calls the instruction and expects controller data, status block
    // included, to be exactly as before.
    void ExpectNothingWritten(const std::string &mnemonic, int32_t enable,
                              std::vector<Operand> operands)
    {
        memset(host->Data(), kMarker, ModuleHost::kDataSize);
        host->SetStatusWord(words::kFlags, 0xFFFF);
        host->SetStatusWord(words::kFault, 0x0000);
        const DataImage before(*host);
        EXPECT_EQ(host->CallHandler(mnemonic, enable, std::move(operands)), results::kHandlerDone);
        EXPECT_TRUE(DataEquals(*host, before));
    }

    // The calls that must write nothing: the gate skipping (block never
    // fetched, and released again), a false input condition and operand
    // counts other than the table's.  The same call with the block held
    // writes, so that the checks are not vacuous.
    void CheckCallsThatWriteNothing(const std::string &mnemonic, const std::vector<Src> &sources)
    {
        const std::vector<Operand> call = Operands(sources, kToWord);

        host->Start(0); // Idle, no auto-acquire: the gate skips
        {
            SCOPED_TRACE("status block never fetched");
            ExpectNothingWritten(mnemonic, 1, call);
        }
        ASSERT_EQ(host->SetMode(modes::kRun), results::kOk); // Held
        {
            SCOPED_TRACE("enable 0");
            ExpectNothingWritten(mnemonic, 0, call);
        }
        for (size_t count : {size_t{0}, call.size() - 1, call.size() + 1}) {
            SCOPED_TRACE("operand count " + std::to_string(count));
            std::vector<Operand> operands = call;
            operands.resize(count, ModuleHost::RawOperand(0, host->At(kDest + 8), 0));
            ExpectNothingWritten(mnemonic, 1, operands);
        }
        {
            SCOPED_TRACE("block held");
            memset(host->Data(), kMarker, ModuleHost::kDataSize);
            host->CallHandler(mnemonic, 1, call);
            EXPECT_NE(host->Word(kDest), kMarker * 0x0101) << "the call computes when held";
            EXPECT_EQ(host->StatusWord(words::kFlags) & 0xFFF1, 0xA5A0) << "and clears the carry";
        }
        ASSERT_EQ(host->SetMode(modes::kProgram), results::kOk); // Released
        {
            SCOPED_TRACE("status block released");
            ExpectNothingWritten(mnemonic, 1, call);
        }
    }
};

} // namespace arith
} // namespace zektest

#endif
