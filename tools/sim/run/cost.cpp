#include "tools/sim/run/cost.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "host/code_range.h"
#include "tools/sim/read/program.h"
#include "tools/sim/report/report.h"
#include "tools/sim/run/simulator.h"

namespace zeksim {

namespace {

using Json = nlohmann::ordered_json;

// Each mark stores its own number, so that the two stay distinct functions
// (identical code could be folded into one).
volatile int lastMark = 0;

uintptr_t EntryOf(void (*function)())
{
    return reinterpret_cast<uintptr_t>(function) & ~uintptr_t{1}; // without a Thumb bit
}

struct Where {
    unsigned long low = 0, high = 0, before = 0, after = 0;
};

bool ParseWhere(const std::string &text, Where *where)
{
    return sscanf(text.c_str(), "module %lx %lx\nmarks %lx %lx", &where->low, &where->high, &where->before,
                  &where->after) == 4 &&
           where->low < where->high;
}

// Counts the module's instructions between the marks in qemu's exec log:
// one line per instruction executed, "Trace N: HOST [CPU/PC/FLAGS/...] ...".
class LogCounter {
public:
    explicit LogCounter(const Where &where) : where_(where) {}

    void Take(const char *bytes, size_t size)
    {
        pending_.append(bytes, size);
        size_t start = 0, end;
        while ((end = pending_.find('\n', start)) != std::string::npos) {
            Line(pending_.substr(start, end - start));
            start = end + 1;
        }
        pending_.erase(0, start);
    }

    const std::vector<long> &counts() const { return counts_; }

private:
    void Line(const std::string &line)
    {
        const size_t open = line.find('[');
        const size_t slash = open == std::string::npos ? open : line.find('/', open);
        if (slash == std::string::npos)
            return;
        const unsigned long pc = strtoul(line.c_str() + slash + 1, nullptr, 16);
        if (pc == where_.before) {
            counts_.push_back(0);
            inCall_ = true;
        } else if (pc == where_.after) {
            inCall_ = false;
        } else if (inCall_ && pc >= where_.low && pc < where_.high) {
            ++counts_.back();
        }
    }

