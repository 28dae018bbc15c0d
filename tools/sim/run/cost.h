// What a program costs on an ARM controller: the exact number of ARM
// instructions the module executes in each rung of each scan, counted under
// qemu as the benchmarks count them (call_count.h).
//
// `zek-sim --cost` is a mode of the simulator like a run.  The simulator of
// an ARM target, where the module runs in its own process, carries the
// program out with the two marks around every handler call and prints the
// cost record: where the module's code and the marks lie, how many rungs
// each scan ran, the warnings (RunCostHere).  The native simulator starts it
// twice under the target's emulator: once as it is, to learn where the code
// lies (the filter of the count must name it before the run starts), then
// with qemu logging the blocks run there, which it counts (RunCost).
#ifndef ZEK_SIM_COST_H
#define ZEK_SIM_COST_H

#include <string>
#include <vector>

#include "host/host.h"
#include "tools/sim/read/program.h"
#include "tools/sim/run/call_count.h"
#include "tools/sim/run/cost_table.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/run/simulator.h"

namespace zeksim {

extern "C" void CostMarkBefore();
extern "C" void CostMarkAfter();

// In the target's simulator: runs the checked program and prints the cost
// record; returns the exit status.
int RunCostHere(Simulator &simulator, const zekhost::ModuleHost &host, const std::string &module,
                const std::string &moduleVersion);

struct CostRequest {
    std::string target;      // arm-eabi4 or arm-eabi5
    std::string program;     // path as given ("-" for standard input)
    std::string displayName; // as messages show it
    bool json = false;
    LaunchSettings launch;
};

// What the target's simulator says of its run.
struct CostRecord {
    std::string moduleVersion;        // "" when the file carries none
    std::string module;               // the module file's name
    CountedSpan span;                 // the module's code and the marks
    std::vector<int> rungsPerScan;    // scan s+1 ran rungs 1..rungsPerScan[s]
    std::vector<Warning> warnings;    // in the order they showed; scan 0 for never-run
};

struct CostRun {
    CostRecord record;
    CostTable table;
    std::string emulator; // as the report names it: the emulator command without -L
};

// Runs and counts the program on the target; fills `run` and returns
// kExitDone, or prints why not and returns the exit status.  `problems` are
// the program's syntax problems: the target's simulator reports them with
// the table's.
int CountCost(const CostRequest &request, const std::vector<Problem> &problems, CostRun *run);

// CountCost, then the report (text or JSON) on standard output; returns the
// exit status.
int RunCost(const CostRequest &request, const Program &program, const std::vector<Problem> &problems);

} // namespace zeksim

#endif
