// What a program costs on an ARM controller: the exact number of ARM
// instructions the module executes in each rung of each scan, counted under
// qemu as the benchmarks count them (call_count.h).
//
// The simulator of an ARM target, where the module runs in its own process,
// carries the program out with the two marks around every handler call and
// writes its record (record_io.h).  zek-sim starts it twice under the
// target's emulator (record_stream.cpp): once to learn where the code lies
// (the filter of the count must name it before the run starts), then with
// qemu logging the blocks run there, which it counts into the record.  The
// counts are a view of that record (report/cost_view.h): the table of `--cost`.
#ifndef ZEK_SIM_COST_H
#define ZEK_SIM_COST_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "tools/sim/run/call_count.h"

namespace zeksim {

extern "C" void CostMarkBefore();
extern "C" void CostMarkAfter();

// Where this process's module code and marks lie, for the count's filter.
CountedSpan SpanOf(const zekhost::ModuleHost &host);

// The target's simulator under qemu listing and logging the blocks that
// start inside the module or at a mark (call_count.h), to the log descriptor.
std::vector<std::string> CountedCommand(const std::vector<std::string> &runner, const CountedSpan &span);

// The emulator as the report names it: its command without the simulator
// and the library path, which does not change a count.
std::string EmulatorName(const std::vector<std::string> &runner);

// What the count is doing, rewritten in place ("counting: N calls" about
// five times a second), on a terminal only; cleared at the end.
class Progress {
public:
    Progress();
    ~Progress() { Clear(); }
    void Clear(); // before anything else is written to standard error
    void Update(size_t calls);

private:
    bool shown_;
    bool printed_ = false;
    double last_ = 0;
};

} // namespace zeksim

#endif
