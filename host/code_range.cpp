/*
 * Finds the executable span of the loaded ELF object holding an address: CodeRangeOf walks loaded
 * objects with dl_iterate_phdr, and FindCode spans each object's executable PT_LOAD segments,
 * stopping at the first span holding the probe.
 */
#include "code_range.h"

#include <link.h>

#include <algorithm>

namespace zekhost {

namespace {

struct Search {
    uintptr_t probe;
    CodeRange found;
};

int FindCode(struct dl_phdr_info *info, size_t, void *data)
{
    Search *search = static_cast<Search *>(data);
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
            continue;
        low = std::min<uintptr_t>(low, info->dlpi_addr + header.p_vaddr);
        high = std::max<uintptr_t>(high, info->dlpi_addr + header.p_vaddr + header.p_memsz);
    }
    // An object without executable segments keeps low above high, so no probe matches it.
    if (search->probe < low || search->probe >= high)
        return 0;
    search->found = {low, high};
    return 1;
}

} // namespace

CodeRange CodeRangeOf(const void *probe)
{
    Search search{reinterpret_cast<uintptr_t>(probe), {}};
    dl_iterate_phdr(FindCode, &search);
    return search.found;
}

} // namespace zekhost
