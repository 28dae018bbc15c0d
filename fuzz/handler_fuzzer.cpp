// One handler (ZEK_FUZZ_ROW, its row in the table) over raw operand records,
// math status contents and controller data, in every state of the math
// status gate, against the reference.
//
// Input: u8 gate state, u32 data seed, 16 x u16 status block words, the call
// (harness.h), 3 x u16 control element words, u8 repeat (bit 0: the same
// call once more), then (u16 offset, u16 word) edits of controller data.
#include "harness.h"

#ifndef ZEK_FUZZ_ROW
#error "ZEK_FUZZ_ROW names the table row under test"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static zekfuzz::Harness harness;
    zekfuzz::Reader in{data, size};
    const unsigned state = in.U8();
    harness.Reset(in.U32());
    uint16_t words[16];
    for (uint16_t &word : words)
        word = in.U16();
    const zekfuzz::Call call = zekfuzz::DecodeCall(static_cast<zekref::Instruction>(ZEK_FUZZ_ROW), &in);
    uint16_t control[3];
    for (uint16_t &word : control)
        word = in.U16();
    const uint8_t repeat = in.U8();
    for (uint32_t i = 0; i < 16; ++i)
        harness.SetWord(zekfuzz::kBlockA + 2 * i, words[i]);
    for (uint32_t i = 0; i < 3; ++i)
        harness.SetWord(zekfuzz::kControlSlot + call.misalign + 2 * i, control[i]);
    while (!in.empty()) {
        const uint32_t offset = (in.U16() % zekfuzz::kDataSize) & ~1u;
        harness.SetWord(offset, in.U16());
    }
    harness.EnterState(state);
    harness.CallHandler(call);
    if (repeat & 1)
        harness.CallHandler(call);
    return 0;
}
