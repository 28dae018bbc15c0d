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

#include "host/host.h"
#include "host/module_version.h"
#include "tools/command_line.h"
#include "tools/sim/read/program.h"
#include "tools/sim/report/html_report.h"
#include "tools/sim/report/report.h"
#include "tools/sim/run/cost.h"
#include "tools/sim/run/every.h"
#include "tools/sim/platform.h"
#include "tools/sim/run/exit_status.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/run/record_io.h"
#include "tools/sim/run/record_stream.h"
#include "tools/sim/run/simulator.h"
#include "tools/sim/run/test_runner.h"
#include "tools/sim/lsp/server.h"
#include "tools/sim/session.h"

using namespace zeksim;
using Json = nlohmann::ordered_json;
using zektools::ParseCommandLine;

namespace {

// Builds the --help text at run time, filling in the target lists from TargetList, so the text
// follows the targets this build knows.
std::string Usage()
{
    return "usage: zek-sim [options] PROGRAM     (PROGRAM - reads the program from standard input)\n"
           "       zek-sim [--target T] --list\n"
           "       zek-sim test [--target T]... [--junit FILE] [-j N] PATH...   (zek-sim test --help)\n"
           "       zek-sim lsp [--target T]      a language server for editors (zek-sim lsp --help)\n"
           "  --target T     run on one deliverable: " + TargetList(kMarkDefault) + "\n"
           "  --compare      run on all of them and report any difference\n"
           "  --cost         count the ARM instructions of every rung and scan (" + TargetList(kArmOnly) + ")\n"
           "  --json         JSON instead of text\n"
           "  --trace        show every rung of every scan\n"
           "  --explain      show the steps behind each value the arithmetic rungs store\n"
           "  --coverage     show which outcomes of each rung's instruction the run reached\n"
           "  --list         show the module's instruction table\n"
           "  --report FILE  also write the run as a page of charts, FILE.html (whatever the verdict)\n"
           "  -j N           for every: runs at once (threads, each with its own copy of the module)\n"
           "  --seed S       for every: which sample of the combinations, when not all are tried (1)\n"
           "  --samples N    for every: how many combinations a sample tries (1000000)\n"
           "  --counterexample FILE  for every: write the counterexample found as a program\n"
           "  --module PATH  the deliverable to load (default: the target's file in dist/)\n"
           "  --dist DIR     where the deliverables and simulators lie (default: found from zek-sim)\n"
           "  --version      show zek-sim's version\n"
           "Exit status: 0 done, 1 a run failed or --compare found a difference, 2 a bad program or\n"
           "command line, 3 --compare could not run every deliverable, 4 an expectation failed.\n"
           "The program syntax is described in docs/simulator.md.\n";
}

// Holds the parsed command line. main fills it, checks how the options combine, then either passes
// it to RunHere or RunElsewhere or copies its fields into SessionOptions.
struct Options {
    // Empty until main puts ZEK_DEFAULT_TARGET in its place, so every use after the checks sees a
    // target name.
    std::string target;
    bool compare = false;
    bool cost = false;
    bool json = false;
    bool trace = false;
    bool explain = false;
    bool coverage = false;
    bool list = false;
    std::string report;     // the page's file
    EverySettings every;    // -j, --seed, --samples
    std::string counterexample; // --counterexample FILE
    bool record = false;    // internal: write the record for zek-sim (record_io.h)
    bool recordSpan = false; // internal: only where the module lies
    // Left empty only with --list, and main requires exactly that.
    std::string program;    // a path, or "-" for standard input
    // Set to "<stdin>" for "-" and otherwise to the path as given; it stays empty with --list,
    // since no program is read.
    std::string displayName; // the program as messages name it
    // Holds the module, dist and kept-input settings, and passOn, the flags forwarded to another
    // target's simulator.
    LaunchSettings launch;
};

// Returns kExitBadInput, so every caller can end with return UsageError(...).
int UsageError(const std::string &message)
{
    fprintf(stderr, "zek-sim: %s (zek-sim --help lists the options)\n", message.c_str());
    return kExitBadInput;
}

// The problems of a program: text on standard error, or with --json one
// JSON document on standard output.
void ReportProblems(const Options &options, const std::vector<Problem> &problems, size_t notKept = 0)
{
    // Only one of the two streams gets the report, so a --json run keeps standard output a single
    // JSON document.
    if (options.json)
        fputs(ProblemsJson(options.displayName, problems, notKept).c_str(), stdout);
    else
        fputs(ProblemsText(options.displayName, problems, notKept).c_str(), stderr);
}

// What a program file that is not a regular file is.
const char *NotAProgramFile(mode_t mode)
{
    // Picks the message by file type, so the user learns why a path was refused and not only that
    // it was.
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
    // For "-", descriptor 0 is used as it is, with no open and no close.
    const bool fromInput = options.program == "-";
    const std::string shown = Printable(options.displayName, false);
    // Not blocking on opening: a pipe without a writer would wait for one.
    const int fd = fromInput ? 0 : open(options.program.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    // When open fails, errno still holds open's reason, so the message names it.
    if (fd < 0 || fstat(fd, &info) != 0) {
        *why = "cannot read the program " + shown + ": " + strerror(errno);
        return false;
    }
    // Standard input may be a pipe or a terminal, so only a named path must be a regular file; the
    // descriptor is closed here because it came from open.
    if (!fromInput && !S_ISREG(info.st_mode)) {
        *why = shown + " " + NotAProgramFile(info.st_mode);
        close(fd);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    ssize_t got = 0;
    // The size test runs before each read, so the loop stops after the first read that passes
    // kLargestProgram. At most one buffer (65536 bytes) beyond the limit is held, which is enough
    // to tell that the program is too large. A read of 0 (end of file) ends the loop.
    while (ok && text->size() <= kLargestProgram && (got = read(fd, buffer, sizeof buffer)) != 0) {
        // An interrupted read is tried again and is not counted as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            *why = "cannot read the program " + shown + ": " + strerror(errno);
        } else {
            text->append(buffer, static_cast<size_t>(got));
        }
    }
    // Example: with a limit of L bytes, a file of L bytes passes, and one of L + 1 bytes fails
    // here although all its bytes were read.
    if (ok && text->size() > kLargestProgram) {
        ok = false;
        *why = "the program " + shown + " is larger than " + std::to_string(kLargestProgram) +
               " bytes, the most zek-sim reads";
    }
    // Descriptor 0 is never closed, so standard input stays open for the rest of the process.
    if (fd > 0)
        close(fd);
    return ok;
}

// A copy of a program read from standard input, for the simulators started
// for other targets: an unnamed temporary file.
int KeepInput(const std::string &text)
{
    // Standard input has been read to its end, so a child simulator could not read it again. This
    // copy, stored as launch.input, is rewound by ExecCommand before the child starts. The FILE is
    // never closed, so the descriptor stays valid; any failure gives -1, with errno set by the
    // call that failed.
    FILE *file = tmpfile();
    if (file == nullptr || fwrite(text.data(), 1, text.size(), file) != text.size() || fflush(file) != 0)
        return -1;
    return fileno(file);
}

// Prints the module's instruction table, either as the version line and one DescribeRow line per
// row, or as one JSON document.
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
        // Only the first operandCount entries of row.operands are described.
        for (int k = 0; k < row.operandCount; ++k) {
            const zekhost::OperandDescriptor &operand = row.operands[static_cast<size_t>(k)];
            Json item = {{"label", operand.label}, {"type", zekhost::TypeCodeName(operand.typeCode)},
                         {"typeCode", operand.typeCode}};
            // maxElements is written only for word-file operands.
            if (operand.typeCode == kTypeWordFile)
                item["maxElements"] = operand.maxElements;
            operands.push_back(item);
        }
        instructions.push_back(
            {{"mnemonic", row.mnemonic}, {"description", row.description}, {"operands", operands}});
    }
    // An empty version is written as JSON null, not as an empty string.
    const Json list = {{"moduleVersion", version.empty() ? Json(nullptr) : Json(version)},
                       {"instructions", instructions}};
    // Indents by one space, keeps non-ASCII as it is, and replaces invalid UTF-8 where dump would
    // otherwise throw, since the labels and descriptions come from the module.
    printf("%s\n", list.dump(1, ' ', false, Json::error_handler_t::replace).c_str());
}