    Where where_;
    std::string pending_;
    std::vector<long> counts_;
    bool inCall_ = false;
};

struct RungCost {
    int rung, line;
    std::string text;
    long least = -1, most = -1;
};

std::string Basename(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The cost report as a table: a line per scan, a line per rung, the worst.
std::string CostText(const Json &cost)
{
    const std::string version = cost["moduleVersion"].is_string() ? cost["moduleVersion"].get<std::string>() : "";
    std::string text = VersionLine(version);
    text += "ARM instructions executed by the module, per rung and scan (" + cost["target"].get<std::string>() +
            ": " + cost["module"].get<std::string>() + " under " + cost["emulator"].get<std::string>() + ")\n";
    const Json &rungs = cost["rungs"];
    int width = 6;
    for (const Json &rung : rungs)
        width = std::max(width, static_cast<int>(std::to_string(rung["most"].get<long>()).size()));
    char cell[64];
    text += "scan";
    for (const Json &rung : rungs) {
        snprintf(cell, sizeof cell, "  %*s", width, ("rung " + std::to_string(rung["rung"].get<int>())).c_str());
        text += cell;
    }
    snprintf(cell, sizeof cell, "  %*s\n", width + 1, "total");
    text += cell;
    for (const Json &scan : cost["scans"]) {
        snprintf(cell, sizeof cell, "%4d", scan["scan"].get<int>());
        text += cell;
        for (size_t k = 0; k < rungs.size(); ++k) {
            if (k < scan["rungs"].size())
                snprintf(cell, sizeof cell, "  %*ld", width, scan["rungs"][k].get<long>());
            else
                snprintf(cell, sizeof cell, "  %*s", width, "-"); // not written yet at this scan
            text += cell;
        }
        snprintf(cell, sizeof cell, "  %*ld\n", width + 1, scan["total"].get<long>());
        text += cell;
    }
    text += "rung  line   least    most  instruction\n";
    for (const Json &rung : rungs) {
        snprintf(cell, sizeof cell, "%4d  %4d  %6ld  %6ld  ", rung["rung"].get<int>(), rung["line"].get<int>(),
                 rung["least"].get<long>(), rung["most"].get<long>());
        text += cell + rung["text"].get<std::string>() + "\n";
    }
    const Json &worst = cost["worst"];
    if (worst.is_null())
        return text + "no rung ran: the program has no scan\n";
    return text + "worst rung: rung " + std::to_string(worst["rung"].get<int>()) + " (line " +
           std::to_string(worst["line"].get<int>()) + ": " + worst["text"].get<std::string>() + "), " +
           std::to_string(worst["instructions"].get<long>()) + " instructions in scan " +
           std::to_string(worst["scan"].get<int>()) + "\n";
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

std::string CostWhere(const zekhost::ModuleHost &host)
{
    const zekhost::CodeRange range = zekhost::CodeRangeOf(host.module().entry);
    char text[160];
    snprintf(text, sizeof text, "module %lx %lx\nmarks %lx %lx\n", static_cast<unsigned long>(range.low),
             static_cast<unsigned long>(range.high), static_cast<unsigned long>(EntryOf(CostMarkBefore)),
             static_cast<unsigned long>(EntryOf(CostMarkAfter)));
    return text;
}

int RunCost(const CostRequest &request, const std::vector<Problem> &problems)
{
    std::string why;
    std::vector<std::string> runner;
    const std::string module = ModulePath(request.target, request.launch, &why);
    if (module.empty() || !TargetRunner(request.target, request.launch, &runner, &why)) {
        if (!problems.empty()) {
            for (const Problem &problem : problems)
                fprintf(stderr, "%s\n", FormatProblem(request.displayName, problem).c_str());
            return 2;
        }
        fprintf(stderr, "zek-sim: cannot count on %s: %s\n", request.target.c_str(), why.c_str());
        return 1;
    }
    if (runner.size() < 2 || runner[0] != "qemu-arm") {
        fprintf(stderr, "zek-sim: --cost runs the ARM simulator under qemu-arm; start it from the native zek-sim\n");
        return 1;
    }
    const std::vector<std::string> arguments = {"--target", request.target, "--module", module};

    // First where the module and the marks lie; the program is checked on the way.
    std::vector<std::string> command = runner;
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--cost-where", "--", request.program});
    const RunResult located = RunCommand(command, request.launch.input);
    Where where;
    if (located.status != 0 || !ParseWhere(located.out, &where)) {
        fputs(located.err.c_str(), stderr);
        if (located.status == 2)
            return 2;
        fprintf(stderr, "zek-sim: cannot find the module in the ARM simulator (exit status %d)\n", located.status);
        return 1;
    }

    // Then the run, logging every instruction inside the module and the
    // first instruction of each mark.
    char filter[160];
    snprintf(filter, sizeof filter, "%#lx..%#lx,%#lx..%#lx,%#lx..%#lx", where.low, where.high - 1, where.before,
             where.before, where.after, where.after);
    command.assign(runner.begin(), runner.end() - 1);
    command.insert(command.end(), {"-singlestep", "-d", "exec,nochain", "-dfilter", filter, "-D",
                                   "/dev/fd/" + std::to_string(kLogDescriptor), runner.back()});
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--json", "--trace", "--", request.program});
    LogCounter counter(where);
    const RunResult run = RunCommand(command, request.launch.input,
                                     [&](const char *bytes, size_t size) { counter.Take(bytes, size); });
    const Json report = Json::parse(run.out, nullptr, false);
    // A failed expectation (status 4) leaves the counts whole.
    if ((run.status != 0 && run.status != 4) || report.is_discarded()) {
        fputs(run.err.c_str(), stderr);
        fprintf(stderr, "zek-sim: the counting run failed (exit status %d)\n", run.status);
        return 1;
    }

    // One count per handler call, in the order of the scans' rungs.
    const std::vector<long> &counts = counter.counts();
    std::vector<RungCost> rungs;
    Json scans = Json::array();
    size_t call = 0;
    bool complete = true;
    Json worst = nullptr;
    for (const Json &event : report["events"]) {
        if (event["event"] != "scan")
            continue;
        for (const Json &warning : event["warnings"]) {
            Warning shown{warning["rung"], warning["line"], event["scan"], warning["kind"], warning["message"]};
            fprintf(stderr, "%s\n", FormatWarning(request.displayName, shown).c_str());
        }
        Json perRung = Json::array();
        long total = 0;
        for (const Json &rung : event["rungs"]) {
            if (call >= counts.size() || counts[call] == 0) {
                complete = false;
                break;
            }
            const long count = counts[call++];
            const size_t index = rung["rung"].get<size_t>() - 1;
            if (rungs.size() <= index)
                rungs.resize(index + 1, RungCost{static_cast<int>(index) + 1, rung["line"], rung["text"]});
            RungCost &cost = rungs[index];
            cost.least = cost.least < 0 ? count : std::min(cost.least, count);
            cost.most = std::max(cost.most, count);
            if (worst.is_null() || count > worst["instructions"].get<long>())
                worst = {{"rung", index + 1}, {"line", cost.line}, {"text", cost.text},
                         {"instructions", count}, {"scan", event["scan"]}};
            perRung.push_back(count);
            total += count;
        }
        scans.push_back({{"scan", event["scan"]}, {"rungs", perRung}, {"total", total}});
    }
    for (const Json &warning : report["warnings"]) {
        const Warning shown{warning["rung"], warning["line"], 0, warning["kind"], warning["message"]};
        fprintf(stderr, "%s\n", FormatWarning(request.displayName, shown).c_str());
    }
    if (!complete || call != counts.size()) {
        fprintf(stderr, "zek-sim: %zu handler calls counted, %zu made: the module moved between the runs\n",
                counts.size(), call);
        return 1;
    }

    Json rungList = Json::array();
    for (const RungCost &cost : rungs)
        rungList.push_back({{"rung", cost.rung}, {"line", cost.line}, {"text", cost.text},
                            {"least", cost.least}, {"most", cost.most}});
    const Json out = {{"moduleVersion", report["moduleVersion"]}, {"target", request.target},
                      {"module", Basename(module)}, {"emulator", "qemu-arm -cpu arm926"},
                      {"unit", "ARM instructions executed by the module"},
                      {"scans", scans}, {"rungs", rungList}, {"worst", worst}};
    const std::string text = request.json ? out.dump(1, ' ', false, Json::error_handler_t::replace) + "\n"
                                          : CostText(out);
    fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace zeksim
