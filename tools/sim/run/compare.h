// zek-sim --compare: runs the program on every target through its own
// simulator and compares what they print.
#ifndef ZEK_SIM_COMPARE_H
#define ZEK_SIM_COMPARE_H

#include <stddef.h>

#include <string>
#include <vector>

#include "tools/sim/read/program.h"
#include "tools/sim/run/launcher.h"

namespace zeksim {

struct CompareRequest {
    std::string program;     // a path, or "-" (launch.input then holds its text)
    std::string displayName; // the program as messages name it
    bool json = false;
    LaunchSettings launch;   // what every target's run is given
};

// Runs the program on every target and compares their outputs: the first
// target's output, then the notes on standard error, or with --json one
// document with the notes under "compare".  `problems` are the program's
// syntax problems, shown when no target could run it.  Returns the exit
// status: 0 all agree, 1 a difference or a failed run, 2 a bad program, 3
// not everything compared, 4 they agree and an expectation failed.
int Compare(const CompareRequest &request, const std::vector<Problem> &problems, size_t problemsNotKept);

} // namespace zeksim

#endif
