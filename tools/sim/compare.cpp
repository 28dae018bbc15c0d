// zek-sim --compare: the program on every target, their records compared as
// the output shows them: the first target's output kept in a temporary file,
// each later one compared with it line by line as it comes, so that memory
// does not grow with the run.
#include "tools/sim/session.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/report/html_report.h"
#include "tools/sim/report/report.h"
#include "tools/sim/run/coverage.h"
#include "tools/sim/run/exit_status.h"
#include "tools/sim/run/record_stream.h"
#include "tools/sim/run/verdict.h"

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {

// The first target's output, kept in a temporary file rather than in memory:
// a run of millions of scans prints hundreds of megabytes.
struct KeptOutput {
    // Null when tmpfile fails; CompareSession checks this before any target runs.
    FILE *file = nullptr;

    // tmpfile opens a binary update file that the C library removes when it is closed.
    KeptOutput() : file(tmpfile()) {}
    ~KeptOutput()
    {
        if (file != nullptr)
            fclose(file);
    }
    // Copying is deleted because the destructor closes the FILE, so two copies would close it
    // twice.
    KeptOutput(const KeptOutput &) = delete;
    KeptOutput &operator=(const KeptOutput &) = delete;

    // Writes at the current position; CompareSession truncates and rewinds the file before a new
    // first target, so writes always start from the beginning.
    void Add(const std::string &text) { fwrite(text.data(), 1, text.size(), file); }

    // Copies the whole output, less its last `drop` bytes, to `out`.
    void CopyTo(FILE *out, long drop = 0)
    {
        // The flush makes ftell count bytes still buffered; the size is taken before rewinding.
        fflush(file);
        const long size = ftell(file);
        rewind(file);
        std::vector<char> buffer(1 << 16);
        // With drop = 3 and a 100-byte file, 97 bytes are copied. A drop larger than the size
        // copies nothing.
        for (long left = size - drop; left > 0;) {
            const size_t got = fread(buffer.data(), 1, std::min<size_t>(buffer.size(), static_cast<size_t>(left)), file);
            // A short read of zero (end of file or an error) ends the copy early and does not loop
            // forever.
            if (got == 0)
                break;
            fwrite(buffer.data(), 1, got, out);
            left -= static_cast<long>(got);
        }
    }
};

// Another target's output compared with the kept one line by line as it
// comes: whether they are the same, and the first few lines that differ.
class LineComparison {
public:
    // Borrows the kept FILE without owning it and rewinds it, so each new comparison reads from
    // the first kept line. Two comparisons alive together would share one read position.
    LineComparison(KeptOutput *reference, std::string referenceName, std::string name)
        : referenceName_(std::move(referenceName)), name_(std::move(name)), file_(reference->file)
    {
        fflush(file_);
        rewind(file_);
    }

    // Output arrives in chunks that can split a line anywhere; pending_ holds the unfinished part
    // until its newline arrives.
    void Add(const std::string &text)
    {
        for (char c : text) {
            if (c != '\n') {
                pending_ += c;
                continue;
            }
            Compare(pending_, true);
            pending_.clear();
        }
    }

    // After the last output: a partial last line, and the kept lines left.
    Json Finish()
    {
        // A last line without a newline is compared with ended = false, so it differs from a kept
        // line that had one even when the text matches.
        if (!pending_.empty())
            Compare(pending_, false);
        std::string a;
        bool ended;
        // Each kept line left unread is reported as missing from this target's output.
        while (NextReferenceLine(&a, &ended))
            Note("(no line)", a);
        return shown_;
    }

    bool Same() const { return same_; }

private:
    // Returns false only at end of file with nothing read. For example, a final "ab" with no
    // newline returns true with ended false.
    bool NextReferenceLine(std::string *line, bool *ended)
    {
        line->clear();
        *ended = false;
        int c;
        bool any = false;
        while ((c = fgetc(file_)) != EOF) {
            any = true;
            if (c == '\n') {
                *ended = true;
                return true;
            }
            *line += static_cast<char>(c);
        }
        return any;
    }

    void Compare(const std::string &line, bool ended)
    {
        std::string a;
        bool referenceEnded;
        // Once the kept output is used up, every further line from this target is reported as an
        // extra line.
        if (!NextReferenceLine(&a, &referenceEnded)) {
            Note(line, "(no line)");
            return;
        }
        // Lines count as equal only if both the text and the presence of a final newline match.
        if (a != line || referenceEnded != ended)
            Note(line, a);
        else
            ++number_;
    }

    // number_ goes up once per compared line, equal or not, so it is the 1-based line number. Only
    // the first 12 differences are kept, but same_ still turns false for every one.
    void Note(const std::string &line, const std::string &reference)
    {
        same_ = false;
        ++number_;
        if (shown_.size() < 12)
            shown_.push_back({{"line", number_}, {referenceName_, reference}, {name_, line}});
    }

    // The two target names serve as the JSON keys of each difference, which the text report reads
    // back with difference["from"] and difference["target"].
    std::string referenceName_, name_;
    FILE *file_;
    std::string pending_;
    size_t number_ = 0;
    bool same_ = true;
    Json shown_ = Json::array();
};

} // namespace

