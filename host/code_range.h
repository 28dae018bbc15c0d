// Where the code of a loaded ELF object lies: the span of its executable
// segments.  Instruction counts under an emulator log only this span.
#ifndef ZEK_HOST_CODE_RANGE_H
#define ZEK_HOST_CODE_RANGE_H

#include <stdint.h>

namespace zekhost {

struct CodeRange {
    uintptr_t low = 0;  // first byte
    uintptr_t high = 0; // one past the last; 0 when no loaded object holds the probe
};

// The executable segments of the loaded object that holds `probe`.
CodeRange CodeRangeOf(const void *probe);

} // namespace zekhost

#endif
