// What a program costs on an ARM controller: the exact number of ARM
// instructions the module executes in each rung of each scan, counted under
// qemu-arm (one instruction per translation block, every block inside the
// module logged), as the benchmarks count them.
//
// The ARM simulator calls CostMarkBefore and CostMarkAfter around every
// handler call; their first instructions are logged with the module's, so
// the log splits into calls.  `--cost-where` makes a simulator print where
// the module's code and the two marks lie in its address space.
#ifndef ZEK_SIM_COST_H
#define ZEK_SIM_COST_H

#include <stdint.h>

#include <string>

#include <vector>

#include "host/host.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/read/program.h"

namespace zeksim {

extern "C" void CostMarkBefore();
extern "C" void CostMarkAfter();

// "module LOW HIGH\nmarks BEFORE AFTER\n" for the loaded module (hex).
std::string CostWhere(const zekhost::ModuleHost &host);

struct CostRequest {
    std::string target;      // arm-eabi4 or arm-eabi5
    std::string program;     // path as given ("-" for standard input)
    std::string displayName; // as messages show it
    bool json = false;
    LaunchSettings launch;
};

// Runs the program on the target's simulator under qemu-arm, counting, and
// prints the report; returns the exit status.  `problems` are the program's
// syntax problems: the target's simulator reports them with the table's.
int RunCost(const CostRequest &request, const std::vector<Problem> &problems);

} // namespace zeksim

#endif
