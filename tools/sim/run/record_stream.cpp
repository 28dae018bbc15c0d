/*
 * Runs a program in a target's own simulator as a child command and feeds the record it writes,
 * parsed by RecordReader, into the caller's sink. Without counting, one run is enough. With
 * counting, a first run with --record-span only reports where the module's code lies, and a second
 * run under qemu counts that span while CountAttacher sits between the reader and the sink. The
 * attacher holds each event until CallCounter has final counts for all of its handler calls, so
 * both output callbacks call Release(false) after every chunk, and Release(true) at the end drains
 * the rest and forwards End. PassOn and Broken choose the exit status and send the text either to
 * standard error or into `failure`.
 */
#include "tools/sim/run/record_stream.h"

#include <stdio.h>

#include <deque>

#include "tools/sim/run/call_count.h"
#include "tools/sim/run/cost.h"
#include "tools/sim/run/exit_status.h"
#include "tools/sim/run/record_io.h"

namespace zeksim {

namespace {

// Holds the events back until the counts of their calls are in: the log
// and the record come through two pipes, each in order but not in step.
class CountAttacher : public RecordSink {
public:
    CountAttacher(const CallCounter &counter, RecordSink *next, const std::string &emulator)
        : counter_(counter), next_(next), emulator_(emulator)
    {
    }
    void Begin(const RunHeader &header) override
    {
        RunHeader counted = header;
        counted.counted = true;
        counted.emulator = emulator_;
        next_->Begin(counted);
    }
    void Take(const Event &event) override
    {
        // Every event is queued, not only scans, so events reach `next_` in the record's order
        // even while an earlier scan still waits for its counts.
        held_.push_back(event);
        Release(false);
    }
    void End(const std::vector<Warning> &warnings) override
    {
        // End is kept back: it reaches `next_` only from Release(true), once every held event has
        // gone, so the sink never sees End before the last scan.
        ended_ = true;
        warnings_ = warnings;
    }
    // Hands on what is counted; `all` at the end of the run, when the last
    // count is final too.  False when the calls and the counts disagree.
    bool Release(bool all)
    {
        const std::vector<long> &counts = counter_.counts();
        while (!held_.empty()) {
            Event &event = held_.front();
            if (event.kind == EventKind::Scan) {
                // A scan's calls are the next rungsRun counts after the `used_` already taken.
                // With used_ = 3 and rungsRun = 4, `through` is 7 and the scan takes counts[3..7),
                // but before the end it waits until an eighth count exists. A scan with rungsRun 0
                // likewise waits for one more count, or for the end.
                const size_t through = used_ + static_cast<size_t>(event.rungsRun);
                // A call's count is final once the next call began.
                if (counts.size() < through || (!all && counts.size() == through))
                    break;
                event.counted = true;
                event.costs.assign(counts.begin() + static_cast<long>(used_), counts.begin() + static_cast<long>(through));
                // costTotal is recomputed from zero as the sum of this scan's costs, not added to
                // whatever the event carried.
                event.costTotal = 0;
                for (const long count : event.costs)
                    event.costTotal += count;
                used_ = through;
            }
            // Events other than scans need no counts and pass as soon as every event before them
            // has passed.
            next_->Take(event);
            held_.pop_front();
        }
        // If counts fell short and events remain held, End is never forwarded.
        if (all && held_.empty() && ended_)
            next_->End(warnings_);
        // At the end, every count must also have been used: counts beyond the scans' calls mean
        // the two streams disagree.
        return held_.empty() && (!all || used_ == counts.size());
    }
    size_t calls() const { return used_; }

private:
    const CallCounter &counter_;
    RecordSink *next_;
    std::string emulator_;
    std::deque<Event> held_;
    size_t used_ = 0;
    bool ended_ = false;
    std::vector<Warning> warnings_;
};

// The target's simulator failed or said the program is bad: what it said
// goes on as it is.
int PassOn(const RunResult &run, const std::string &target, std::string *failure)
{
    fputs(run.out.c_str(), stdout);
    fflush(stdout);
    std::string said = run.err;
    // Bad input and a failed run are statuses the simulator gives with its own message; any other
    // status gets a line naming it.
    if (run.status != kExitBadInput && run.status != kExitRunFailed)
        said += "zek-sim: the simulator of " + target + " ended with exit status " + std::to_string(run.status) +
                " before its run did\n";
    // A bad program's problems always go to standard error, even with `failure`, and every status
    // other than bad input is returned as kExitRunFailed.
    if (failure != nullptr && run.status != kExitBadInput)
        *failure = said;
    else
        fputs(said.c_str(), stderr);
    return run.status == kExitBadInput ? kExitBadInput : kExitRunFailed;
}

// A fault of the record itself.
int Broken(const std::string &message, std::string *failure)
{
    if (failure != nullptr)
        *failure = message;
    else
        fputs(message.c_str(), stderr);
    return kExitRunFailed;
}

} // namespace

int StreamRecord(const StreamRequest &request, const std::vector<Problem> &problems, RecordSink *sink,
                 std::string *failure)
{
    std::string why;
    std::vector<std::string> runner;
    const std::string module = ModulePath(request.target, request.launch, &why);
    if (module.empty() || !TargetRunner(request.target, request.launch, &runner, &why)) {
        // When the target cannot start, the program's own problems are shown instead, if there are
        // any: as JSON on standard output, otherwise as text on standard error.
        if (!problems.empty()) {
            fputs((request.json ? ProblemsJson(request.displayName, problems)
                                : ProblemsText(request.displayName, problems)).c_str(),
                  request.json ? stdout : stderr);
            return kExitBadInput;
        }
        fprintf(stderr, "zek-sim: cannot run on %s: %s\n", request.target.c_str(), why.c_str());
        return kExitRunFailed;
    }
    std::vector<std::string> arguments = {"--target", request.target, "--module", module, "--record"};
    arguments.insert(arguments.end(), request.launch.passOn.begin(), request.launch.passOn.end());
    if (request.json)
        arguments.push_back("--json"); // a bad program's problems as JSON
    // The program stays last, after "--"; the counted path depends on this when it inserts
    // --record-span two places from the end.
    arguments.insert(arguments.end(), {"--", request.program});

    if (!request.count) {
        std::vector<std::string> command = runner;
        command.insert(command.end(), arguments.begin(), arguments.end());
        RecordReader reader(sink, request.target);
        bool readable = true;
        const RunResult run = RunCommand(command, request.launch.input, {}, [&](const char *bytes, size_t size) {
            // Feed comes first in the `&&`, so every chunk is still fed after a failed one, and
            // `readable` stays false once any chunk has failed.
            readable = reader.Feed(bytes, size) && readable;
        });
        if (run.status == kExitDone && readable && reader.Complete()) {
            fputs(run.err.c_str(), stderr);
            return kExitDone;
        }
        // A done status with an incomplete record, or output that did not parse, is the record's
        // fault; a readable record cut short by a failing status is passed on as the simulator
        // gave it.
        if (!readable || run.status == kExitDone)
            return Broken(run.err + "zek-sim: the simulator of " + request.target + " gave no whole record" +
                              (reader.error().empty() ? "" : ": " + reader.error()) + "\n",
                          failure);
        return PassOn(run, request.target, failure);
    }

    // rfind("qemu-", 0) tests for a prefix: the runner needs at least two entries, and its
    // executable's name must start with qemu-.
    if (runner.size() < 2 || Basename(runner[0]).rfind("qemu-", 0) != 0) {
        fprintf(stderr, "zek-sim: instructions are counted under qemu; %s runs in this process\n",
                request.target.c_str());
        return kExitRunFailed;
    }
    // First where the module's code lies, which the count's filter names
    // before the run starts: the simulator checks the program and stops.
    std::vector<std::string> command = runner;
    command.insert(command.end(), arguments.begin(), arguments.end());
    // end() - 2 is just before "--" and the program, so [..., "--", program] becomes [...,
    // "--record-span", "--", program].
    command.insert(command.end() - 2, "--record-span");
    const RunResult first = RunCommand(command, request.launch.input);
    if (first.status != kExitDone)
        return PassOn(first, request.target, failure);
    RecordKeeper nothing;
    RecordReader spanReader(&nothing, request.target);
    // Only this run's span is wanted, so its events go into a keeper that is then dropped; a span
    // whose low is not below its high is refused.
    if (!spanReader.Feed(first.out.data(), first.out.size()) || spanReader.span().low >= spanReader.span().high) {
        fprintf(stderr, "zek-sim: the simulator of %s did not say where the module lies\n", request.target.c_str());
        return kExitRunFailed;
    }
    const CountedSpan span = spanReader.span();

    // Then run and counted.
    command = CountedCommand(runner, span);
    command.insert(command.end(), arguments.begin(), arguments.end());
    CallCounter counter(span);
    CountAttacher attacher(counter, sink, EmulatorName(runner));
    RecordReader reader(&attacher, request.target);
    bool readable = true;
    Progress progress;
    const RunResult run = RunCommand(
        command, request.launch.input,
        [&](const char *bytes, size_t size) {
            // Each log chunk may make a held scan's last count final, so the attacher tries again
            // at once.
            counter.Take(bytes, size);
            progress.Update(attacher.calls());
            attacher.Release(false);
        },
        [&](const char *bytes, size_t size) {
            // Record chunks reach the attacher through the reader; releasing here lets through
            // events whose counts already came on the other stream.
            readable = reader.Feed(bytes, size) && readable;
            attacher.Release(false);
        });
    progress.Clear();
    if (run.status != kExitDone || !readable || !reader.Complete()) {
        if (readable && run.status != kExitDone)
            return PassOn(run, request.target, failure);
        return Broken(run.err + "zek-sim: the simulator of " + request.target + " gave no whole record" +
                          (reader.error().empty() ? "" : ": " + reader.error()) + "\n",
                      failure);
    }
    fputs(run.err.c_str(), stderr);
    // Release(true) takes the last count as final, drains the held events and forwards End;
    // leftover events or counts, or a counter error, mean the calls and the counts do not match.
    if (!counter.error().empty() || !attacher.Release(true)) {
        fprintf(stderr, "zek-sim: %zu handler calls made, %zu counted%s%s\n", attacher.calls(),
                counter.counts().size(), counter.error().empty() ? "" : ": ", counter.error().c_str());
        return kExitRunFailed;
    }
    // The second run's header reports its own span, and it must equal the first run's. The sink
    // has already received the whole record by this point, so this failure comes after delivery.
    if (reader.span().low != span.low || reader.span().high != span.high || reader.span().before != span.before ||
        reader.span().after != span.after) {
        fprintf(stderr, "zek-sim: the module moved between the two runs; the counts are not its own\n");
        return kExitRunFailed;
    }
    return kExitDone;
}

} // namespace zeksim
