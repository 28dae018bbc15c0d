/*
 * Assigns controller-data offsets in two passes over one shared list of taken byte ranges. The
 * first pass enters every 'at' placement and reports overlaps among them. The second puts each
 * remaining declaration into the lowest aligned gap. Because explicit places go in first, an
 * automatically placed declaration never lands on one, whatever the declaration order. Ranges are
 * half-open, [start, end).
 */
#include "tools/sim/read/memory_layout.h"

#include <stdint.h>

#include <string>

namespace zeksim {

namespace {

// Bytes taken, and by which declaration.
struct Range {
    uint32_t start, end;
    const Declaration *owner;
};

void AddProblem(const Declaration &d, const std::string &message, std::vector<Problem> *problems)
{
    problems->push_back({d.line, d.column, message});
}

// The first offset from `first` on, aligned to `align`, where `size` bytes
// touch no range in `used`.
uint32_t FirstGap(uint32_t first, uint32_t align, uint32_t size, const std::vector<Range> &used)
{
    uint32_t offset = first;
    bool moved = true;
    // Repeats until a full pass moves nothing, because a move past one range can land on a range
    // already checked, or break alignment. Example: start at 0x10 with align 4 and size 4, where
    // [0x10,0x12) and [0x12,0x16) are taken. The offset moves from 0x10 to 0x12 and then to 0x16,
    // and the next pass aligns it to 0x18, which touches nothing. The result may lie past the
    // area; the caller checks that.
    while (moved) {
        moved = false;
        offset = (offset + align - 1) / align * align;
        for (const Range &range : used) {
            if (offset < range.end && range.start < offset + size) {
                offset = range.end;
                moved = true;
            }
        }
    }
    return offset;
}

} // namespace

void LayOutData(const DataArea &area, std::vector<Declaration> *data, std::vector<Problem> *problems)
{
    // Explicit places first, then the rest in order into the gaps.
    std::vector<Range> used;
    for (Declaration &d : *data) {
        if (!d.explicitOffset || d.rejected)
            continue;
        const uint32_t end = d.offset + 2u * static_cast<uint32_t>(d.words);
        for (const Range &range : used) {
            if (d.offset < range.end && range.start < end) {
                AddProblem(d, d.name + " overlaps " + range.owner->name + " (declared on line " +
                                  std::to_string(range.owner->line) + ")",
                           problems);
                // Each declaration is reported at most once, but it is still entered in used so
                // that later ones are checked against it.
                break;
            }
        }
        used.push_back({d.offset, end, &d});
    }
    for (Declaration &d : *data) {
        if (d.explicitOffset || d.rejected)
            continue;
        // A control element is placed on an even offset here, though 'at' lets it start at any
        // byte.
        const uint32_t align = d.kind == DataKind::Single ? 4 : 2;
        const uint32_t size = 2u * static_cast<uint32_t>(d.words);
        const uint32_t offset = FirstGap(area.first, align, size, used);
        if (offset + size > area.end) {
            AddProblem(d, "no room left in controller data for " + d.name, problems);
            continue;
        }
        d.offset = offset;
        used.push_back({offset, offset + size, &d});
    }
}

} // namespace zeksim
