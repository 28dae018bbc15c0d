// zek-sim: runs a program of the module's instructions through our host, on
// any deliverable, and shows what each scan did.
//
//   zek-sim [--target T] [--module PATH] [--dist DIR] [--json] [--trace] PROGRAM
//   zek-sim --compare [--dist DIR] [--json] [--trace] PROGRAM
//   zek-sim [--target T] --list
//
// Exit status: 0 done (and, with --compare, the same output everywhere);
// 1 a run failed or the outputs differ; 2 a bad program or command line.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "launcher.h"
#include "program.h"
#include "report.h"
#include "simulator.h"

using namespace zeksim;

namespace {

const char kUsage[] =
    "usage: zek-sim [options] PROGRAM\n"
    "  --target T     run on one deliverable: native (default), arm-eabi4, arm-eabi5, windows\n"
    "  --compare      run on all four and report any difference\n"
    "  --json         JSON instead of text\n"
    "  --trace        show every rung of every scan\n"
    "  --list         show the module's instruction table\n"
    "  --module PATH  the deliverable to load (default: the target's file in dist/)\n"
    "  --dist DIR     where the deliverables and simulators lie (default: found from zek-sim)\n"
    "The program syntax is described in docs/simulator.md.\n";

struct Options {
    std::string target;
    bool compare = false;
    bool json = false;
    bool trace = false;
    bool list = false;
    std::string program;
    LaunchSettings launch;
};

int UsageError(const std::string &message)
{
    fprintf(stderr, "zek-sim: %s\n%s", message.c_str(), kUsage);
    return 2;
}

bool ReadFile(const std::string &path, std::string *text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream contents;
    contents << in.rdbuf();
    *text = contents.str();
    return true;
}

// Parses the program; prints its problems and returns false when it is bad.
bool LoadProgram(const std::string &path, Program *program)
{
    std::string text;
    if (!ReadFile(path, &text)) {
        fprintf(stderr, "zek-sim: cannot read the program file %s\n", path.c_str());
        return false;
    }
    std::vector<Problem> problems;
    if (ParseProgram(path, text, HostDataArea(), program, &problems))
        return true;
    for (const Problem &problem : problems)
        fprintf(stderr, "%s\n", FormatProblem(path, problem).c_str());
    return false;
}

void ListTable(zekhost::ModuleHost &host)
{
    for (int index = 0; index < kTableEntries; ++index) {
        const zekhost::TableRow row = host.Row(index);
        if (row.mnemonic.empty())
            break;
        printf("%s\n", zekhost::DescribeRow(row).c_str());
    }
}

// Loads the deliverable here and runs the program (or lists the table).
int RunHere(const Options &options)
{
    Program program;
    if (!options.list && !LoadProgram(options.program, &program))
        return 2;
    std::string why;
    const std::string module = ModulePath(options.target, options.launch, &why);
    if (module.empty()) {
        fprintf(stderr, "zek-sim: no deliverable for %s: %s\n", options.target.c_str(), why.c_str());
        return 1;
    }
    zekhost::Target target;
    zekhost::TargetNamed(options.target, &target);
    auto host = std::make_unique<zekhost::ModuleHost>(target);
    std::string error;
    if (!host->Load(module, &error)) {
        fprintf(stderr, "zek-sim: cannot load %s: %s\n", module.c_str(), error.c_str());
        return 1;
    }
    // A Linux host hands its services over as soon as it has loaded the module.
    if (target.binding == zekhost::Binding::Linux)
        host->HandOver();
    if (options.list) {
        ListTable(*host);
        return 0;
    }
    Simulator simulator(program, *host);
    std::vector<Problem> problems;
    if (!simulator.Check(&problems)) {
        for (const Problem &problem : problems)
            fprintf(stderr, "%s\n", FormatProblem(options.program, problem).c_str());
        return 2;
    }
    const std::vector<Event> events = simulator.Run(options.trace);
    const std::string report =
        options.json ? JsonReport(events) : TextReport(events, simulator.NameWidth());
    fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}

// Lines of a text, for the comparison.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

int Compare(const Options &options)
{
    // A bad program is reported once, before any deliverable is started.
    Program program;
    if (!LoadProgram(options.program, &program))
        return 2;

    struct Outcome {
        std::string target;
        RunResult run;
    };
    std::vector<Outcome> ran;
    std::vector<std::string> notes;
    int exitStatus = 0;
    for (const std::string &target : AllTargets()) {
        std::vector<std::string> command;
        std::string why;
        if (!TargetCommand(target, options.launch, options.program, &command, &why)) {
            notes.push_back("-- " + target + " skipped: " + why);
            continue;
        }
        RunResult run = RunCommand(command);
        if (run.status == 2) {
            // The module's table rejected the program: the same for every target.
            fputs(run.err.c_str(), stderr);
            return 2;
        }
        if (run.status != 0) {
            notes.push_back("-- " + target + " failed (exit status " + std::to_string(run.status) + "): " +
                            (run.err.empty() ? "no message" : run.err.substr(0, run.err.find('\n'))));
            exitStatus = 1;
            continue;
        }
        ran.push_back({target, run});
    }
    if (ran.empty()) {
        for (const std::string &note : notes)
            printf("%s\n", note.c_str());
        printf("-- no target could run the program\n");
        return 1;
    }

    const Outcome &reference = ran[0];
    fwrite(reference.run.out.data(), 1, reference.run.out.size(), stdout);
    std::string same = reference.target;
    const std::vector<std::string> referenceLines = Lines(reference.run.out);
    for (size_t k = 1; k < ran.size(); ++k) {
        const Outcome &other = ran[k];
        if (other.run.out == reference.run.out) {
            same += ", " + other.target;
            continue;
        }
        exitStatus = 1;
        const std::vector<std::string> lines = Lines(other.run.out);
        printf("-- %s differs from %s:\n", other.target.c_str(), reference.target.c_str());
        const size_t count = std::max(lines.size(), referenceLines.size());
        int shown = 0;
        for (size_t line = 0; line < count && shown < 12; ++line) {
            const std::string a = line < referenceLines.size() ? referenceLines[line] : "(no line)";
            const std::string b = line < lines.size() ? lines[line] : "(no line)";
            if (a == b)
                continue;
            printf("   line %zu\n     %-10s %s\n     %-10s %s\n", line + 1, reference.target.c_str(),
                   a.c_str(), other.target.c_str(), b.c_str());
            ++shown;
        }
    }
    printf("-- same output on %s\n", same.c_str());
    for (const std::string &note : notes)
        printf("%s\n", note.c_str());
    return exitStatus;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    bool programOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string *into) {
            if (i + 1 >= argc)
                return false;
            *into = argv[++i];
            return true;
        };
        if (programOnly || arg.empty() || arg[0] != '-') {
            if (!options.program.empty())
                return UsageError("one program file at a time");
            options.program = arg;
        } else if (arg == "--") {
            programOnly = true;
        } else if (arg == "--target") {
            if (!value(&options.target))
                return UsageError("--target needs a name");
        } else if (arg == "--module") {
            if (!value(&options.launch.module))
                return UsageError("--module needs a path");
        } else if (arg == "--dist") {
            if (!value(&options.launch.dist))
                return UsageError("--dist needs a directory");
        } else if (arg == "--compare") {
            options.compare = true;
        } else if (arg == "--json") {
            options.json = true;
            options.launch.passOn.push_back(arg);
        } else if (arg == "--trace") {
            options.trace = true;
            options.launch.passOn.push_back(arg);
        } else if (arg == "--list") {
            options.list = true;
            options.launch.passOn.push_back(arg);
        } else if (arg == "--help" || arg == "-h") {
            fputs(kUsage, stdout);
            return 0;
        } else {
            return UsageError("unknown option " + arg);
        }
    }
    if (options.program.empty() && !options.list)
        return UsageError("no program file");
    if (options.compare) {
        if (!options.target.empty() || !options.launch.module.empty())
            return UsageError("--compare runs every target; it takes no --target or --module");
        if (options.list)
            return UsageError("--compare and --list do not go together");
        return Compare(options);
    }
    if (options.target.empty())
        options.target = ZEK_DEFAULT_TARGET;
    zekhost::Target known;
    if (!zekhost::TargetNamed(options.target, &known))
        return UsageError("unknown target " + options.target + " (native, arm-eabi4, arm-eabi5 or windows)");
    if (RunsInProcess(options.target))
        return RunHere(options);

    // Another processor: check the program here, then hand it to that
    // target's simulator under its emulator.
    Program program;
    if (!options.list && !LoadProgram(options.program, &program))
        return 2;
    std::vector<std::string> command;
    std::string why;
    if (!TargetCommand(options.target, options.launch, options.program, &command, &why)) {
        fprintf(stderr, "zek-sim: cannot run on %s: %s\n", options.target.c_str(), why.c_str());
        return 1;
    }
    ExecCommand(command);
    fprintf(stderr, "zek-sim: cannot start %s: %s\n", command[0].c_str(), strerror(errno));
    return 1;
}
