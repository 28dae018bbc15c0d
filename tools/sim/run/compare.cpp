// zek-sim --compare: the program on every target, their outputs compared.
#include "tools/sim/run/compare.h"

#include <stdio.h>

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/sim/run/exit_status.h"

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {

// Lines of a text, for the comparison.
std::vector<std::string> Lines(const std::string &text)
{
    // getline splits at '\n', so a trailing newline adds no empty last line.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace

// Runs the program on each target in AllTargets order and compares every output with the first
// target that ran. Returns kExitBadInput, kExitRunFailed, kExitExpectationFailed,
// kExitNotAllCompared or 0, in that order of precedence.
int Compare(const CompareRequest &options, const std::vector<Problem> &problems, size_t problemsNotKept)
{
    struct Outcome {
        std::string target;
        RunResult run;
    };
    std::vector<Outcome> ran;
    bool expectationFailed = false;
    Json skipped = Json::array(), failed = Json::array(), differ = Json::array();
    for (const std::string &target : AllTargets()) {
        std::vector<std::string> command;
        std::string why;
        // A target with no command is skipped with the reason, and is not counted as a failure.
        if (!TargetCommand(target, options.launch, options.program, &command, &why)) {
            skipped.push_back({{"target", target}, {"reason", why}});
            continue;
        }
        RunResult run = RunCommand(command, options.launch.input);
        if (run.status == kExitBadInput) {
            // A bad program: the same for every target, shown once.
            fputs(run.out.c_str(), stdout);
            fputs(run.err.c_str(), stderr);
            return kExitBadInput;
        }
        expectationFailed = expectationFailed || run.status == kExitExpectationFailed;
        // Any other nonzero status is a failure; only the first line of its stderr is kept.
        if (run.status != 0 && run.status != kExitExpectationFailed) {
            failed.push_back({{"target", target}, {"status", run.status},
                              {"message", run.err.empty() ? "no message" : run.err.substr(0, run.err.find('\n'))}});
            continue;
        }
        ran.push_back({target, run});
    }
    // Problems found before the run are reported only when no target ran.
    if (ran.empty() && !problems.empty()) {
        if (options.json)
            fputs(ProblemsJson(options.displayName, problems, problemsNotKept).c_str(), stdout);
        else
            fputs(ProblemsText(options.displayName, problems, problemsNotKept).c_str(), stderr);
        return kExitBadInput;
    }

    Json same = Json::array();
    if (!ran.empty()) {
        const Outcome &reference = ran[0];
        same.push_back(reference.target);
        const std::vector<std::string> referenceLines = Lines(reference.run.out);
        for (size_t k = 1; k < ran.size(); ++k) {
            const Outcome &other = ran[k];
            if (other.run.out == reference.run.out) {
                same.push_back(other.target);
                continue;
            }
            const std::vector<std::string> lines = Lines(other.run.out);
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
        // Parsing without exceptions turns output that is not JSON into a discarded value, which
        // then becomes an empty object before "compare" is added.
        Json report = ran.empty() ? Json::object() : Json::parse(ran[0].run.out, nullptr, false);
        if (report.is_discarded())
            report = Json::object();
        report["compare"] = {{"same", same}, {"differ", differ}, {"failed", failed}, {"skipped", skipped}};
        printf("%s\n", report.dump(1, ' ', false, Json::error_handler_t::replace).c_str());
    } else {
        if (!ran.empty()) {
            fwrite(ran[0].run.out.data(), 1, ran[0].run.out.size(), stdout);
            fputs(ran[0].run.err.c_str(), stderr); // its warnings
        }
        // Flushing here writes the reference's report before the summary goes to stderr.
        fflush(stdout);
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
    // A run failure or a difference outranks a failed expectation, which in turn outranks an
    // incomplete comparison.
    if (ran.empty() || !allAgree)
        return kExitRunFailed;
    if (expectationFailed)
        return kExitExpectationFailed;
    return nothingCompared || !skipped.empty() ? kExitNotAllCompared : 0;
}

} // namespace zeksim
