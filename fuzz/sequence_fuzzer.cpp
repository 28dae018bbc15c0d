// Sequences of frame commands and handler calls against the reference:
// hand-over and withdrawal of the services, Init, Deinstall, every mode
// change, the host's status-block service answering with one block, another
// or null, and the eleven handlers in between.
//
// Input: u32 data seed, then steps, each a u8 kind and its operands:
//   0 command      u8 command kind, u8 mode kind, u8 options, u8 (bit 7:
//                  options bits 8-31 set)
//   1 call         u8 row, then the call (harness.h)
//   2 service      u8: bit 0 gives a block, bit 1 block B instead of A
//   3 edit         u16 offset, u16 word of controller data
//   4 state        u8 gate state (harness.cpp)
#include "harness.h"

namespace {

int32_t CommandOfKind(uint8_t kind, zekfuzz::Reader *in, bool *pointerIsTable)
{
    // Every code and its neighbours, codes with high bits set, other
    // negative words (the hand-over comes twice: with the table and with null).
    static const int32_t kCommands[] = {kCommandHandOver, kCommandHandOver, kCommandTableQuery, -3, INT32_MIN,
                                        -65536, -65532, kLinuxBinding.commandInit,
                                        kLinuxBinding.commandDeinstall, 2, kCommandNothing, kCommandSetMode,
                                        5, 6, 0x10000 | kCommandSetMode, 0x10000, 0x10001, 0x7FFF, 0x8000,
                                        0xFFFF};
    *pointerIsTable = kind != 1;
    const unsigned count = sizeof kCommands / sizeof kCommands[0];
    if (kind % 32 < count)
        return kCommands[kind % 32];
    return static_cast<int32_t>(in->U32());
}

int32_t ModeOfKind(uint8_t kind, zekfuzz::Reader *in)
{
    if (kind < 200)
        return static_cast<int32_t>(kind % 10) - 2; // -2 to 7
    return static_cast<int32_t>(in->U32());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static zekfuzz::Harness harness;
    zekfuzz::Reader in{data, size};
    harness.Reset(in.U32());
    for (int step = 0; step < 200 && !in.empty(); ++step) {
        switch (in.U8() % 5) {
        case 0: {
            bool pointerIsTable = true;
            const int32_t command = CommandOfKind(in.U8(), &in, &pointerIsTable);
            const int32_t mode = ModeOfKind(in.U8(), &in);
            const int32_t options = static_cast<int32_t>(in.U8()) | (in.U8() & 0x80 ? static_cast<int32_t>(0xFFFFFF00u) : 0);
            harness.Command(command, pointerIsTable, mode, options);
            break;
        }
        case 1: {
            const auto which = static_cast<zekref::Instruction>(in.U8() % zekref::kInstructionCount);
            harness.CallHandler(zekfuzz::DecodeCall(which, &in));
            break;
        }
        case 2: {
            const uint8_t v = in.U8();
            harness.SetService((v & 1) != 0, (v & 2) ? zekfuzz::kBlockB : zekfuzz::kBlockA);
            break;
        }
        case 3: {
            const uint32_t offset = (in.U16() % zekfuzz::kDataSize) & ~1u;
            harness.SetWord(offset, in.U16());
            break;
        }
        default:
            harness.EnterState(in.U8());
            break;
        }
    }
    return 0;
}
