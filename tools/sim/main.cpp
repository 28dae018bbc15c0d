// zek-sim: runs a program of the module's instructions through our host, on
// any deliverable, and shows what each scan did.  The options are described
// in Usage() and in docs/simulator.md.
//
// Exit status: tools/sim/run/exit_status.h.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "tools/command_line.h"
#include "tools/sim/run/compare.h"
#include "tools/sim/run/cost.h"
#include "tools/sim/run/cost_expectations.h"
#include "tools/sim/run/test_runner.h"
#include "host/host.h"
#include "host/module_version.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/read/program.h"
#include "tools/sim/report/html_report.h"
#include "tools/sim/report/report.h"
#include "tools/sim/run/exit_status.h"
#include "tools/sim/run/simulator.h"

using namespace zeksim;
using Json = nlohmann::ordered_json;
using zektools::ParseCommandLine;

namespace {

std::string Usage()
{
    return "usage: zek-sim [options] PROGRAM     (PROGRAM - reads the program from standard input)\n"
           "       zek-sim [--target T] --list\n"
           "       zek-sim test [--target T]... [--junit FILE] [-j N] PATH...   (zek-sim test --help)\n"
           "  --target T     run on one deliverable: " + TargetList(kMarkDefault) + "\n"
           "  --compare      run on all of them and report any difference\n"
           "  --cost         count the ARM instructions of every rung and scan (" + TargetList(kArmOnly) + ")\n"
           "  --json         JSON instead of text\n"
           "  --trace        show every rung of every scan\n"
           "  --explain      show the steps behind each value the arithmetic rungs store\n"
           "  --list         show the module's instruction table\n"
           "  --report FILE  also write the run as a page of charts, FILE.html\n"
           "  --module PATH  the deliverable to load (default: the target's file in dist/)\n"
           "  --dist DIR     where the deliverables and simulators lie (default: found from zek-sim)\n"
           "  --version      show zek-sim's version\n"
           "Exit status: 0 done, 1 a run failed or --compare found a difference, 2 a bad program or\n"
           "command line, 3 --compare could not run every deliverable, 4 an expectation failed.\n"
           "The program syntax is described in docs/simulator.md.\n";
}

struct Options {
    std::string target;
    bool compare = false;
    bool cost = false;
    bool json = false;
    bool trace = false;
    bool explain = false;
    bool list = false;
    std::string costTable;  // internal: the counts `expect cost` checks
    std::string program;    // a path, or "-" for standard input
    std::string displayName; // the program as messages name it
    LaunchSettings launch;
};

int UsageError(const std::string &message)
{
    fprintf(stderr, "zek-sim: %s (zek-sim --help lists the options)\n", message.c_str());
    return kExitBadInput;
}

// The problems of a program: text on standard error, or with --json one
// JSON document on standard output.
void ReportProblems(const Options &options, const std::vector<Problem> &problems, size_t notKept = 0)
{
    if (options.json)
        fputs(ProblemsJson(options.displayName, problems, notKept).c_str(), stdout);
    else
        fputs(ProblemsText(options.displayName, problems, notKept).c_str(), stderr);
}

// What a program file that is not a regular file is.
const char *NotAProgramFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a directory, not a program file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a program file (give a file, or - for standard input)";
    return "is not a regular file (give a file, or - for standard input)";
}

