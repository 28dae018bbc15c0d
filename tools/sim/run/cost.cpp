/*
 * Counts what a module costs by having the target's simulator run under its emulator with logging
 * limited to the module's code and two marker functions. SpanOf reports where those lie in this
 * process, and CountedCommand turns that span into the emulator's logging options. EmulatorName
 * gives the emulator's name for the report. Progress keeps a one-line counter on a terminal while
 * the count runs.
 */
#include "tools/sim/run/cost.h"

#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include "host/code_range.h"
#include "tools/sim/run/launcher.h"

namespace zeksim {

namespace {

// Each mark stores its own number, so that the two stay distinct functions
// (identical code could be folded into one).
volatile int lastMark = 0;

// A function pointer as a plain address, so SpanOf can put it in the filter.
uint64_t EntryOf(void (*function)())
{
    return reinterpret_cast<uintptr_t>(function) & ~uintptr_t{1}; // without a Thumb bit
}

} // namespace

// The two marks are separate functions with distinct addresses, so the count can find each one in
// the block log.
extern "C" __attribute__((noinline, noipa)) void CostMarkBefore()
{
    // The store goes to a volatile, so it is kept and the body is not empty.
    lastMark = 1;
}

extern "C" __attribute__((noinline, noipa)) void CostMarkAfter()
{
    lastMark = 2;
}

CountedSpan SpanOf(const zekhost::ModuleHost &host)
{
    const zekhost::CodeRange code = zekhost::CodeRangeOf(host.module().entry);
    return {code.low, code.high, EntryOf(CostMarkBefore), EntryOf(CostMarkAfter)};
}

// Every element but the last (the simulator) is kept, except "-L" and the element after it. For
// example, {"qemu-arm", "-L", "/lib", "sim"} gives "qemu-arm".
std::string EmulatorName(const std::vector<std::string> &runner)
{
    std::string name;
    for (size_t k = 0; k + 1 < runner.size(); ++k) {
        if (runner[k] == "-L") {
            ++k;
            continue;
        }
        name += (name.empty() ? "" : " ") + runner[k];
    }
    return name;
}

// The emulator's options go before the simulator, runner.back(), which is appended last. Each
// -dfilter range is inclusive, so the high end is span.high - 1, and each mark is a range of a
// single address. Six "%#llx" values of at most 18 characters each, plus separators, fit in the
// 160-byte buffer.
std::vector<std::string> CountedCommand(const std::vector<std::string> &runner, const CountedSpan &span)
{
    char filter[160];
    snprintf(filter, sizeof filter, "%#llx..%#llx,%#llx..%#llx,%#llx..%#llx",
             static_cast<unsigned long long>(span.low), static_cast<unsigned long long>(span.high - 1),
             static_cast<unsigned long long>(span.before), static_cast<unsigned long long>(span.before),
             static_cast<unsigned long long>(span.after), static_cast<unsigned long long>(span.after));
    std::vector<std::string> command(runner.begin(), runner.end() - 1);
    command.insert(command.end(), {"-d", "in_asm,exec,nochain", "-dfilter", filter, "-D",
                                   "/dev/fd/" + std::to_string(kLogDescriptor), runner.back()});
    return command;
}

// Shown only when standard error is a terminal.
Progress::Progress() : shown_(isatty(2) == 1)
{
    if (shown_)
        fputs("counting: starting the target's simulator", stderr);
}

// Clear resets shown_, so the destructor's Clear writes nothing more and later Updates are
// ignored.
void Progress::Clear()
{
    if (shown_)
        fputs("\r\033[K", stderr);
    shown_ = false;
}

// After the first line, it redraws at most once every 0.2 s of monotonic time. The first call
// always prints, because printed_ starts false.
void Progress::Update(size_t calls)
{
    if (!shown_)
        return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    if (printed_ && seconds - last_ < 0.2)
        return;
    last_ = seconds;
    printed_ = true;
    fprintf(stderr, "\r\033[Kcounting: %zu calls", calls);
    fflush(stderr);
}

} // namespace zeksim
