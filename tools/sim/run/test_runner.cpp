// zek-sim test: runs each program on each target as `zek-sim --target T
// --json PROGRAM` (so an ARM target counts instructions when the program has
// cost expectations), several at a time, and reads the expectations from
// the JSON report.
#include "tools/sim/run/test_runner.h"

#include "tools/sim/platform.h"

#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "tools/command_line.h"
#include "tools/sim/run/launcher.h"

namespace zeksim {

namespace {

using ParsedJson = nlohmann::json;
namespace fs = std::filesystem;

// Usage text handed to ParseCommandLine. The exit statuses it lists are the ones TestsStatus and
// RunTests return: 2 for a bad command line or program, 1 for a failed run or report write, 4 for
// a failed expectation.
const char kTestUsage[] =
    "usage: zek-sim test [--target T]... [--junit FILE] [--coverage FILE] [-j N] [--dist DIR] PATH...\n"
    "  runs every *.sim under each PATH (a program, or a directory searched recursively)\n"
    "  --target T     a target to run on (repeatable): native, arm-eabi4, arm-eabi5, windows;\n"
    "                 default all four\n"
    "  --junit FILE   write a JUnit XML report: a testsuite per target, a testcase per program\n"
    "  -j N           run N programs at a time (default: the number of processors)\n"
    "  --dist DIR     where the deliverables and simulators lie (default: found from zek-sim)\n"
    "  --timeout S    stop a program that runs longer than S seconds: an error\n"
    "  --warnings-as-errors  a program that warns fails\n"
    "  --coverage FILE  write the outcomes each rung reached, summed over every program and\n"
    "                 target, as an lcov tracefile (genhtml --branch-coverage shows it)\n"
    "Exit status: 0 all passed, 4 an expectation failed (or a warning, with\n"
    "--warnings-as-errors), 1 a run failed, 2 a bad program or command line.\n";

// Returns 2 so a caller can write `return TestUsageError(...)` and end the command with the same
// status a bad program gives.
int TestUsageError(const std::string &message)
{
    fprintf(stderr, "zek-sim test: %s (zek-sim test --help lists the options)\n", message.c_str());
    return 2;
}

// The programs under the paths: a file as it is, a directory's *.sim files
// at any depth, in name order.  False with a message for a missing path.
bool FindPrograms(const std::vector<std::string> &paths, std::vector<std::string> *programs, std::string *why)
{
    // Paths are taken in the order given. Only each directory's finds are sorted, and nothing
    // removes duplicates, so a file named twice, or named and also inside a named directory, runs
    // twice.
    for (const std::string &path : paths) {
        std::error_code error;
        // The error_code overload does not throw. An unreadable or dangling path fails the whole
        // search rather than being skipped.
        const fs::file_status status = fs::status(path, error);
        if (error || !fs::exists(status)) {
            *why = "no such file or directory: " + path;
            return false;
        }
        // A path that is not a directory is taken as a program even without the .sim extension.
        if (!fs::is_directory(status)) {
            programs->push_back(path);
            continue;
        }
        std::vector<std::string> found;
        // increment(error) is used instead of ++ so an unreadable subdirectory sets `error` and
        // ends the loop instead of throwing.
        for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            // A directory whose name ends in .sim is not a regular file and is skipped.
            if (it->path().extension() == ".sim" && it->is_regular_file(error))
                found.push_back(it->path().string());
        }
        if (error) {
            *why = "cannot read the directory " + path + ": " + error.message();
            return false;
        }
        // Sorted by the whole path string so the order does not depend on how the filesystem lists
        // entries, e.g. "d/a.sim" before "d/b/c.sim".
        std::sort(found.begin(), found.end());
        programs->insert(programs->end(), found.begin(), found.end());
    }
    return true;
}

std::string FirstLine(const std::string &text)
{
    // With no newline, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('\n'));
}

// An error of a program as the text output gives it: "file:line:col: error: message".
std::string ErrorOfJson(const ParsedJson &error)
{
    // A missing file or message gives an empty part. Line and column are added only when they are
    // numbers, so {"file":"p.sim","line":3,"message":"m"} gives "p.sim:3: error: m".
    std::string where = error.value("file", std::string());
    for (const char *field : {"line", "column"}) {
        if (error.contains(field) && error[field].is_number())
            where += ":" + std::to_string(error[field].get<int>());
    }
    return where + ": error: " + error.value("message", std::string());
}

struct RunSettings {
    std::string dist;
    double timeout = 0;
    bool warningsAsErrors = false;
    bool coverage = false;
};

// Per-scan warnings come first, in event order, followed by the report's top-level ones.
std::vector<std::string> WarningTextsOf(const ParsedJson &report)
{
    std::vector<std::string> warnings;
    auto add = [&](const ParsedJson &list) {
        for (const ParsedJson &warning : list)
            warnings.push_back("line " + std::to_string(warning.value("line", 0)) + ": " +
                               warning.value("message", std::string()));
    };
    for (const ParsedJson &event : report["events"]) {
        if (event.contains("warnings"))
            add(event["warnings"]);
    }
    if (report.contains("warnings"))
        add(report["warnings"]);
    return warnings;
}

// Runs one program on one target as a child zek-sim and sorts the result into Passed, Failed or
// Error from its exit status and JSON report.
TestOutcome RunOne(const std::string &program, const std::string &target, const RunSettings &settings)
{
    const std::string &dist = settings.dist;
    TestOutcome outcome;
    outcome.program = program;
    outcome.target = target;
    const std::string self = SelfPath();
    // With no path for this executable, the child is started by the bare name "zek-sim".
    std::vector<std::string> command = {self.empty() ? "zek-sim" : self, "--target", target, "--json"};
    if (!dist.empty())
        command.insert(command.end(), {"--dist", dist});
    if (settings.coverage)
        command.push_back("--coverage");
    // "--" keeps a program path that starts with '-' from being read as an option.
    command.insert(command.end(), {"--", program});
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = RunCommand(command, -1, {}, {}, settings.timeout);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.status = run.status;
    // Parsing without exceptions turns output that is not JSON into a discarded value, so
    // `report.is_object()` is false instead of the runner throwing.
    const ParsedJson report = ParsedJson::parse(run.out, nullptr, false);
    // A run counts as complete only with exit status 0 or 4 (4 meaning an expectation failed) and
    // a report that carries "expectations".
    const bool ran = (run.status == 0 || run.status == 4) && report.is_object() &&
                     report.contains("expectations");
    // A timeout is reported before anything parsed from the output is used. %g prints 2.5 as
    // "stopped after 2.5 seconds".
    if (run.timedOut) {
        char text[64];
        snprintf(text, sizeof text, "stopped after %g seconds (--timeout)", settings.timeout);
        outcome.error = text;
        return outcome;
    }
    if (!ran) {
        // A bad program's errors come as JSON (--json), anything else as text.
        if (report.is_object() && report.contains("errors") && report["errors"].is_array() &&
            !report["errors"].empty()) {
            for (const ParsedJson &error : report["errors"])
                outcome.mistakes.push_back(ErrorOfJson(error));
            if (report.value("moreErrors", 0) > 0)
                outcome.mistakes.push_back("and " + std::to_string(report["moreErrors"].get<int>()) + " more");
            outcome.error = outcome.mistakes.size() == 1 ? outcome.mistakes[0]
                                                          : std::to_string(outcome.mistakes.size()) + " mistakes";
        } else {
            // Any other failure is summed up by the first line of the child's stderr.
            outcome.error = run.err.empty() ? "no message" : FirstLine(run.err);
        }
        return outcome;
    }
    outcome.warnings = WarningTextsOf(report);
    if (settings.coverage && report.contains("coverage"))
        outcome.covered = CoverageFromJson(report["coverage"], &outcome.coverage);
    // Unchecked cost expectations are counted apart from checked ones and never count as failures.
    for (const ParsedJson &item : report["expectations"]) {
        ExpectationResult result;
        result.line = item.value("line", 0);
        result.text = item.value("text", "");
        result.scan = item.value("scan", 0);
        result.checked = item.value("checked", false);
        // A result passes only when it was checked and "passed" is the boolean true.
        result.passed = result.checked && item["passed"].is_boolean() && item["passed"].get<bool>();
        result.expected = item.value("expected", "");
        result.found = item.value("found", "");
        if (!result.checked)
            ++outcome.notChecked;
        else
            ++outcome.expectations;
        if (result.checked && !result.passed)
            outcome.failures.push_back(result);
    }
    outcome.kind = outcome.failures.empty() ? TestOutcome::Kind::Passed : TestOutcome::Kind::Failed;
    // --warnings-as-errors only turns a passing run into a failure. It returns here, so the status
    // check below does not apply to a run that exited 0.
    if (outcome.kind == TestOutcome::Kind::Passed && settings.warningsAsErrors && !outcome.warnings.empty()) {
        outcome.kind = TestOutcome::Kind::Failed;
        outcome.warningsFailed = true;
        return outcome;
    }
    // Failures in a report whose exit status is not 4 mean the report and status disagree, and the
    // outcome becomes an Error.
    if (outcome.kind == TestOutcome::Kind::Failed && run.status != 4) {
        outcome.kind = TestOutcome::Kind::Error;
        outcome.error = "expectations failed, yet the exit status was " + std::to_string(run.status);
    }
    return outcome;
}

// "1 warning", "3 warnings".
std::string Plural(int count, const char *what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// "; 1 warning: line 6: ..." (the first, and how many more).
std::string WarningsNote(const TestOutcome &outcome)
{
    if (outcome.warnings.empty())
        return "";
    std::string note = "; " + Plural(static_cast<int>(outcome.warnings.size()), "warning") + ": " +
                       outcome.warnings[0];
    if (outcome.warnings.size() > 1)
        note += " (and " + std::to_string(outcome.warnings.size() - 1) + " more)";
    return note;
}

std::string OutcomeLine(const TestOutcome &outcome)
{
    std::string line = outcome.program + " on " + outcome.target + ": ";
    switch (outcome.kind) {
    case TestOutcome::Kind::Passed: {
        std::string detail = outcome.expectations == 0 && outcome.notChecked == 0
                                 ? "no expectations"
                                 : Plural(outcome.expectations, "expectation");
        // For example "passed (2 expectations, 1 cost expectation not checked)".
        if (outcome.notChecked > 0)
            detail += ", " + Plural(outcome.notChecked, "cost expectation") + " not checked";
        return line + "passed (" + detail + WarningsNote(outcome) + ")";
    }
    case TestOutcome::Kind::Failed: {
        if (outcome.warningsFailed)
            return line + "failed (--warnings-as-errors" + WarningsNote(outcome) + ")";
        // A Failed outcome that is not warningsFailed comes only from a non-empty failures list,
        // so failures[0] exists.
        const ExpectationResult &first = outcome.failures[0];
        line += "failed: line " + std::to_string(first.line) + ": " + first.text + ": expected " +
                first.expected + ", found " + first.found;
        if (outcome.failures.size() > 1)
            line += " (and " + std::to_string(outcome.failures.size() - 1) + " more)";
        // substr(2) drops WarningsNote's leading "; " so the note can sit inside parentheses.
        return line + (outcome.warnings.empty() ? "" : " (" + WarningsNote(outcome).substr(2) + ")");
    }
    case TestOutcome::Kind::Error:
        break;
    }
    line += "error (exit status " + std::to_string(outcome.status) + "): ";
    // RunTests sets sameMistakes when another target's line has already listed these mistakes.
    if (outcome.sameMistakes)
        return line + "the mistakes above";
    // RunTests prints each mistake indented below this line.
    if (outcome.mistakes.size() > 1)
        return line + Plural(static_cast<int>(outcome.mistakes.size()), "mistake") + ", below:";
    return line + outcome.error;
}

// The exit status of the whole: a bad program or a failed run before a
// failed expectation.
int TestsStatus(const std::vector<TestOutcome> &outcomes)
{
    // Priority goes to status 2 first, then any other Error (including timeouts), then any Failed
    // outcome. A warnings-as-errors failure therefore gives 4.
    bool badProgram = false, runFailed = false, expectationFailed = false;
    for (const TestOutcome &outcome : outcomes) {
        badProgram = badProgram || (outcome.kind == TestOutcome::Kind::Error && outcome.status == 2);
        runFailed = runFailed || (outcome.kind == TestOutcome::Kind::Error && outcome.status != 2);
        expectationFailed = expectationFailed || outcome.kind == TestOutcome::Kind::Failed;
    }
    return badProgram ? 2 : runFailed ? 1 : expectationFailed ? 4 : 0;
}

// Sums each program's coverage over its targets into the tracefile, and
// prints its totals; false when it cannot be written.
bool WriteCoverage(const std::string &file, const std::vector<TestOutcome> &outcomes)
{
    // Outcomes are merged by absolute, normalized path, so one program's runs on every target, or
    // the same file reached as "./a.sim" and "a.sim", sum into one entry.
    std::vector<ProgramCoverage> programs;
    for (const TestOutcome &outcome : outcomes) {
        if (!outcome.covered)
            continue;
        // genhtml reads the program from the path the tracefile gives.
        std::error_code error;
        const fs::path absolute = fs::absolute(outcome.program, error);
        // If the absolute path cannot be formed, the path as found is used.
        const std::string path = error ? outcome.program : absolute.lexically_normal().string();
        auto same = std::find_if(programs.begin(), programs.end(),
                                 [&](const ProgramCoverage &p) { return p.path == path; });
        if (same == programs.end()) {
            programs.push_back({path, outcome.coverage});
        } else {
            AddCoverage(outcome.coverage, &same->rungs);
        }
    }
    const std::string text = LcovTracefile(programs);
    FILE *out = fopen(file.c_str(), "w");
    // The conditions short-circuit: a null file skips the write. fclose is checked too, since a
    // buffered write can fail only when flushed.
    if (out == nullptr || fwrite(text.data(), 1, text.size(), out) != text.size() || fclose(out) != 0) {
        fprintf(stderr, "zek-sim test: cannot write %s\n", file.c_str());
        return false;
    }
    printf("%s: %s\n", TotalsText(TotalsOf(programs)).c_str(), file.c_str());
    return true;
}

} // namespace

// Parses and checks the options, fixes the targets and programs, runs every program on every
// target on a pool of threads, then prints the lines and optional reports and returns TestsStatus.
int RunTests(int argc, char **argv)
{
    std::vector<std::string> targets, paths;
    std::string junit, coverageFile;
    RunSettings settings;
    std::string &dist = settings.dist;
    // sysconf can return -1; the max keeps at least one job.
    int jobs = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    CLI::App app("the simulator's test runner", "zek-sim test");
    // Each --target takes a single value, so several targets need the option repeated.
    app.add_option("--target", targets)->allow_extra_args(false);
    // Throw makes giving --junit twice a command-line error rather than keeping one of the values.
    app.add_option("--junit", junit)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_option("-j", jobs)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_option("--dist", dist)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_option("--timeout", settings.timeout)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_flag("--warnings-as-errors", settings.warningsAsErrors);
    app.add_option("--coverage", coverageFile)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_option("paths", paths);
    // A status of zero or more ends the command (help or a parse error); a negative one goes on.
    if (const int status = zektools::ParseCommandLine(app, argc, argv, kTestUsage, TestUsageError); status >= 0)
        return status;
    if (paths.empty())
        return TestUsageError("no program or directory to test");
    settings.coverage = !coverageFile.empty();
    // Written as a negation so a NaN timeout is rejected as well.
    if (!(settings.timeout >= 0 && settings.timeout <= 86400))
        return TestUsageError("--timeout takes 0..86400 seconds (0: none)");
    if (jobs < 1 || jobs > 256)
        return TestUsageError("-j takes 1..256 programs at a time, got " + std::to_string(jobs));
    // The default is every target RunsHere accepts, in the order Targets() lists them.
    if (targets.empty()) {
        // Every target this system runs: on Windows, not the ARM ones.
        for (const zekhost::Target &known : zekhost::Targets()) {
            std::string why;
            if (RunsHere(known, &why))
                targets.push_back(known.name);
        }
    }
    for (const std::string &target : targets) {
        const std::vector<std::string> &known = AllTargets();
        if (std::find(known.begin(), known.end(), target) == known.end())
            return TestUsageError("unknown target " + target + " (native, arm-eabi4, arm-eabi5 or windows)");
        // Each duplicated name is rejected when its first occurrence is checked.
        if (std::count(targets.begin(), targets.end(), target) > 1)
            return TestUsageError("the target " + target + " is given more than once");
    }
    std::vector<std::string> programs;
    std::string why;
    if (!FindPrograms(paths, &programs, &why))
        return TestUsageError(why);
    if (programs.empty())
        return TestUsageError("no *.sim program under the paths given");

    // Each program on each target, `jobs` at a time; the lines are printed in
    // program and target order once all have run.
    std::vector<TestOutcome> outcomes(programs.size() * targets.size());
    // The atomic counter hands each outcome index to exactly one worker. Index k is program k / T
    // on target k % T; with T = 3, k = 7 is program 2 on target 1.
    std::atomic<size_t> next{0};
    std::mutex progressLock;
    // Guarded by progressLock together with the progress line.
    size_t done = 0;
    // Progress is shown only when stderr is a terminal. "\r\033[K" returns to the line start and
    // clears it, so each update overwrites the last.
    const bool showProgress = isatty(2);
    auto worker = [&]() {
        // Every slot is written by the one thread that claimed it, so outcomes needs no lock. The
        // joins below make all writes visible before printing.
        for (size_t k = next++; k < outcomes.size(); k = next++) {
            outcomes[k] = RunOne(programs[k / targets.size()], targets[k % targets.size()], settings);
            if (showProgress) {
                const std::lock_guard<std::mutex> hold(progressLock);
                fprintf(stderr, "\r\033[K[%zu/%zu] %s on %s", ++done, outcomes.size(),
                        outcomes[k].program.c_str(), outcomes[k].target.c_str());
                fflush(stderr);
            }
        }
    };
    std::vector<std::thread> threads;
    // Never more threads than outcomes.
    for (int k = 0; k < jobs && static_cast<size_t>(k) < outcomes.size(); ++k)
        threads.emplace_back(worker);
    for (std::thread &thread : threads)
        thread.join();
    if (showProgress)
        fputs("\r\033[K", stderr);

    // A bad program's mistakes once, with its first target's line.
    for (size_t k = 0; k < outcomes.size(); ++k) {
        // The same program's outcome on its first target: with T = 3, k = 5 gives slot 3.
        const TestOutcome &first = outcomes[k - k % targets.size()];
        // A later target's mistakes are marked as shown when every one of them is among the first
        // target's. A target that found fewer mistakes still matches.
        TestOutcome &outcome = outcomes[k];
        // Those a target without its module found are among the others.
        outcome.sameMistakes = &outcome != &first && !outcome.mistakes.empty() &&
                               std::all_of(outcome.mistakes.begin(), outcome.mistakes.end(), [&](const std::string &m) {
                                   return std::find(first.mistakes.begin(), first.mistakes.end(), m) !=
                                          first.mistakes.end();
                               });
    }
    int passed = 0;
    for (const TestOutcome &outcome : outcomes) {
        printf("%s\n", Printable(OutcomeLine(outcome), false).c_str());
        for (size_t k = 0; !outcome.sameMistakes && outcome.mistakes.size() > 1 && k < outcome.mistakes.size(); ++k)
            printf("    %s\n", Printable(outcome.mistakes[k], false).c_str());
        // The bool adds 1 for each passed outcome.
        passed += outcome.kind == TestOutcome::Kind::Passed;
    }
    // Coverage is written before the summary line. A write failure returns 1 at once, with no
    // summary and no JUnit report.
    if (settings.coverage && !WriteCoverage(coverageFile, outcomes))
        return 1;
    // The failed count includes Error outcomes as well as Failed ones.
    printf("%d passed, %d failed\n", passed, static_cast<int>(outcomes.size()) - passed);
    fflush(stdout);
    if (!junit.empty()) {
        const std::string xml = JunitReport(outcomes, targets);
        FILE *file = fopen(junit.c_str(), "w");
        if (file == nullptr || fwrite(xml.data(), 1, xml.size(), file) != xml.size() || fclose(file) != 0) {
            fprintf(stderr, "zek-sim test: cannot write %s\n", junit.c_str());
            return 1;
        }
    }
    // A report-writing failure has already returned 1; otherwise the status follows the outcomes
    // alone.
    return TestsStatus(outcomes);
}

} // namespace zeksim