// Reads the program text, from a regular file or standard input, at most
// kLargestProgram bytes; false with the reason when it cannot.
bool ReadProgram(const Options &options, std::string *text, std::string *why)
{
    const bool fromInput = options.program == "-";
    const std::string shown = Printable(options.displayName, false);
    // Not blocking on opening: a pipe without a writer would wait for one.
    const int fd = fromInput ? 0 : open(options.program.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        *why = "cannot read the program " + shown + ": " + strerror(errno);
        return false;
    }
    if (!fromInput && !S_ISREG(info.st_mode)) {
        *why = shown + " " + NotAProgramFile(info.st_mode);
        close(fd);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    ssize_t got = 0;
    while (ok && text->size() <= kLargestProgram && (got = read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            *why = "cannot read the program " + shown + ": " + strerror(errno);
        } else {
            text->append(buffer, static_cast<size_t>(got));
        }
    }
    if (ok && text->size() > kLargestProgram) {
        ok = false;
        *why = "the program " + shown + " is larger than " + std::to_string(kLargestProgram) +
               " bytes, the most zek-sim reads";
    }
    if (fd > 0)
        close(fd);
    return ok;
}

// A copy of a program read from standard input, for the simulators started
// for other targets: an unnamed temporary file.
int KeepInput(const std::string &text)
{
    FILE *file = tmpfile();
    if (file == nullptr || fwrite(text.data(), 1, text.size(), file) != text.size() || fflush(file) != 0)
        return -1;
    return fileno(file);
}

void ListTable(zekhost::ModuleHost &host, const std::string &version, bool json)
{
    const std::vector<zekhost::TableRow> rows = host.Rows();
    if (!json) {
        fputs(VersionLine(version).c_str(), stdout);
        for (const zekhost::TableRow &row : rows)
            printf("%s\n", zekhost::DescribeRow(row).c_str());
        return;
    }
    Json instructions = Json::array();
    for (const zekhost::TableRow &row : rows) {
        Json operands = Json::array();
        for (int k = 0; k < row.operandCount; ++k) {
            const zekhost::OperandDescriptor &operand = row.operands[static_cast<size_t>(k)];
            Json item = {{"label", operand.label}, {"type", zekhost::TypeCodeName(operand.typeCode)},
                         {"typeCode", operand.typeCode}};
            if (operand.typeCode == kTypeWordFile)
                item["maxElements"] = operand.maxElements;
            operands.push_back(item);
        }
        instructions.push_back(
            {{"mnemonic", row.mnemonic}, {"description", row.description}, {"operands", operands}});
    }
    const Json list = {{"moduleVersion", version.empty() ? Json(nullptr) : Json(version)},
                       {"instructions", instructions}};
    printf("%s\n", list.dump(1, ' ', false, Json::error_handler_t::replace).c_str());
}

// Loads the deliverable here and runs the program (or lists the table).
int RunHere(const Options &options, const Program &program, std::vector<Problem> problems)
{
    std::string why;
    const std::string module = ModulePath(options.target, options.launch, &why);
    if (module.empty()) {
        fprintf(stderr, "zek-sim: no deliverable for %s: %s\n", options.target.c_str(), why.c_str());
        return kExitRunFailed;
    }
    zekhost::Target target;
    zekhost::TargetNamed(options.target, &target);
    auto host = std::make_unique<zekhost::ModuleHost>(target);
    std::string error;
    if (!host->Load(module, &error)) {
        fprintf(stderr, "zek-sim: %s\n", error.c_str()); // the loader names the file
        return kExitRunFailed;
    }
    const std::string version = zekhost::ModuleFileVersion(module);
    // A Linux host hands its services over as soon as it has loaded the module.
    if (target.binding == zekhost::Binding::Linux)
        host->HandOver();
    if (options.list) {
        ListTable(*host, version, options.json);
        return 0;
    }
    // The table check adds its problems to those of the syntax: every rung
    // that parsed is checked, so one run shows every independent mistake.
    Simulator simulator(program, *host);
    CostTable costs;
    if (!options.costTable.empty()) {
        if (!ReadCostTable(options.costTable, &costs)) {
            fprintf(stderr, "zek-sim: cannot read the counts %s\n", options.costTable.c_str());
            return kExitRunFailed;
        }
        simulator.UseCosts(&costs);
    }
    simulator.Check(&problems);
    if (!problems.empty()) {
        ReportProblems(options, problems, program.problemsNotKept);
        return kExitBadInput;
    }
    if (options.cost)
        return RunCostHere(simulator, *host, module, version);
    const std::vector<Event> events = simulator.Run(options.trace);
    const std::vector<Warning> neverRun = simulator.NeverRun();
    std::string explainErrors;
    for (const Event &event : events)
        explainErrors += ExplanationErrors(options.displayName, event.explanations);
    const std::string report = options.json ? JsonReport(events, version, neverRun)
                                            : VersionLine(version) + TextReport(events, simulator.NameWidth());
    fwrite(report.data(), 1, report.size(), stdout);
    if (!options.json) {
        for (const Event &event : events) {
            for (const Warning &warning : event.warnings)
                fprintf(stderr, "%s\n", FormatWarning(options.displayName, warning).c_str());
        }
        for (const Warning &warning : neverRun)
            fprintf(stderr, "%s\n", FormatWarning(options.displayName, warning).c_str());
        for (const ExpectationResult &result : ExpectationResults(events)) {
            if (result.checked && !result.passed)
                fprintf(stderr, "%s\n", FormatFailure(options.displayName, result).c_str());
        }
    }
    // A model that disagrees with the module is a fault of the tool or the module.
    fputs(explainErrors.c_str(), stderr);
    if (!explainErrors.empty())
        return kExitRunFailed;
    return AnyFailed(events) ? kExitExpectationFailed : kExitDone;
}

// Another processor: hands the program to that target's simulator under its
// emulator.  A program with mistakes goes there too, when it can, since only
// the module's table shows the mistakes of its rungs.
int RunElsewhere(const Options &options, const Program &program, const std::vector<Problem> &problems)
{
    std::vector<std::string> command;
    std::string why;
    if (!TargetCommand(options.target, options.launch, options.list ? "" : options.program, &command, &why)) {
        if (!problems.empty()) {
            ReportProblems(options, problems, program.problemsNotKept);
            return kExitBadInput;
        }
        fprintf(stderr, "zek-sim: cannot run on %s: %s\n", options.target.c_str(), why.c_str());
        return kExitRunFailed;
    }
    ExecCommand(command, options.launch.input);
    fprintf(stderr, "zek-sim: cannot start %s: %s\n", command[0].c_str(), strerror(errno));
    return kExitRunFailed;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "test") == 0)
        return RunTests(argc - 1, argv + 1);
    // --report FILE.html runs the rest of the command line again for its page.
    if (const int status = HtmlReportCommand(argc, argv); status >= 0)
        return status;
    Options options;
    CLI::App app("the simulator", "zek-sim");
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--target", options.target);
    app.add_option("--module", options.launch.module);
    app.add_option("--dist", options.launch.dist);
    app.add_flag("--compare", options.compare);
    app.add_flag("--cost", options.cost);
    app.add_flag("--json", options.json);
    app.add_flag("--trace", options.trace);
    app.add_flag("--explain", options.explain);
    app.add_flag("--list", options.list);
    app.add_option("--cost-table", options.costTable)->group(""); // used by expect cost
    app.add_option("program", options.program);
    app.allow_extras();
    const std::string usage = Usage();
    if (const int status = ParseCommandLine(app, argc, argv, usage.c_str(), UsageError); status >= 0)
        return status;
    // An option with a value is given once; a flag given twice is the same as once.
    for (const char *name : {"--target", "--module", "--dist"}) {
        if (app.count(name) > 1)
            return UsageError(std::string(name) + " is given more than once");
    }
    bool optionsEnded = false;
    for (const std::string &extra : app.remaining()) {
        if (extra == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && extra.size() > 1 && extra[0] == '-')
            return UsageError("unknown option " + extra);
        return UsageError("one program at a time: " + extra + " is one too many");
    }
    if (options.json)
        options.launch.passOn.push_back("--json");
    if (options.trace)
        options.launch.passOn.push_back("--trace");
    if (options.list)
        options.launch.passOn.push_back("--list");
    if (options.explain)
        options.launch.passOn.push_back("--explain");

    if (options.list && !options.program.empty())
        return UsageError("--list shows the module's table and takes no program");
    if (options.program.empty() && !options.list)
        return UsageError("no program file (give its path, or - to read it from standard input)");
    if (options.compare && (!options.target.empty() || !options.launch.module.empty()))
        return UsageError("--compare runs every target; it takes no --target or --module");
    if (options.compare && (options.list || options.cost))
        return UsageError(std::string("--compare and ") + (options.list ? "--list" : "--cost") +
                          " do not go together");
    if (options.cost && options.list)
        return UsageError("--cost and --list do not go together");
    if (options.target.empty())
        options.target = ZEK_DEFAULT_TARGET;
    const zekhost::Target *known = zekhost::TargetOf(options.target);
    if (known == nullptr)
        return UsageError("unknown target " + options.target + " (" + zekhost::TargetNames() + ")");
    if (options.cost && !IsArmTarget(*known))
        return UsageError("--cost counts ARM instructions: counts are given for the ARM targets (--target " +
                          zekhost::TargetNames(IsArmTarget) + "), not for " + options.target);

    Program program;
    std::vector<Problem> problems;
    if (!options.list) {
        options.displayName = options.program == "-" ? "<stdin>" : options.program;
        std::string text, why;
        if (!ReadProgram(options, &text, &why)) {
            if (options.json)
                ReportProblems(options, {{0, 0, why}});
            else
                fprintf(stderr, "zek-sim: %s\n", why.c_str());
            return kExitBadInput;
        }
        if (options.program == "-" && (options.launch.input = KeepInput(text)) < 0) {
            fprintf(stderr, "zek-sim: cannot keep the program from standard input: %s\n", strerror(errno));
            return kExitRunFailed;
        }
        ParseProgram(options.displayName, text, HostDataArea(), &program, &problems);
        for (Rung &rung : program.rungs)
            rung.explain = rung.explain || options.explain;
    }
    if (options.compare) {
        const CompareRequest request{options.program, options.displayName, options.json, options.launch};
        return Compare(request, problems, program.problemsNotKept);
    }
    if (options.cost && !RunsInProcess(options.target)) {
        const CostRequest request{options.target, options.program, options.displayName, options.json,
                                  options.launch};
        return RunCost(request, program, problems);
    }
    if (RunsInProcess(options.target))
        return RunHere(options, program, problems);
    // Cost expectations on an ARM target: the program is counted first, and
    // its run then checks them against the counts.
    const zekhost::Target *target = zekhost::TargetOf(options.target);
    if (target != nullptr && IsArmTarget(*target) && HasCostExpectations(program)) {
        const CostRequest request{options.target, options.program, options.displayName, options.json,
                                  options.launch};
        return RunWithCosts(request, options.launch.passOn);
    }
    return RunElsewhere(options, program, problems);
}
