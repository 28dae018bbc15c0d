// The test runner's results as JUnit XML, as CI servers read it.
#include "tools/sim/run/test_runner.h"

#include "tools/sim/report/markup.h"

#include <stdio.h>

namespace zeksim {

namespace {

// Text for XML content and attributes: each line made printable (control
// bytes and bytes that are not UTF-8 as \xNN, which XML 1.0 could not hold),
// the five special characters as entities.
std::string XmlText(const std::string &text)
{
    // Splits the text on newlines so that Printable sees one line at a time and the newlines
    // themselves survive. The `<=` bound also runs once for empty text and once for the empty tail
    // after a final newline.
    std::string printable;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        printable += Printable(text.substr(start, end - start), false);
        if (end < text.size())
            printable += '\n';
        start = end + 1;
    }
    return Escaped(printable);
}

// Always three decimals, e.g. 1.5 gives "1.500".
std::string Seconds(double seconds)
{
    char text[32];
    snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// What the run said besides its verdict: its warnings, the cost
// expectations it could not check, its coverage (test --coverage).
std::string SystemOut(const TestOutcome &outcome)
{
    std::string text;
    for (const std::string &warning : outcome.warnings)
        text += "warning: " + warning + "\n";
    if (outcome.notChecked > 0)
        text += std::to_string(outcome.notChecked) + (outcome.notChecked == 1 ? " cost expectation" : " cost expectations") +
                " not checked: instructions are counted on the ARM targets\n";
    if (outcome.covered)
        text += CoverageText(outcome.coverage);
    // Empty text gives no element at all, which lets a passing case close as a single self-closed
    // tag.
    return text.empty() ? "" : "      <system-out>" + XmlText(text) + "</system-out>\n";
}

std::string Testcase(const TestOutcome &outcome)
{
    std::string xml = "    <testcase classname=\"" + XmlText(outcome.target) + "\" name=\"" +
                      XmlText(outcome.program) + "\" time=\"" + Seconds(outcome.seconds) + "\"";
    const std::string out = SystemOut(outcome);
    // A passed case self-closes when there is nothing to add. A failed case is either a warnings
    // failure or a list of failed expectations, and an error falls through to the error element
    // below.
    switch (outcome.kind) {
    case TestOutcome::Kind::Passed:
        if (out.empty())
            return xml + "/>\n";
        return xml + ">\n" + out + "    </testcase>\n";
    case TestOutcome::Kind::Failed: {
        // Here the failure is the count of warnings alone; the warnings themselves appear in the
        // system-out that follows.
        if (outcome.warningsFailed)
            return xml + ">\n      <failure type=\"warning\" message=\"" +
                   std::to_string(outcome.warnings.size()) + (outcome.warnings.size() == 1 ? " warning" : " warnings") +
                   " (--warnings-as-errors)\"/>\n" + out + "    </testcase>\n";
        std::string body;
        for (const ExpectationResult &failure : outcome.failures)
            body += "line " + std::to_string(failure.line) + ", " + WhenChecked(failure.scan) + ": " + failure.text + ": expected " + failure.expected + ", found " + failure.found + "\n";
        // E.g. 2 failures of 5 gives "2 of 5 expectations failed".
        const std::string message = std::to_string(outcome.failures.size()) + " of " +
                                    std::to_string(outcome.expectations) +
                                    (outcome.expectations == 1 ? " expectation failed" : " expectations failed");
        return xml + ">\n      <failure type=\"expectation\" message=\"" + message + "\">" + XmlText(body) +
               "</failure>\n" + out + "    </testcase>\n";
    }
    case TestOutcome::Kind::Error:
        break;
    }
    std::string mistakes;
    // With one mistake or none, the loop does not run and the error element self-closes.
    for (size_t k = 0; outcome.mistakes.size() > 1 && k < outcome.mistakes.size(); ++k)
        mistakes += outcome.mistakes[k] + "\n";
    return xml + ">\n      <error type=\"exit status " + std::to_string(outcome.status) + "\" message=\"" +
           XmlText(outcome.error) + "\"" + (mistakes.empty() ? "/>" : ">" + XmlText(mistakes) + "</error>") +
           "\n    </testcase>\n";
}

} // namespace

// Each listed target becomes one testsuite with its own counts, and the root's counts are their
// sum. An outcome whose target is not listed appears in neither.
std::string JunitReport(const std::vector<TestOutcome> &outcomes, const std::vector<std::string> &targets)
{
    struct Counts {
        int tests = 0, failures = 0, errors = 0;
        double seconds = 0;
    };
    auto count = [](const TestOutcome &outcome, Counts *counts) {
        ++counts->tests;
        // A bool adds as 0 or 1, so only outcomes of that kind are counted.
        counts->failures += outcome.kind == TestOutcome::Kind::Failed;
        counts->errors += outcome.kind == TestOutcome::Kind::Error;
        counts->seconds += outcome.seconds;
    };
    auto attributes = [](const Counts &counts) {
        return " tests=\"" + std::to_string(counts.tests) + "\" failures=\"" + std::to_string(counts.failures) +
               "\" errors=\"" + std::to_string(counts.errors) + "\" time=\"" + Seconds(counts.seconds) + "\"";
    };
    Counts all;
    std::string suites;
    for (const std::string &target : targets) {
        Counts counts;
        std::string cases;
        for (const TestOutcome &outcome : outcomes) {
            if (outcome.target != target)
                continue;
            count(outcome, &counts);
            count(outcome, &all);
            cases += Testcase(outcome);
        }
        suites += "  <testsuite name=\"" + XmlText(target) + "\"" + attributes(counts) + ">\n" + cases +
                  "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"zek-sim test\"" + attributes(all) +
           ">\n" + suites + "</testsuites>\n";
}

} // namespace zeksim
