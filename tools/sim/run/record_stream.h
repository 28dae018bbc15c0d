// A run in a target's own simulator (another processor, under its
// emulator), its record read back as it comes (record_io.h).  Counted, the
// simulator runs under qemu logging the module's blocks, and each scan's
// event gets its rungs' instruction counts before it is handed on: the
// record is the same as without counting, with the counts in it.
#ifndef ZEK_SIM_RECORD_STREAM_H
#define ZEK_SIM_RECORD_STREAM_H

#include <string>
#include <vector>

#include "tools/sim/read/program.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/run/record.h"

namespace zeksim {

struct StreamRequest {
    std::string target;
    std::string program;     // a path, or "-" (launch.input then holds its text)
    std::string displayName; // as messages name it
    bool json = false;       // a bad program's problems as JSON
    bool count = false;      // count each rung's ARM instructions
    LaunchSettings launch;   // passOn: what the target's simulator is given besides --record
};

// Runs the program and hands its record to `sink`.  Returns kExitDone when
// the whole record came; else the exit status, with what the target's
// simulator said (a bad program, a module it cannot load) passed on.
// `problems` are the program's own: shown when the target cannot start.
// With `failure`, what a failed run said goes there instead of to standard
// error (a bad program's problems are printed all the same).
int StreamRecord(const StreamRequest &request, const std::vector<Problem> &problems, RecordSink *sink,
                 std::string *failure = nullptr);

} // namespace zeksim

#endif
