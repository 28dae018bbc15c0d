// zek-sim --compare: the program on every target, their records compared as
// the output shows them.
#include "tools/sim/session.h"

#include <stdio.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/sim/report/html_report.h"
#include "tools/sim/report/report.h"
#include "tools/sim/run/exit_status.h"
#include "tools/sim/run/record_stream.h"
#include "tools/sim/run/verdict.h"

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {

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

} // namespace

int CompareSession(const SessionOptions &options, const Program &program, const std::vector<Problem> &problems)
{
    struct Outcome {
        std::string target;
        std::string out; // its record as the output shows it
        std::string err; // its warnings and failures
    };
    std::vector<Outcome> ran;
    bool expectationFailed = false;
    PageInput page;
    bool pageKept = false;
    Json skipped = Json::array(), failed = Json::array(), differ = Json::array();
    for (const std::string &target : AllTargets()) {
        std::vector<std::string> command;
        std::string why;
        if (!TargetCommand(target, options.launch, options.program, &command, &why)) {
            skipped.push_back({{"target", target}, {"reason", why}});
            continue;
        }
        Outcome outcome{target, "", ""};
        const Output into = [&](const std::string &text) { outcome.out += text; };
        std::unique_ptr<RecordSink> shown;
        if (options.json)
            shown = std::make_unique<JsonView>(into);
        else
            shown = std::make_unique<TextView>(into, ProgramLeftWidth(program, options.trace), DataNameWidth(program),
                                               true);
        VerdictSink verdict;
        PageView pageView(page, ScansOf(program));
        std::vector<RecordSink *> views = {&verdict, shown.get()};
        if (!options.report.empty() && !pageKept)
            views.push_back(&pageView);
        RecordFanOut fanOut(views);
        Budgets budgets(&fanOut);
        StreamRequest request{target, options.program, options.displayName, options.json, false, options.launch};
        std::string said;
        const int status = StreamRecord(request, problems, &budgets, &said);
        if (status == kExitBadInput)
            return kExitBadInput; // a bad program: the same for every target, shown once
        if (status != kExitDone) {
            failed.push_back({{"target", target}, {"status", status},
                              {"message", said.empty() ? "no message" : said.substr(0, said.find('\n'))}});
            continue;
        }
        const Verdict &result = verdict.verdict();
        expectationFailed = expectationFailed || result.ExitStatus() == kExitExpectationFailed;
        if (result.ExitStatus() == kExitRunFailed)
            failed.push_back({{"target", target}, {"status", kExitRunFailed},
                              {"message", "the explained steps disagree with the module"}});
        if (!options.json) {
            // Its warnings and failures, as a plain run gives them.
            for (const Warning &warning : result.warnings)
                outcome.err += FormatWarning(options.displayName, warning) + "\n";
            for (const ExpectationResult &failure : result.failed)
                outcome.err += FormatFailure(options.displayName, failure) + "\n";
        }
        outcome.err += ExplanationErrors(options.displayName, result.disagreements);
        if (!options.report.empty() && !pageKept) {
            page = pageView.input();
            page.verdict = result.Summary();
            page.passed = result.ExitStatus() == kExitDone;
            pageKept = true;
        }
        ran.push_back(std::move(outcome));
    }
    if (ran.empty() && failed.empty() && !problems.empty()) {
        fputs((options.json ? ProblemsJson(options.displayName, problems, program.problemsNotKept)
                            : ProblemsText(options.displayName, problems, program.problemsNotKept)).c_str(),
              options.json ? stdout : stderr);
        return kExitBadInput;
    }

    Json same = Json::array();
    if (!ran.empty()) {
        const Outcome &reference = ran[0];
        same.push_back(reference.target);
        const std::vector<std::string> referenceLines = Lines(reference.out);
        for (size_t k = 1; k < ran.size(); ++k) {
            const Outcome &other = ran[k];
            if (other.out == reference.out) {
                same.push_back(other.target);
                continue;
            }
            const std::vector<std::string> lines = Lines(other.out);
            Json shown = Json::array();
            const size_t count = std::max(lines.size(), referenceLines.size());
            for (size_t line = 0; line < count && shown.size() < 12; ++line) {
                const std::string a = line < referenceLines.size() ? referenceLines[line] : "(no line)";
                const std::string b = line < lines.size() ? lines[line] : "(no line)";
                if (a != b)
                    shown.push_back({{"line", line + 1}, {reference.target, a}, {other.target, b}});
            }
            differ.push_back({{"target", other.target}, {"from", reference.target}, {"lines", shown}});
        }
    }

    const bool allAgree = differ.empty() && failed.empty();
    const bool nothingCompared = ran.size() < 2;
    if (options.json) {
        Json report = ran.empty() ? Json::object() : Json::parse(ran[0].out, nullptr, false);
        if (report.is_discarded())
            report = Json::object();
        report["compare"] = {{"same", same}, {"differ", differ}, {"failed", failed}, {"skipped", skipped}};
        printf("%s\n", report.dump(1, ' ', false, Json::error_handler_t::replace).c_str());
    } else {
        if (!ran.empty()) {
            fwrite(ran[0].out.data(), 1, ran[0].out.size(), stdout);
            fflush(stdout);
            fputs(ran[0].err.c_str(), stderr); // its warnings
        }
        for (const Json &difference : differ) {
            const std::string target = difference["target"], from = difference["from"];
            fprintf(stderr, "-- %s differs from %s:\n", target.c_str(), from.c_str());
            for (const Json &line : difference["lines"])
                fprintf(stderr, "   line %d\n     %-10s %s\n     %-10s %s\n", line["line"].get<int>(),
                        from.c_str(), line[from].get<std::string>().c_str(), target.c_str(),
                        line[target].get<std::string>().c_str());
        }
        std::string names;
        for (const Json &target : same)
            names += (names.empty() ? "" : ", ") + target.get<std::string>();
        if (ran.empty())
            fprintf(stderr, "-- no target could run the program\n");
        else if (nothingCompared && allAgree)
            fprintf(stderr, "-- nothing was compared: only %s ran\n", names.c_str());
        else
            fprintf(stderr, "-- same output on %s\n", names.c_str());
        for (const Json &target : failed)
            fprintf(stderr, "-- %s failed (exit status %d): %s\n", target["target"].get<std::string>().c_str(),
                    target["status"].get<int>(), target["message"].get<std::string>().c_str());
        for (const Json &target : skipped)
            fprintf(stderr, "-- %s skipped: %s\n", target["target"].get<std::string>().c_str(),
                    target["reason"].get<std::string>().c_str());
    }
    if (pageKept) {
        page.run["compare"] = {{"same", same}, {"differ", differ}, {"failed", failed}, {"skipped", skipped}};
        page.target = "compared:";
        for (const Outcome &outcome : ran)
            page.target += " " + outcome.target;
        page.moduleFile = "each target's deliverable";
        if (!allAgree) {
            page.verdict = "targets differ";
            page.passed = false;
        }
        if (!WritePage(options.report, page))
            return kExitRunFailed;
    }
    if (ran.empty() || !allAgree)
        return kExitRunFailed;
    if (expectationFailed)
        return kExitExpectationFailed;
    return nothingCompared || !skipped.empty() ? kExitNotAllCompared : 0;
}

} // namespace zeksim
