// The differential harness of the fuzzers: the module (its sources linked in,
// Linux binding, driven through our host) and the reference model run side by
// side over the same controller data, command by command and call by call.  Any difference in a
// result, a stored byte, a message or a status-block request is reported in
// full and aborts, so the fuzzer keeps the input.
#ifndef ZEK_FUZZ_HARNESS_H
#define ZEK_FUZZ_HARNESS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "reference.h"
#include "host/host.h"

namespace zekfuzz {

// Controller data as both sides see it.
enum : uint32_t {
    kDataSize = 0x800,
    kBlockA = 0x000,     // the status block the service hands out first
    kBlockB = 0x040,     // a second one, for replacing fetches
    kDestSlot = 0x100,   // destination words and singles
    kFileA = 0x200,      // the compared file, and SWP's file (256 words)
    kFileB = 0x400,      // SQCF's reference file
    kControlSlot = 0x600 // the SQC control element, at 0x600 + 0..3
};

// Reads an input front to back; past its end every read gives 0.
struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t U8() { return at < size ? data[at++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
};

// Writes the same encoding, for seed inputs.
struct Writer {
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { U8(static_cast<uint8_t>(v)), U8(static_cast<uint8_t>(v >> 8)); }
    void U32(uint32_t v) { U16(static_cast<uint16_t>(v)), U16(static_cast<uint16_t>(v >> 16)); }
};

// One handler call, decoded.
struct Call {
    zekref::Instruction which = zekref::kABS;
    int32_t enable = 1;
    int32_t count = 0;
    uint32_t values[9] = {};
    uint32_t isFloat[9] = {};
    uint32_t misalign = 0; // of the control element
};

// Encoding of a call (after its row, which the caller gives):
//   u8 enable kind   0: 1, 1: 0, 2: a u32 follows, else: the kind itself
//   u8 count kind    0: the table's count, else: (int8) kind, limited to -1..9
//   9 x (u32 value, u8 isFloat kind: 0: 0, 1: 1, 2: 0x100, 3: 0x80000000,
//        4: 0xFFFFFF00, 5: a u32 follows, else: the kind itself)
//   u8 control misalignment (low two bits)
Call DecodeCall(zekref::Instruction which, Reader *in);
void EncodeCall(const Call &call, Writer *out);

class Harness {
public:
    Harness();
    // Back to the module's initial state (driven through commands) and a
    // fresh model; controller data refilled from `seed`.
    void Reset(uint32_t seed);

    // The same command to both; compares results, messages, requests and
    // the table address.  `pointerIsTable` chooses what the hand-over
    // command gives: the host's service table, or null.
    void Command(int32_t command, bool pointerIsTable, int32_t newMode, int32_t options);
    // The same handler call to both; compares everything.
    void CallHandler(const Call &call);

    // The host side of the status-block service.
    void SetService(bool givesBlock, uint32_t blockOffset);
    // Changes controller data on both sides.
    void SetWord(uint32_t offset, uint16_t word);

    // Brings both into one of the gate's states (0-7, see harness.cpp).
    void EnterState(unsigned state);

private:
    void RefuseRowsNotModelled();
    void CompareAll(const std::string &what);
    [[noreturn]] void Fail(const std::string &what, const std::string &detail);
    std::string trace_;
    zekref::FrameModel model_;
    zekref::Image image_;
    zekhost::ModuleHost host_;
    void *table_ = nullptr;
    void *handlers_[zekref::kInstructionCount] = {};
};

} // namespace zekfuzz

#endif
