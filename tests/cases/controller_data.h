// Whole-area checks of controller data: a case lays a known pattern over the
// area, writes into a copy every byte it expects the instruction to change,
// and compares the whole area afterwards, so that a store anywhere else (a
// neighbouring byte, a file element past the end, the math status block)
// shows as a failure.
#ifndef ZEK_TESTS_CASES_CONTROLLER_DATA_H
#define ZEK_TESTS_CASES_CONTROLLER_DATA_H

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "tables/values.h"

namespace zektest {

// The area's bytes, as they are or as a case expects them.
class DataImage {
public:
    explicit DataImage(zekhost::ModuleHost &host)
        : bytes_(host.Data(), host.Data() + zekhost::ModuleHost::kDataSize)
    {
    }

    void SetByte(uint32_t offset, uint8_t byte) { bytes_.at(offset) = byte; }
    // Little-endian, at any byte offset.
    void SetWord(uint32_t offset, uint16_t word)
    {
        SetByte(offset, static_cast<uint8_t>(word & 0xFF));
        SetByte(offset + 1, static_cast<uint8_t>(word >> 8));
    }
    void SetBits32(uint32_t offset, uint32_t bits)
    {
        SetWord(offset, static_cast<uint16_t>(bits & 0xFFFF));
        SetWord(offset + 2, static_cast<uint16_t>(bits >> 16));
    }

    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Lays a byte pattern of long period over the
// whole area, the math status block included.
inline void FillDataPattern(zekhost::ModuleHost &host)
{
    uint8_t *data = host.Data();
    for (size_t index = 0; index < zekhost::ModuleHost::kDataSize; ++index)
        data[index] = static_cast<uint8_t>(0x5A + 37 * index + (index >> 8));
}

// Passes when the area equals `expected`; else names the differing offsets.
inline ::testing::AssertionResult DataEquals(zekhost::ModuleHost &host, const DataImage &expected)
{
    const uint8_t *data = host.Data();
    std::string report;
    size_t differences = 0;
    for (size_t index = 0; index < zekhost::ModuleHost::kDataSize; ++index) {
        if (data[index] == expected.bytes()[index])
            continue;
        if (++differences <= 8) {
            char line[96];
            snprintf(line, sizeof line, "\n  offset 0x%04zx: 0x%02x, expected 0x%02x", index,
                     data[index], expected.bytes()[index]);
            report += line;
        }
    }
    if (differences == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences << " byte(s) differ" << report;
}

inline Operand ToOperand(const NumberArg &number)
{
    return zekhost::ModuleHost::RawOperand(number.value, nullptr, number.isFloat);
}

} // namespace zektest

#endif