// Loads the deliverable here and runs the program into `sink` (or lists the
// table); with --record, into the record zek-sim reads (record_io.h).
int RunHere(const Options &options, const Program &program, std::vector<Problem> problems, RecordSink *sink)
{
    std::string why;
    // An empty path means there is no deliverable; why then holds the reason, and the run fails
    // before any host is made.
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
    // Read from the file itself and may be empty; ListTable then writes null.
    const std::string version = zekhost::ModuleFileVersion(module);
    // A Linux host hands its services over as soon as it has loaded the module.
    if (target.binding == zekhost::Binding::Linux)
        host->HandOver();
    // --list needs only the loaded module, so it returns before the program is checked or run.
    if (options.list) {
        ListTable(*host, version, options.json);
        return 0;
    }
    // The table check adds its problems to those of the syntax: every rung
    // that parsed is checked, so one run shows every independent mistake.
    Simulator simulator(program, *host);
    // problems was taken by value, so Check can append to it without touching the caller's vector.
    simulator.Check(&problems);
    if (!problems.empty()) {
        // program.problemsNotKept is handed on so the report can account for problems the parser
        // did not keep.
        ReportProblems(options, problems, program.problemsNotKept);
        return kExitBadInput;
    }
    RunHeader header;
    header.moduleVersion = version;
    header.module = Basename(module);
    header.target = options.target;
    // With --record the given sink is replaced (main passes nullptr) by a RecordWriter over the
    // host's span. Every other caller must pass a non-null sink, since Begin is called on it
    // whatever happens.
    std::unique_ptr<RecordWriter> writer;
    if (options.record) {
        writer = std::make_unique<RecordWriter>(SpanOf(*host));
        sink = writer.get();
    }
    sink->Begin(header);
    // --record-span stops once the header is written, so the record holds only the header and the
    // span the writer was made with.
    if (options.recordSpan)
        return kExitDone;
    // Without a 'for every' clause the program runs once, on this host.
    if (program.every.empty()) {
        simulator.Run(options.trace, sink);
        return kExitDone;
    }
    // The other threads' hosts load copies of their own: a module's state is
    // its process's.
    const HostMaker makeHost = [&](std::string *loadError) {
        auto copy = std::make_unique<zekhost::ModuleHost>(target);
        if (!copy->Load(module, loadError, zekhost::ModuleHost::Copy::Private))
            return std::unique_ptr<zekhost::ModuleHost>();
        if (target.binding == zekhost::Binding::Linux)
            copy->HandOver();
        return copy;
    };
    // RunEvery gets this host and the maker for more; any failure it reports ends the run as
    // kExitRunFailed, with its message.
    if (!RunEvery(program, *host, makeHost, options.every, options.trace, sink, &error)) {
        fprintf(stderr, "zek-sim: %s\n", error.c_str());
        return kExitRunFailed;
    }
    return kExitDone;
}

