// ENC, DCD and SWP over every word, and the sequencer compares (SQCW, SQCF)
// over a grid of control elements.
#include <string.h>

#include "engine.h"
#include "families.h"
#include "random_values.h"

using zekref::StatusWords;

// ---- ENC, DCD, SWP: every 16-bit value ----------------------------------------------

namespace {

uint16_t Swapped(uint16_t word)
{
    return static_cast<uint16_t>((word & 0xFF) << 8 | word >> 8);
}

// The words of the file SWP runs over with a length of `item`.
constexpr int kSwapFileWords = 131;
uint16_t SwapFileWord(int i)
{
    return static_cast<uint16_t>(0x0110 + 0x0101 * i);
}

} // namespace

// ENC (the flags word clear and all set) against the reference; DCD against
// the reference, touching neither the block nor the words beside Dest; SWP of
// one word holding the value; SWP with the value as the length over a file.
void CheckBits(Worker &w, const Domain &, uint64_t item)
{
    const uint32_t v = static_cast<uint32_t>(item) | 0x5A5A0000u;
    for (int preset = 0; preset < 2; ++preset) {
        Operand ops[2] = {Op(v, 0), Op(0, 0)};
        w.Arith("ENC", zekref::kENC, ops, 2, 1, PresetFor(item * 2 + static_cast<uint64_t>(preset), false),
                [&](StatusWords *s, uint32_t *d) {
                    IntoLowHalf(d, [&](uint16_t *word) { zekref::ComputeENC(v, s, word); });
                });
    }

    alignas(4) uint16_t dest[3] = {0x1111, 0x2222, 0x3333};
    const uint16_t wantDecoded = zekref::ComputeDCD(v);
    w.Check(
        [&] {
            uint16_t *block = w.Block();
            for (int i = 0; i < kStatusBlockWords; ++i)
                block[i] = static_cast<uint16_t>(0x3C00 + i);
            Operand ops[2] = {Op(v, 0), Op(0, 0)};
            ops[1].address = &dest[1];
            const int32_t result = w.Call(zekref::kDCD, 2, ops);
            bool untouched = true;
            for (int i = 0; i < kStatusBlockWords; ++i)
                untouched = untouched && block[i] == 0x3C00 + i;
            return result == kHandlerDone && untouched && dest[0] == 0x1111 && dest[2] == 0x3333 &&
                   dest[1] == wantDecoded;
        },
        [&] { return "DCD " + Hex(v) + ": got " + Hex(dest[1]) + ", want " + Hex(wantDecoded); });

    alignas(4) uint16_t word[3] = {static_cast<uint16_t>(item), 0x7777, 0x8888};
    w.Check(
        [&] {
            Operand ops[2] = {Op(0, 0), Op(1, 0)};
            ops[0].address = word;
            const int32_t result = w.Call(zekref::kSWP, 2, ops);
            return result == kHandlerDone && word[0] == Swapped(static_cast<uint16_t>(item)) && word[1] == 0x7777 &&
                   word[2] == 0x8888;
        },
        [&] { return "SWP of " + Hex(item) + ": got " + Hex(word[0]); });

    const int32_t length = static_cast<int16_t>(static_cast<uint16_t>(item));
    w.Check(
        [&] {
            alignas(4) uint16_t file[kSwapFileWords];
            for (int i = 0; i < kSwapFileWords; ++i)
                file[i] = SwapFileWord(i);
            Operand ops[2] = {Op(0, 0), Op(static_cast<uint32_t>(item) | 0x12340000u, 0)};
            ops[0].address = file;
            w.Call(zekref::kSWP, 2, ops);
            const int swapped = (length >= 1 && length <= 128) ? length : 0;
            bool right = true;
            for (int i = 0; i < kSwapFileWords; ++i)
                right = right && file[i] == (i < swapped ? Swapped(SwapFileWord(i)) : SwapFileWord(i));
            return right;
        },
        [&] { return "SWP with length " + std::to_string(length); });
}

