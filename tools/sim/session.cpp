/*
 * Runs one session. The record from `source` goes first through Budgets, which checks the cost
 * expectations, then fans out to the verdict, the counts, the coverage, the chosen output view
 * and, if asked for, the page. Once the record is complete, the counts and coverage text go to
 * standard output, warnings and failures go to standard error, and the counterexample and page
 * files are written. The exit status comes from the verdict unless the source, or a file write,
 * fails first.
 */
#include "tools/sim/session.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <memory>

#include "tools/sim/report/cost_view.h"
#include "tools/sim/report/html_report.h"
#include "tools/sim/report/report.h"
#include "tools/sim/run/coverage.h"
#include "tools/sim/run/exit_status.h"
#include "tools/sim/run/verdict.h"

namespace zeksim {

bool WriteCounterexample(const std::string &path, const std::vector<ExpectationResult> &failed)
{
    // Only the first failure that has a non-empty counterexample is written. The file is opened
    // only at that point, so when no failure has one the path is never created and the result is
    // true.
    for (const ExpectationResult &failure : failed) {
        if (failure.counterexample.empty())
            continue;
        FILE *file = fopen(path.c_str(), "w");
        const bool written = file != nullptr &&
                             fwrite(failure.counterexample.data(), 1, failure.counterexample.size(), file) ==
                                 failure.counterexample.size();
        // fclose runs whenever the file opened, even after a short fwrite. An open, write or close
        // failure each ends in the same single message and false.
        if (file == nullptr || fclose(file) != 0 || !written) {
            fprintf(stderr, "zek-sim: cannot write the counterexample %s: %s\n", path.c_str(), strerror(errno));
            return false;
        }
        return true;
    }
    return true;
}

int RunSession(const SessionOptions &options, const Program &program, const RecordSource &source)
{
    VerdictSink verdict;
    CostView cost(program);
    CoverageView coverage(program);
    // The verdict, counts and coverage views are always built, because the verdict and the text
    // after the run need them. The output view and the page are appended below.
    std::vector<RecordSink *> views = {&verdict, &cost, &coverage};
    std::unique_ptr<RecordSink> shown;
    // With JSON, cost and coverage go into the tail of the one JSON document through this
    // callback. The lambda captures `cost` and `coverage` by reference, so it must run while they
    // live, which is inside this function.
    if (options.json)
        shown = std::make_unique<JsonView>(StandardOutput(), [&](nlohmann::ordered_json *tail) {
            if (options.cost)
                (*tail)["cost"] = cost.ToJson();
            if (options.coverage)
                (*tail)["coverage"] = CoverageJson(coverage.rungs());
        });
    else if (options.cost)
        shown = std::make_unique<VersionLineView>(StandardOutput()); // the counts in place of the scans
    else
        shown = std::make_unique<TextView>(StandardOutput(), ProgramLeftWidth(program, options.trace),
                                           DataNameWidth(program), true);
    views.push_back(shown.get());
    std::unique_ptr<PageView> page;
    if (!options.report.empty()) {
        PageInput input;
        input.programName = options.program == "-" ? "<stdin>" : Basename(options.program);
        input.programText = options.programText;
        input.target = options.target;
        input.date = Today();
        page = std::make_unique<PageView>(input, ScansOf(program));
        views.push_back(page.get());
    }
    RecordFanOut fanOut(views);
    // Budgets sits in front of the fan-out, so every view receives the events after the cost
    // expectations have been checked.
    Budgets budgets(&fanOut);
    // A failed source returns at once. Its messages are already printed, and no warnings,
    // counterexample or page follow.
    if (const int status = source(&budgets); status != kExitDone)
        return status;

    const Verdict &result = verdict.verdict();
    if (options.cost && !options.json)
        fputs(cost.Text().c_str(), stdout);
    if (options.coverage && !options.json)
        fputs(CoverageText(coverage.rungs()).c_str(), stdout);
    // What follows on standard error comes after the output in a log of both.
    fflush(stdout);
    if (!options.json) {
        for (const Warning &warning : result.warnings)
            fprintf(stderr, "%s\n", FormatWarning(options.displayName, warning).c_str());
        for (const ExpectationResult &failure : result.failed)
            fprintf(stderr, "%s\n", FormatFailure(options.displayName, failure).c_str());
    }
    // A model that disagrees with the module is a fault of the tool or the module.
    fputs(ExplanationErrors(options.displayName, result.disagreements).c_str(), stderr);
    // A counterexample that cannot be written replaces the verdict's status with kExitRunFailed.
    if (!options.counterexample.empty() && !WriteCounterexample(options.counterexample, result.failed))
        return kExitRunFailed;
    // The page is written last because its summary and pass flag depend on the verdict, which is
    // complete only after the record has ended.
    if (page) {
        PageInput &input = page->input();
        input.verdict = result.Summary();
        input.passed = result.ExitStatus() == kExitDone;
        if (options.count)
            input.cost = cost.ToJson();
        input.hasCoverage = options.coverage;
        input.coverage = coverage.rungs();
        if (!WritePage(options.report, input))
            return kExitRunFailed;
    }
    return result.ExitStatus();
}

} // namespace zeksim