// Another processor: hands the program to that target's simulator under its
// emulator.  A program with mistakes goes there too, when it can, since only
// the module's table shows the mistakes of its rungs.
int RunElsewhere(const Options &options, const Program &program, const std::vector<Problem> &problems)
{
    std::vector<std::string> command;
    std::string why;
    // With --list no program path is passed, because the table takes none.
    if (!TargetCommand(options.target, options.launch, options.list ? "" : options.program, &command, &why)) {
        // When the other simulator cannot be started, the problems found here are still shown, and
        // they make the exit status bad input rather than a failed run.
        if (!problems.empty()) {
            ReportProblems(options, problems, program.problemsNotKept);
            return kExitBadInput;
        }
        fprintf(stderr, "zek-sim: cannot run on %s: %s\n", options.target.c_str(), why.c_str());
        return kExitRunFailed;
    }
    // ExecCommand replaces this process when it succeeds, so reaching the next line means the exec
    // failed, and errno holds the reason.
    ExecCommand(command, options.launch.input);
    fprintf(stderr, "zek-sim: cannot start %s: %s\n", command[0].c_str(), strerror(errno));
    return kExitRunFailed;
}

} // namespace

int main(int argc, char **argv)
{
    PrepareConsole();
    // The test and lsp subcommands are dispatched before options are parsed, with argv shifted so
    // the subcommand's name stands in argv[0].
    if (argc > 1 && strcmp(argv[1], "test") == 0)
        return RunTests(argc - 1, argv + 1);
    if (argc > 1 && strcmp(argv[1], "lsp") == 0) {
#ifdef ZEK_SIM_LSP
        return RunLanguageServer(argc - 1, argv + 1);
#else
        return UsageError("the language server (zek-sim lsp) is in the Linux x86-64 zek-sim, dist/tools/native/zek-sim");
#endif
    }
    // Scanned by hand before CLI11 sees the arguments, stopping at "--". An empty "--report=" or a
    // "--report" that is the last word gets this specific message.
    for (int k = 1; k < argc && strcmp(argv[k], "--") != 0; ++k) {
        if (strcmp(argv[k], "--report=") == 0 || (strcmp(argv[k], "--report") == 0 && k + 1 == argc))
            return UsageError("--report needs the name of the HTML file to write");
    }
    Options options;
    CLI::App app("the simulator", "zek-sim");
    // TakeLast lets a repeated option parse, and the repeats of options with values are then
    // rejected below by counting. For flags, a repeat simply counts once.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--target", options.target);
    app.add_option("--module", options.launch.module);
    app.add_option("--dist", options.launch.dist);
    app.add_flag("--compare", options.compare);
    app.add_flag("--cost", options.cost);
    app.add_flag("--json", options.json);
    app.add_flag("--trace", options.trace);
    app.add_flag("--explain", options.explain);
    app.add_flag("--coverage", options.coverage);
    app.add_flag("--list", options.list);
    app.add_option("--report", options.report);
    std::string threads, seed, samples;
    app.add_option("-j", threads);
    app.add_option("--seed", seed);
    app.add_option("--samples", samples);
    app.add_option("--counterexample", options.counterexample);
    // The empty group hides these flags from help; they are used when one zek-sim runs another.
    app.add_flag("--record", options.record)->group("");          // zek-sim's own
    app.add_flag("--record-span", options.recordSpan)->group(""); // zek-sim's own
    app.add_option("program", options.program);
    // Keeps leftover words in app.remaining() instead of failing the parse, so they can be
    // rejected below with a clearer message.
    app.allow_extras();
    const std::string usage = Usage();
    // A status of zero or more means ParseCommandLine has already dealt with the command line
    // (help, version or an error), and main exits with it; a negative one means go on.
    if (const int status = ParseCommandLine(app, argc, argv, usage.c_str(), UsageError); status >= 0)
        return status;
    // An option with a value is given once; a flag given twice is the same as once.
    for (const char *name : {"--target", "--module", "--dist", "-j", "--seed", "--samples", "--counterexample"}) {
        if (app.count(name) > 1)
            return UsageError(std::string(name) + " is given more than once");
    }
    // One run, one page: two names would be two copies of it.
    if (app.count("--report") > 1)
        return UsageError("--report is given more than once; a run writes one page");
    if (!options.report.empty() && !PageNameProblem(options.report).empty())
        return UsageError(PageNameProblem(options.report));
    if (!options.report.empty() && options.list)
        return UsageError("--report and --list do not go together");
    if (options.coverage && options.list)
        return UsageError("--coverage and --list do not go together");
    // --record-span means something only with --record, so without it the flag is dropped.
    options.recordSpan = options.recordSpan && options.record;
    bool optionsEnded = false;
    // The first "--" ends the options. After it, or for any word not starting with "-", a leftover
    // word is a second program. A lone "-" has one character, so it counts as a program, not as an
    // unknown option.
    for (const std::string &extra : app.remaining()) {
        if (extra == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && extra.size() > 1 && extra[0] == '-')
            return UsageError("unknown option " + extra);
        return UsageError("one program at a time: " + extra + " is one too many");
    }
    // passOn lists the flags forwarded to a target's simulator; --json is forwarded only together
    // with --list.
    if (options.list && options.json)
        options.launch.passOn.push_back("--json");
    if (options.trace)
        options.launch.passOn.push_back("--trace");
    if (options.list)
        options.launch.passOn.push_back("--list");
    if (options.explain)
        options.launch.passOn.push_back("--explain");
    if (options.coverage)
        options.launch.passOn.push_back("--coverage");
    // The check's settings, for this run and a target's simulator alike.
    std::string settingsProblem;
    // Turns the -j, --seed and --samples strings into options.every, appends the matching flags to
    // passOn, and fails with a message on a bad value.
    if (!ReadEverySettings(threads, seed, samples, &options.every, &options.launch.passOn, &settingsProblem))
        return UsageError(settingsProblem);

    if (options.list && !options.program.empty())
        return UsageError("--list shows the module's table and takes no program");
    if (options.program.empty() && !options.list)
        return UsageError("no program file (give its path, or - to read it from standard input)");
    // --compare picks every target by itself, so naming one target or one module conflicts with
    // it.
    if (options.compare && (!options.target.empty() || !options.launch.module.empty()))
        return UsageError("--compare runs every target; it takes no --target or --module");
    if (options.compare && (options.list || options.cost))
        return UsageError(std::string("--compare and ") + (options.list ? "--list" : "--cost") +
                          " do not go together");
    if (options.cost && options.list)
        return UsageError("--cost and --list do not go together");
    // As text, the counts take the place of the scans that --trace and
    // --explain show; the JSON holds both.
    if (options.cost && !options.json && (options.trace || options.explain))
        return UsageError(std::string("--cost shows the counts in place of the scans, which ") +
                          (options.trace ? "--trace" : "--explain") +
                          " would show: add --json for both, or run them apart");
    // With no --target, the target is the one fixed at build time.
    if (options.target.empty())
        options.target = ZEK_DEFAULT_TARGET;
    // TargetOf returns null for a name it does not know, and that is a usage error.
    const zekhost::Target *known = zekhost::TargetOf(options.target);
    if (known == nullptr)
        return UsageError("unknown target " + options.target + " (" + zekhost::TargetNames() + ")");
    if (options.cost && !IsArmTarget(*known))
        return UsageError("--cost counts ARM instructions: counts are given for the ARM targets (--target " +
                          zekhost::TargetNames(IsArmTarget) + "), not for " + options.target);

    Program program;
    std::vector<Problem> problems;
    std::string programText;
    // With --list there is no program to read, so program and problems stay empty.
    if (!options.list) {
        options.displayName = options.program == "-" ? "<stdin>" : options.program;
        std::string &text = programText, why;
        if (!ReadProgram(options, &text, &why)) {
            // With --json the failure is reported as a problem, so standard output still carries a
            // single JSON document.
            if (options.json)
                ReportProblems(options, {{0, 0, why}});
            else
                fprintf(stderr, "zek-sim: %s\n", why.c_str());
            return kExitBadInput;
        }
        // Only standard input needs a kept copy; another simulator can open a named file again.
        if (options.program == "-" && (options.launch.input = KeepInput(text)) < 0) {
            fprintf(stderr, "zek-sim: cannot keep the program from standard input: %s\n", strerror(errno));
            return kExitRunFailed;
        }
        // Parse problems are collected, not fatal here, so the later table check can add its own
        // and one run shows them all.
        ParseProgram(options.displayName, text, HostDataArea(), &program, &problems);
        // --explain turns explaining on for every rung, on top of the rungs that already asked for
        // it.
        for (Rung &rung : program.rungs)
            rung.explain = rung.explain || options.explain;
        program.coverage = options.coverage;
        // These two checks apply only to a program that parsed without problems, so a program with
        // mistakes reports its mistakes first.
        if (options.cost && !program.every.empty() && problems.empty())
            return UsageError("--cost counts one run, and 'for every' runs the program many times");
        if (!options.counterexample.empty() && program.every.empty() && problems.empty())
            return UsageError("--counterexample writes what 'for every' finds, and the program has no 'for every'");
    }
    // --record is the internal mode: the program runs here and is written as a record, with
    // nullptr as the sink that RunHere replaces.
    if (options.record)
        return RunHere(options, program, problems, nullptr);
    SessionOptions session;
    session.target = options.target;
    session.json = options.json;
    session.trace = options.trace;
    session.cost = options.cost;
    session.coverage = options.coverage;
    session.report = options.report;
    session.counterexample = options.counterexample;
    session.program = options.program;
    session.displayName = options.displayName;
    session.programText = programText;
    session.launch = options.launch;
    // --compare hands the whole run to CompareSession, which covers every target.
    if (options.compare)
        return CompareSession(session, program, problems);
    // --list needs no session: the table is listed here, or by the target's own simulator when the
    // target cannot run in this process.
    if (options.list && !RunsInProcess(options.target))
        return RunElsewhere(options, program, problems);
    if (options.list)
        return RunHere(options, program, problems, nullptr);
    // Counted on an ARM target when asked, or when the program has budgets;
    // a simulator running on the ARM processor itself cannot count.
    const zekhost::Target *target = zekhost::TargetOf(options.target);
    // Example: an ARM target that runs elsewhere, with a program that has cost expectations, is
    // counted even without --cost; the same program on a target that runs in this process is not.
    session.count = options.cost || (IsArmTarget(*target) && HasCostExpectations(program) &&
                                     !RunsInProcess(options.target));
    // Only a target that runs in this process and is not counted runs here directly; every other
    // case streams the record back from another process.
    if (RunsInProcess(options.target) && !session.count)
        return RunSession(session, program, [&](RecordSink *sink) { return RunHere(options, program, problems, sink); });
    const StreamRequest request{options.target, options.program, options.displayName, options.json, session.count,
                                options.launch};
    return RunSession(session, program, [&](RecordSink *sink) { return StreamRecord(request, problems, sink); });
}
