// One run of zek-sim as its command line asks: the record made here or in a
// target's simulator, handed to the views asked for (text or JSON, the
// counts, the page), the verdict computed once from it, and the exit status
// that verdict gives whichever views were asked for.
#ifndef ZEK_SIM_SESSION_H
#define ZEK_SIM_SESSION_H

#include <string>
#include <vector>

#include "host/host.h"
#include "tools/sim/read/program.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/run/record.h"

namespace zeksim {

struct SessionOptions {
    std::string target;
    bool json = false;
    bool trace = false;
    bool cost = false;        // show the counts (an ARM target)
    bool count = false;       // count: --cost, or `expect cost` on an ARM target
    bool coverage = false;    // show each rung's outcomes reached (--coverage)
    std::string report;       // the page's file, or ""
    std::string counterexample; // where a failed check writes its counterexample, or ""
    std::string program;      // a path, or "-"
    std::string displayName;  // as messages name it
    std::string programText;  // for the page
    LaunchSettings launch;
};

// How a run is made: here, on a loaded module (RunHere), or in the target's
// simulator (StreamRecord).  Returns kExitDone once the whole record went to
// `sink`, else the exit status with its messages printed.
using RecordSource = std::function<int(RecordSink *sink)>;

// The run through its views; returns the exit status.
int RunSession(const SessionOptions &options, const Program &program, const RecordSource &source);

// Writes the counterexample of a failed `for every`, if any, to `path`;
// false with a message printed when it cannot.
bool WriteCounterexample(const std::string &path, const std::vector<ExpectationResult> &failed);

// `zek-sim --compare`: the program on every target, their records compared.
int CompareSession(const SessionOptions &options, const Program &program, const std::vector<Problem> &problems);

} // namespace zeksim

#endif
