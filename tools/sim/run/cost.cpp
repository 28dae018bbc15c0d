#include "tools/sim/run/cost.h"

#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#include <nlohmann/json.hpp>

#include "host/code_range.h"
#include "tools/sim/run/exit_status.h"

namespace zeksim {

namespace {

using Json = nlohmann::ordered_json;

// Each mark stores its own number, so that the two stay distinct functions
// (identical code could be folded into one).
volatile int lastMark = 0;

uint64_t EntryOf(void (*function)())
{
    return reinterpret_cast<uintptr_t>(function) & ~uintptr_t{1}; // without a Thumb bit
}

// The record travels from the target's simulator to the native one as JSON.
std::string RecordJson(const CostRecord &record)
{
    Json warnings = Json::array();
    for (const Warning &warning : record.warnings)
        warnings.push_back({{"rung", warning.rung}, {"line", warning.line}, {"scan", warning.scan},
                            {"kind", warning.kind}, {"message", warning.message}});
    const CountedSpan &span = record.span;
    const Json json = {{"moduleVersion", record.moduleVersion}, {"module", record.module},
                       {"code", {span.low, span.high}}, {"marks", {span.before, span.after}},
                       {"rungsPerScan", record.rungsPerScan}, {"warnings", warnings}};
    return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool ParseRecord(const std::string &text, CostRecord *record)
{
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return false;
    try {
        record->moduleVersion = json.at("moduleVersion").get<std::string>();
        record->module = json.at("module").get<std::string>();
        record->span = {json.at("code").at(0).get<uint64_t>(), json.at("code").at(1).get<uint64_t>(),
                        json.at("marks").at(0).get<uint64_t>(), json.at("marks").at(1).get<uint64_t>()};
        record->rungsPerScan = json.at("rungsPerScan").get<std::vector<int>>();
        for (const Json &warning : json.at("warnings"))
            record->warnings.push_back({warning.at("rung").get<int>(), warning.at("line").get<int>(),
                                        warning.at("scan").get<int>(), warning.at("kind").get<std::string>(),
                                        warning.at("message").get<std::string>()});
    } catch (const Json::exception &) {
        return false;
    }
    return record->span.low < record->span.high;
}

bool SameSpan(const CountedSpan &a, const CountedSpan &b)
{
    return a.low == b.low && a.high == b.high && a.before == b.before && a.after == b.after;
}

// The emulator as the report names it: its command without the simulator and
// the library path, which does not change a count.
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

// What the count is doing, rewritten in place ("counting: scan S of T" about
// five times a second), on a terminal only; cleared at the end.
class Progress {
public:
    Progress() : shown_(isatty(2) == 1)
    {
        if (shown_)
            fputs("counting: a first run, to find the module", stderr);
    }
    ~Progress() { Clear(); }

    // Before anything else is written to standard error.
    void Clear()
    {
        if (shown_)
            fputs("\r\033[K", stderr);
        shown_ = false;
    }

    void Expect(const std::vector<int> &rungsPerScan)
    {
        size_t calls = 0;
        for (const int rungs : rungsPerScan)
            callsThrough_.push_back(calls += static_cast<size_t>(rungs));
    }

    void Update(size_t calls)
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
        const size_t scans = static_cast<size_t>(
            std::upper_bound(callsThrough_.begin(), callsThrough_.end(), calls) - callsThrough_.begin());
        fprintf(stderr, "\r\033[Kcounting: scan %zu of %zu", scans, callsThrough_.size());
        fflush(stderr);
    }

private:
    bool shown_;
    bool printed_ = false;
    double last_ = 0;
    std::vector<size_t> callsThrough_; // calls made by the end of each scan
};

// The target's simulator under qemu listing and logging the blocks that start
// inside the module or at a mark (call_count.h), to the log descriptor.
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

// The calls' counts, in order, as a table of scans and rungs.
CostTable Tabulate(const std::vector<int> &rungsPerScan, const std::vector<long> &counts)
{
    CostTable table;
    auto call = counts.begin();
    for (const int rungs : rungsPerScan) {
        table.counts.emplace_back(call, call + rungs);
        table.totals.push_back(std::accumulate(call, call + rungs, 0L));
        call += rungs;
    }
    return table;
}

// Runs the target's simulator in its cost mode; a status other than
// kExitDone comes with what to print.
int RunRecord(const std::vector<std::string> &command, const LaunchSettings &launch, const Sink &log,
              CostRecord *record, std::string *message)
{
    const RunResult run = RunCommand(command, launch.input, log);
    *message = run.err;
    if (run.status == kExitBadInput || run.status == kExitRunFailed) {
        // A bad program: with --json its errors are a JSON document on
        // standard output, passed on as they are.
        fputs(run.out.c_str(), stdout);
        return run.status;
    }
    if (run.status != kExitDone || !ParseRecord(run.out, record)) {
        *message += "zek-sim: the ARM simulator's run failed (exit status " + std::to_string(run.status) + ")\n";
        return kExitRunFailed;
    }
    return kExitDone;
}

} // namespace

extern "C" __attribute__((noinline, noipa)) void CostMarkBefore()
{
    lastMark = 1;
}

extern "C" __attribute__((noinline, noipa)) void CostMarkAfter()
{
    lastMark = 2;
}

int RunCostHere(Simulator &simulator, const zekhost::ModuleHost &host, const std::string &module,
                const std::string &moduleVersion)
{
    CostRecord record;
    record.moduleVersion = moduleVersion;
    record.module = Basename(module);
    const zekhost::CodeRange code = zekhost::CodeRangeOf(host.module().entry);
    record.span = {code.low, code.high, EntryOf(CostMarkBefore), EntryOf(CostMarkAfter)};
    for (const Event &event : simulator.Run(false)) {
        if (event.kind != EventKind::Scan)
            continue;
        record.rungsPerScan.push_back(event.rungsRun);
        record.warnings.insert(record.warnings.end(), event.warnings.begin(), event.warnings.end());
    }
    for (const Warning &warning : simulator.NeverRun())
        record.warnings.push_back(warning);
    const std::string text = RecordJson(record);
    fwrite(text.data(), 1, text.size(), stdout);
    return kExitDone;
}

int CountCost(const CostRequest &request, const std::vector<Problem> &problems, CostRun *run)
{
    std::string why;
    std::vector<std::string> runner;
    const std::string module = ModulePath(request.target, request.launch, &why);
    if (module.empty() || !TargetRunner(request.target, request.launch, &runner, &why)) {
        if (!problems.empty()) {
            if (request.json)
                fputs(ProblemsJson(request.displayName, problems).c_str(), stdout);
            else
                fputs(ProblemsText(request.displayName, problems).c_str(), stderr);
            return kExitBadInput;
        }
        fprintf(stderr, "zek-sim: cannot count on %s: %s\n", request.target.c_str(), why.c_str());
        return kExitRunFailed;
    }
    if (runner.size() < 2 || Basename(runner[0]).rfind("qemu-", 0) != 0) {
        fprintf(stderr, "zek-sim: --cost counts under qemu; %s runs in this process\n", request.target.c_str());
        return kExitRunFailed;
    }
    run->emulator = EmulatorName(runner);
    std::vector<std::string> arguments = {"--target", request.target, "--module", module, "--cost"};
    if (request.json)
        arguments.push_back("--json"); // a bad program's errors as JSON
    arguments.insert(arguments.end(), {"--", request.program});

    // First as it is: where the code lies, and the calls the run makes.
    Progress progress;
    std::vector<std::string> command = runner;
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string message;
    if (const int status = RunRecord(command, request.launch, {}, &run->record, &message); status != kExitDone) {
        progress.Clear();
        fputs(message.c_str(), stderr);
        return status;
    }
    const CostRecord &record = run->record;
    progress.Expect(record.rungsPerScan);
    size_t calls = 0;
    for (const int rungs : record.rungsPerScan)
        calls += static_cast<size_t>(rungs);

    // Then counted.
    const CountedSpan &span = record.span;
    command = CountedCommand(runner, span);
    command.insert(command.end(), arguments.begin(), arguments.end());
    CallCounter counter(span);
    CostRecord counted;
    const Sink log = [&](const char *bytes, size_t size) {
        counter.Take(bytes, size);
        progress.Update(counter.counts().size());
    };
    const int status = calls > 0 ? RunRecord(command, request.launch, log, &counted, &message) : kExitDone;
    progress.Clear();
    if (status != kExitDone) {
        fputs(message.c_str(), stderr);
        return status;
    }
    const std::vector<long> &counts = counter.counts();
    if (calls > 0 && !SameSpan(counted.span, span)) {
        fprintf(stderr, "zek-sim: the module moved between the two runs; nothing was counted\n");
        return kExitRunFailed;
    }
    if (!counter.error().empty() || counts.size() != calls ||
        std::find(counts.begin(), counts.end(), 0) != counts.end()) {
        fprintf(stderr, "zek-sim: %zu handler calls made, %zu counted%s%s\n", calls, counts.size(),
                counter.error().empty() ? "" : ": ", counter.error().c_str());
        return kExitRunFailed;
    }

    run->table = Tabulate(record.rungsPerScan, counts);
    return kExitDone;
}

} // namespace zeksim
