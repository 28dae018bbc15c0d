// A call's outcome for the coverage: the reference's own handler call
// (zekref::Execute) made again on a copy of the data as the module's call
// found it, so that the outcome is the one its steps decide, never a second
// reading of the operands here.
#include "tools/sim/run/simulator.h"

namespace zeksim {

namespace {

int ReferenceRow(const std::string &mnemonic)
{
    for (int which = 0; which < zekref::kInstructionCount; ++which) {
        if (mnemonic == zekref::kMnemonics[which])
            return which;
    }
    return -1;
}

} // namespace

// A check's lean runs keep no coverage: it is the run shown's.
std::vector<uint8_t> Simulator::CoverageData() const
{
    if (!program_.coverage || lean_)
        return {};
    const uint8_t *data = host_.Data();
    return std::vector<uint8_t>(data, data + zekhost::ModuleHost::kDataSize);
}

void Simulator::RecordOutcome(int index, bool enable, const std::vector<Operand> &operands,
                              const std::vector<uint8_t> &before)
{
    if (!program_.coverage || lean_)
        return;
    const Rung &rung = program_.rungs[static_cast<size_t>(index)];
    CallOutcome call;
    call.rung = index + 1;
    call.enable = enable;
    const int which = ReferenceRow(rung.mnemonic);
    if (which >= 0) {
        std::vector<zekref::RefOperand> refs;
        for (size_t k = 0; k < operands.size(); ++k) {
            const OperandSpec &spec = rung.operands[k];
            refs.push_back({operands[k].value, spec.isLiteral ? 0u : WordOffset(spec.ref), operands[k].isFloat});
        }
        zekref::Image image;
        image.bytes = before;
        // The gate as the module found it: open when the host lent it the
        // block (before the call, or by the call's own request).
        zekref::FrameModel frame;
        frame.linked = true;
        frame.held = host_.StatusBlockLent();
        frame.block = host_.statusBlockOffset;
        frame.statusAcquired = true;
        // Our host marks a single with isFloat 1: both tests a build makes agree.
        zekref::Execute(zekref::Build{false}, static_cast<zekref::Instruction>(which), enable ? 1 : 0,
                        static_cast<int32_t>(refs.size()), refs.data(), &image, &frame, &call.outcome);
    }
    calls_.push_back(call);
}

} // namespace zeksim