// ---- SQCW and SQCF: a grid of control elements ---------------------------------------
//
// Lengths and positions from -3 to 260 and a few far values, every pair of
// them (values: the list; items: its square).
Domain SqcGrid(bool full)
{
    Domain domain;
    domain.full = full;
    for (int32_t v = -3; v <= 260; ++v)
        domain.values.push_back(v);
    for (int32_t v : {-32768, -32767, 32767, 512, 1000, 0x7F00, -256})
        domain.values.push_back(v);
    domain.items = domain.values.size() * domain.values.size();
    return domain;
}

// Random files, status words, masks and reference words; the control element
// at an odd address; each variant stepped by a true call and then by another
// (holding, unless an error cleared enable), the control element compared
// with the reference's after each.
void CheckSQC(Worker &w, const Domain &domain, uint64_t item)
{
    const size_t side = domain.values.size();
    const int32_t length = domain.values[item / side];
    const int32_t position = domain.values[item % side];
    Random random{item};
    alignas(4) uint16_t fileA[256], fileB[256];
    for (int i = 0; i < 256; ++i) {
        fileA[i] = static_cast<uint16_t>(random.Next());
        fileB[i] = random.Below(3) ? fileA[i] : static_cast<uint16_t>(random.Next());
    }
    for (int variant = 0; variant < 8; ++variant) {
        const bool file = (variant & 1) != 0;
        const uint16_t statusBefore =
            (variant & 2) ? static_cast<uint16_t>(random.Next()) : static_cast<uint16_t>(random.Next() & 0x7FFF);
        const uint16_t mask = (variant & 4) ? 0xFFFF : static_cast<uint16_t>(random.Next());
        const uint16_t referenceWord = random.Below(2) && position >= 0 && position < 255
                                           ? fileA[position + 1]
                                           : static_cast<uint16_t>(random.Next());
        alignas(4) uint8_t bytes[10];
        const uint32_t controlOffset = 1 + random.Below(3);
        memset(bytes, 0xEE, sizeof bytes);
        zekref::Image image;
        image.bytes.assign(bytes, bytes + sizeof bytes);
        image.SetWord(controlOffset, statusBefore);
        image.SetWord(controlOffset + 2, static_cast<uint16_t>(length));
        image.SetWord(controlOffset + 4, static_cast<uint16_t>(position));
        memcpy(bytes, image.bytes.data(), sizeof bytes);

        // The reference's image holds the files too.
        zekref::Image ref = image;
        const uint32_t fileAOffset = 16, fileBOffset = 16 + 512;
        ref.bytes.resize(16 + 1024);
        for (int i = 0; i < 256; ++i) {
            ref.SetWord(fileAOffset + 2 * static_cast<uint32_t>(i), fileA[i]);
            ref.SetWord(fileBOffset + 2 * static_cast<uint32_t>(i), fileB[i]);
        }
        const zekref::RefOperand refOps[4] = {{0, fileAOffset, 0},
                                              {mask, 0, 0},
                                              {file ? 0u : referenceWord, file ? fileBOffset : 0u, 0},
                                              {0, controlOffset, 0}};
        Operand ops[4] = {Op(0, 0), Op(mask, 0), Op(file ? 0u : referenceWord, 0), Op(0, 0)};
        ops[0].address = fileA;
        ops[2].address = file ? fileB : nullptr;
        ops[3].address = bytes + controlOffset;
        zekref::FrameModel frame;
        const int which = file ? zekref::kSQCF : zekref::kSQCW;
        for (int call = 0; call < 2; ++call) {
            w.Check(
                [&] {
                    w.Call(which, 4, ops);
                    zekref::Execute(kNative, static_cast<zekref::Instruction>(which), 1, 4, refOps, &ref, &frame);
                    return memcmp(bytes, ref.bytes.data(), sizeof bytes) == 0;
                },
                [&] {
                    return std::string(file ? "SQCF" : "SQCW") + " status " + Hex(statusBefore) + " length " +
                           std::to_string(length) + " position " + std::to_string(position) + " call " +
                           std::to_string(call);
                });
        }
    }
}
