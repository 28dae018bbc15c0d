// Where each target's deliverable and simulator lie, and how to start a
// simulator for a target this executable cannot load itself: the cross-built
// simulator of that target under its emulator, with the deliverable's path.
#ifndef ZEK_SIM_LAUNCHER_H
#define ZEK_SIM_LAUNCHER_H

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

#include "host/targets.h"

namespace zeksim {

struct LaunchSettings {
    std::string dist;          // --dist, or ""
    std::string module;        // --module, or ""
    std::vector<std::string> passOn; // options every run gets (--json, --trace, --list)
    int input = -1;            // the program text for a program read from "-", or -1
};

// The last part of a path: its file's name.
std::string Basename(const std::string &path);

// This executable's path (platform_*.cpp); "" when it cannot be found.
std::string SelfPath();

// The targets in the order --compare runs them.
const std::vector<std::string> &AllTargets();

// Whether a target runs on an ARM processor (--cost counts its instructions).
bool IsArmTarget(const zekhost::Target &target);

// The targets' names for the usage, separated by ", ": every one with this
// build's default marked, or the ARM ones.
enum TargetListKind { kMarkDefault, kArmOnly };
std::string TargetList(TargetListKind kind);

// Whether this executable loads the target's deliverable itself.
bool RunsInProcess(const std::string &target);

// The deliverable for a target; "" with `why` filled when none is known.
std::string ModulePath(const std::string &target, const LaunchSettings &settings, std::string *why);

// The simulator that runs a target's programs, with its emulator in front;
// false with `why` filled when it or the emulator is missing.
bool TargetRunner(const std::string &target, const LaunchSettings &settings,
                  std::vector<std::string> *command, std::string *why);

// The command that runs the program on a target in a separate process; false
// with `why` filled when the deliverable, the simulator or the emulator is
// missing.
bool TargetCommand(const std::string &target, const LaunchSettings &settings,
                   const std::string &program, std::vector<std::string> *command, std::string *why);

// Replaces this process with the command (returns only on failure); `input`,
// when not -1, becomes its standard input, from the start.
void ExecCommand(const std::vector<std::string> &command, int input = -1);

struct RunResult {
    int status = -1; // exit status, or -1 when it did not run or died
    std::string out;
    std::string err;
    bool timedOut = false; // stopped at its time limit
};

// Receives what the command writes to descriptor kLogDescriptor, as it comes.
using Sink = std::function<void(const char *bytes, size_t size)>;
constexpr int kLogDescriptor = 3;

// Runs the command to its end; `input` as for ExecCommand.  With `out`,
// its standard output goes there as it comes instead of into the result.
// With `seconds` > 0, the command and whatever it started are stopped when
// it runs longer.
RunResult RunCommand(const std::vector<std::string> &command, int input = -1, const Sink &log = {},
                     const Sink &out = {}, double seconds = 0);

} // namespace zeksim

#endif