// Runs the program on each target in AllTargets order. Exit status: kExitBadInput for a bad
// program; kExitRunFailed when nothing ran or any target failed or differed;
// kExitExpectationFailed when any expectation failed; kExitNotAllCompared when fewer than two
// targets ran or any was skipped; otherwise 0.
int CompareSession(const SessionOptions &options, const Program &program, const std::vector<Problem> &problems)
{
    struct Outcome {
        std::string target;
        std::string err; // its warnings and failures
    };
    std::vector<Outcome> ran;
    KeptOutput kept; // the first target's output, which the others are compared with
    if (kept.file == nullptr) {
        fprintf(stderr, "zek-sim: --compare: no temporary file for the outputs\n");
        return kExitRunFailed;
    }
    // The targets whose output matched the first one's; the first target itself is always
    // included.
    Json same = Json::array();
    bool expectationFailed = false;
    // The report page is built from the first target that completes, and only that one.
    PageInput page;
    bool pageKept = false;
    Json skipped = Json::array(), failed = Json::array(), differ = Json::array();
    for (const std::string &target : AllTargets()) {
        std::vector<std::string> command;
        std::string why;
        // A target with no module, runner or emulator is listed as skipped with the reason, and
        // the loop moves on.
        if (!TargetCommand(target, options.launch, options.program, &command, &why)) {
            skipped.push_back({{"target", target}, {"reason", why}});
            continue;
        }
        Outcome outcome{target, ""};
        // The first target that runs is kept; each later one is compared
        // with it as it comes.  A target that fails is dropped.
        const bool first = ran.empty();
        // A first target that fails is not added to ran, so the next target becomes first. Its
        // partial output must therefore be truncated away before the new output is kept.
        if (first) {
            fflush(kept.file);
            if (ftruncate(fileno(kept.file), 0) != 0 || fseek(kept.file, 0, SEEK_SET) != 0) {
                fprintf(stderr, "zek-sim: --compare: the temporary file of the outputs cannot be reused\n");
                return kExitRunFailed;
            }
        }
        std::unique_ptr<LineComparison> comparison;
        // Built before the run, because its constructor rewinds the kept file to the first line.
        if (!first)
            comparison = std::make_unique<LineComparison>(&kept, ran[0].target, target);
        const Output into = [&](const std::string &text) {
            if (first)
                kept.Add(text);
            else
                comparison->Add(text);
        };
        CoverageView coverage(program);
        std::unique_ptr<RecordSink> shown;
        // In JSON mode the coverage is added as a member at the tail of the document, so it is
        // part of what the targets are compared on.
        if (options.json)
            shown = std::make_unique<JsonView>(into, [&](Json *tail) {
                if (options.coverage)
                    (*tail)["coverage"] = CoverageJson(coverage.rungs());
            });
        else
            shown = std::make_unique<TextView>(into, ProgramLeftWidth(program, options.trace), DataNameWidth(program),
                                               true);
        VerdictSink verdict;
        PageView pageView(page, ScansOf(program));
        std::vector<RecordSink *> views = {&verdict, &coverage, shown.get()};
        // The page view is added only while no page has been kept, so later targets do not rebuild
        // it.
        if (!options.report.empty() && !pageKept)
            views.push_back(&pageView);
        RecordFanOut fanOut(views);
        Budgets budgets(&fanOut);
        StreamRequest request{target, options.program, options.displayName, options.json, false, options.launch};
        std::string said;
        const int status = StreamRecord(request, problems, &budgets, &said);
        // A bad program ends the whole comparison at once, because every target would report the
        // same problems.
        if (status == kExitBadInput)
            return kExitBadInput; // a bad program: the same for every target, shown once
        // A failed run is recorded with the first line of its message. It is not added to ran, so
        // it takes no part in the comparison.
        if (status != kExitDone) {
            failed.push_back({{"target", target}, {"status", status},
                              {"message", said.empty() ? "no message" : said.substr(0, said.find('\n'))}});
            continue;
        }
        // Text-mode coverage goes through the same output, so it is compared line by line like the
        // rest.
        if (options.coverage && !options.json)
            into(CoverageText(coverage.rungs()));
        const Verdict &result = verdict.verdict();
        expectationFailed = expectationFailed || result.ExitStatus() == kExitExpectationFailed;
        // Disagreeing explanations list the target under failed, but its output is still compared
        // and the target still joins ran.
        if (result.ExitStatus() == kExitRunFailed)
            failed.push_back({{"target", target}, {"status", kExitRunFailed},
                              {"message", "the explained steps disagree with the module"}});
        // Warnings are gathered for every target, but only the first target's are printed, and
        // only in text mode.
        if (!options.json) {
            // Its warnings and failures, as a plain run gives them.
            for (const Warning &warning : result.warnings)
                outcome.err += FormatWarning(options.displayName, warning) + "\n";
            for (const ExpectationResult &failure : result.failed)
                outcome.err += FormatFailure(options.displayName, failure) + "\n";
        }
        outcome.err += ExplanationErrors(options.displayName, result.disagreements);
        // The counterexample comes only from the first target's failed expectations.
        if (first && !options.counterexample.empty() && !WriteCounterexample(options.counterexample, result.failed))
            return kExitRunFailed;
        if (!options.report.empty() && !pageKept) {
            page = pageView.input();
            page.hasCoverage = options.coverage;
            page.coverage = coverage.rungs();
            page.verdict = result.Summary();
            page.passed = result.ExitStatus() == kExitDone;
            pageKept = true;
        }
        if (first) {
            same.push_back(target);
        } else {
            // Finish must come before Same, so that kept lines this target never printed count as
            // differences.
            const Json lines = comparison->Finish();
            if (comparison->Same())
                same.push_back(target);
            else
                differ.push_back({{"target", target}, {"from", ran[0].target}, {"lines", lines}});
        }
        ran.push_back(std::move(outcome));
    }
    // No target ran and none failed, so all were skipped; the parse problems are then shown once,
    // as a plain run would show them.
    if (ran.empty() && failed.empty() && !problems.empty()) {
        fputs((options.json ? ProblemsJson(options.displayName, problems, program.problemsNotKept)
                            : ProblemsText(options.displayName, problems, program.problemsNotKept)).c_str(),
              options.json ? stdout : stderr);
        return kExitBadInput;
    }

    const bool allAgree = differ.empty() && failed.empty();
    // With fewer than two targets run there was nothing to compare against, even when all agree.
    const bool nothingCompared = ran.size() < 2;
    if (options.json) {
        // The first target's document, its closing "\n}\n" replaced by one
        // more member, "compare".
        const Json compare = {{"same", same}, {"differ", differ}, {"failed", failed}, {"skipped", skipped}};
        // dump(-1, ...) writes one line, and invalid UTF-8 is replaced so the dump cannot throw.
        const std::string member = "\"compare\": " + compare.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (ran.empty()) {
            printf("{\n %s\n}\n", member.c_str());
        } else {
            // Drops the three bytes "\n}\n" that close the first target's document and appends the
            // member in their place. For example, "{\n \"a\": 1\n}\n" becomes "{\n \"a\": 1,\n
            // \"compare\": ...\n}\n".
            kept.CopyTo(stdout, 3);
            printf(",\n %s\n}\n", member.c_str());
        }
    } else {
        if (!ran.empty()) {
            // stdout is flushed before anything goes to stderr, so on a shared terminal the output
            // comes before the warnings and the summary.
            kept.CopyTo(stdout);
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
        // Summary line: no target ran, only one target ran, or the list of targets with the same
        // output.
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
    // The kept page is relabelled as a comparison, and any disagreement or failure marks it as not
    // passed.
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
    // Disagreements and failures outrank expectation failures, which in turn outrank an incomplete
    // comparison.
    if (ran.empty() || !allAgree)
        return kExitRunFailed;
    if (expectationFailed)
        return kExitExpectationFailed;
    return nothingCompared || !skipped.empty() ? kExitNotAllCompared : 0;
}

} // namespace zeksim
