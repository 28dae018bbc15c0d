// The byte encoding of a handler call in fuzz inputs (harness.h).
#include "harness.h"

namespace zekfuzz {

namespace {

// Maps a kind byte to an isFloat word: kinds 0 to 4 give fixed values, kind 5 reads a whole u32
// from the input, and any other kind is its own value, so kind 9 gives 9.
uint32_t IsFloatOfKind(uint8_t kind, Reader *in)
{
    switch (kind) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 0x100;
    case 3:
        return 0x80000000u;
    case 4:
        return 0xFFFFFF00u;
    case 5:
        return in->U32();
    default:
        return kind;
    }
}

} // namespace

Call DecodeCall(zekref::Instruction which, Reader *in)
{
    Call call;
    call.which = which;
    const uint8_t enableKind = in->U8();
    // Enable byte 0 means 1, byte 1 means 0, byte 2 reads a whole u32, and any other byte is the
    // value itself; EncodeCall writes the same scheme.
    call.enable = enableKind == 0 ? 1 : enableKind == 1 ? 0 : enableKind == 2 ? static_cast<int32_t>(in->U32())
                                                                              : enableKind;
    const uint8_t countKind = in->U8();
    if (countKind == 0) {
        call.count = zekref::kOperandCounts[which];
    } else {
        // A nonzero count byte is read as signed and clamped to -1..9, so 0xFE (-2) becomes -1 and
        // 12 becomes 9.
        int32_t count = static_cast<int8_t>(countKind);
        if (count < -1)
            count = -1;
        if (count > 9)
            count = 9;
        call.count = count;
    }
    for (int i = 0; i < 9; ++i) {
        call.values[i] = in->U32();
        call.isFloat[i] = IsFloatOfKind(in->U8(), in);
    }
    // Only the low two bits are kept, giving an offset of 0 to 3.
    call.misalign = in->U8() & 3u;
    return call;
}

void EncodeCall(const Call &call, Writer *out)
{
    if (call.enable == 1)
        out->U8(0);
    else if (call.enable == 0)
        out->U8(1);
    else {
        out->U8(2);
        out->U32(static_cast<uint32_t>(call.enable));
    }
    // A count equal to the table's is written as 0, which DecodeCall turns back into that count.
    out->U8(call.count == zekref::kOperandCounts[call.which] ? 0 : static_cast<uint8_t>(static_cast<int8_t>(call.count)));
    for (int i = 0; i < 9; ++i) {
        out->U32(call.values[i]);
        const uint32_t f = call.isFloat[i];
        if (f == 0)
            out->U8(0);
        else if (f == 1)
            out->U8(1);
        else {
            // Values other than 0 and 1 take kind 5 with the whole word, so decoding returns the
            // same value.
            out->U8(5);
            out->U32(f);
        }
    }
    out->U8(static_cast<uint8_t>(call.misalign));
}

} // namespace zekfuzz
