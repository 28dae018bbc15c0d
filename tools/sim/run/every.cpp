/*
 * Checks `for every`. PlanEvery chooses the input values to try: every combination when both the
 * count and the scans fit the limits, otherwise boundary values followed by seeded pseudo-random
 * samples. RunEvery splits the plan's indexes across threads, each with its own host and a lean
 * simulator that records only failed expectations. It then picks the failure nearest to zero, or
 * the first values when none failed. A last full run on the caller's host reports that case, with
 * the result, to the sink.
 */
#include "tools/sim/run/every.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <thread>

#include "tools/sim/run/simulator.h"

namespace zeksim {

namespace {

// A deterministic bit scrambler, so the same seed and index always give the same sample.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// The number of values in the inclusive range. For example, low -32768 and high 32767 gives 65536.
uint64_t Span(const EveryInput &input)
{
    return static_cast<uint64_t>(input.high - input.low) + 1;
}

// The values a sample always tries: the range's ends and their neighbours,
// and where they lie in it, the values where arithmetic changes behaviour.
std::vector<int64_t> Boundaries(const EveryInput &input)
{
    // Values outside the range are dropped later, so a single-value range keeps only low.
    std::vector<int64_t> values = {input.low, input.low + 1, input.high - 1, input.high};
    if (input.kind == EveryInput::Kind::Single) {
        // The powers of two from ldexpf(1, -149), the smallest positive subnormal single, up to
        // 2^127, with their negatives, as ordinals.
        for (int e = -149; e <= 127; ++e) {
            const float power = ldexpf(1.0f, e);
            values.push_back(SingleOrdinal(power));
            values.push_back(SingleOrdinal(-power));
        }
        for (int n = 0; n <= 16; ++n) {
            values.push_back(SingleOrdinal(n + 0.5f));
            values.push_back(SingleOrdinal(-(n + 0.5f)));
        }
        // Each named value is paired with its -v - 1 counterpart.
        const int64_t largestSubnormal = 0x007FFFFF, largest = 0x7F7FFFFF, infinity = 0x7F800000;
        for (int64_t v : {int64_t{0}, int64_t{-1}, largestSubnormal, -largestSubnormal - 1, largest, -largest - 1,
                          infinity, -infinity - 1})
            values.push_back(v);
    } else {
        for (int64_t v : {0, 1, -1, -32768, -32767, 32767, 32768, 65535})
            values.push_back(v);
    }
    std::vector<int64_t> kept;
    for (int64_t v : values) {
        if (v >= input.low && v <= input.high)
            kept.push_back(v);
    }
    // The list is sorted with duplicates removed, so lists[n][0] below is the smallest kept value.
    // It is never empty, because low is always in range.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// Sums the numbers of the scan steps, clamped to 1..INT32_MAX. A program without scan steps counts
// as 1, so the budget division below never divides by zero.
int ScansPerRun(const Program &program)
{
    int64_t scans = 0;
    for (const Step &step : program.steps)
        scans += step.kind == StepKind::Scan ? step.number : 0;
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(scans, INT32_MAX)));
}

// An input's value as `set` writes it.
Assignment ValueOf(const EveryInput &input, int64_t value)
{
    Assignment assignment;
    assignment.target = input.target;
    Literal literal;
    if (input.kind == EveryInput::Kind::Single) {
        literal.isSingle = true;
        literal.single = SingleOfOrdinal(value);
        literal.text = SingleText(literal.single);
    } else {
        // A word keeps only its low 16 bits, so -1 is stored as 65535, while its text keeps the
        // signed value. A bit is stored unchanged.
        literal.integer = input.kind == EveryInput::Kind::Bit ? value : (value & 0xFFFF);
        literal.text = std::to_string(value);
    }
    assignment.values.push_back(literal);
    return assignment;
}

// For example, "a=3 b=-1", in the plan's input order.
std::string ValuesText(const EveryPlan &plan, const std::vector<int64_t> &values)
{
    std::string text;
    for (size_t k = 0; k < values.size(); ++k)
        text += (k ? " " : "") + plan.inputs[k].target.text + "=" + ValueOf(plan.inputs[k], values[k]).values[0].text;
    return text;
}

// "values of raw", "combinations of a, b and c".
std::string WhatText(const EveryPlan &plan)
{
    if (plan.inputs.size() == 1)
        return "values of " + plan.inputs[0].target.text;
    std::string names;
    for (size_t k = 0; k < plan.inputs.size(); ++k)
        names += (k == 0 ? "" : k + 1 == plan.inputs.size() ? " and " : ", ") + plan.inputs[k].target.text;
    return "combinations of " + names;
}

// Nearest to zero first, then nearest to LOW, then the first tried.
struct Key {
    // Zero is the sum of absolute values and low is the sum of offsets from each input's low. The
    // index breaks ties, so the pick does not depend on how indexes were split between threads.
    double zero = 0, low = 0;
    uint64_t index = 0;
    bool operator<(const Key &other) const
    {
        if (zero != other.zero)
            return zero < other.zero;
        if (low != other.low)
            return low < other.low;
        return index < other.index;
    }
};

// A single is measured by its float magnitude, not its ordinal.
Key KeyOf(const EveryPlan &plan, const std::vector<int64_t> &values, uint64_t index)
{
    Key key;
    key.index = index;
    for (size_t k = 0; k < values.size(); ++k) {
        const EveryInput &input = plan.inputs[k];
        if (input.kind == EveryInput::Kind::Single) {
            key.zero += fabs(static_cast<double>(SingleOfOrdinal(values[k])));
        } else {
            const int64_t v = input.kind == EveryInput::Kind::Bit ? values[k] : values[k];
            key.zero += static_cast<double>(v < 0 ? -v : v);
        }
        key.low += static_cast<double>(values[k] - input.low);
    }
    return key;
}

// Keeps what a lean run's expectations found: the lines that failed.
class FailedLines : public RecordSink {
public:
    // Only expectations that were both checked and failed are kept.
    void Take(const Event &event) override
    {
        if (event.kind == EventKind::Expect && event.expectation.checked && !event.expectation.passed)
            lines.push_back(event.line);
    }
    std::vector<int> lines;
};

// The module put back as it was loaded, and the data as a new host's: the
// program mode gives the math status block back, Deinstall forgets it and
// Init with no options turns auto-acquire off.
void Restart(zekhost::ModuleHost &host)
{
    host.SetMode(kModeProgram);
    host.Deinstall();
    host.Init(0);
    host.ClearRecords();
    memset(host.Data(), 0, zekhost::ModuleHost::kDataSize);
}

// Each thread has its own result, so no state is shared until RunEvery merges them. Failing counts
// every failing index, and the other fields hold the one with the smallest key.
struct Worker {
    uint64_t failing = 0;
    bool any = false;
    Key best;
    std::vector<int64_t> values;
    std::vector<int> lines;
};

// Handles indexes first, first + step, and so on, so the threads together cover 0..count-1 exactly
// once. The simulator is checked once, then set lean for all its runs.
void Work(const Program &program, zekhost::ModuleHost &host, const EveryPlan &plan, uint64_t first,
          uint64_t step, Worker *worker)
{
    Simulator simulator(program, host);
    std::vector<Problem> problems;
    simulator.Check(&problems);
    simulator.SetLean(true);
    for (uint64_t index = first; index < plan.count; index += step) {
        const std::vector<int64_t> values = plan.At(index);
        std::vector<Assignment> assignments;
        for (size_t k = 0; k < values.size(); ++k)
            assignments.push_back(ValueOf(plan.inputs[k], values[k]));
        // The host is restarted before each index, so no run sees the data or records left by the
        // one before.
        Restart(host);
        simulator.SetEvery(assignments, {});
        FailedLines failed;
        simulator.Run(false, &failed);
        if (failed.lines.empty())
            continue;
        ++worker->failing;
        const Key key = KeyOf(plan, values, index);
        if (!worker->any || key < worker->best) {
            worker->any = true;
            worker->best = key;
            worker->values = values;
            worker->lines = failed.lines;
        }
    }
}

// The program with the counterexample's values set where `for every` stood,
// keeping of the expectations those that failed.
std::string CounterexampleText(const Program &program, const EveryPlan &plan, const std::vector<int64_t> &values,
                               const std::vector<int> &failedLines)
{
    // If several `for every` steps exist, the last one's line is used.
    int everyLine = 0;
    std::vector<int> expectLines;
    for (const Step &step : program.steps) {
        if (step.kind == StepKind::Every)
            everyLine = step.line;
        if (step.kind == StepKind::Expect)
            expectLines.push_back(step.line);
    }
    std::string text = "# a counterexample of line " + std::to_string(everyLine) + ": " + ValuesText(plan, values) + "\n";
    // The comments above the first statement describe the original.
    const auto commentOrBlank = [](const std::string &line) {
        const size_t at = line.find_first_not_of(" \t");
        return at == std::string::npos || line[at] == '#';
    };
    // The leading comment block and blank lines are skipped, because the header line above
    // replaces them.
    size_t first = 0;
    while (first < program.source.size() && commentOrBlank(program.source[first]))
        ++first;
    for (size_t k = first; k < program.source.size(); ++k) {
        const int line = static_cast<int>(k) + 1;
        // The `for every` line becomes one `set` per input, with the failing values.
        if (line == everyLine) {
            for (size_t n = 0; n < values.size(); ++n) {
                const Assignment value = ValueOf(plan.inputs[n], values[n]);
                text += "set " + plan.inputs[n].target.text + " = " + value.values[0].text + "\n";
            }
            continue;
        }
        const bool expect = std::find(expectLines.begin(), expectLines.end(), line) != expectLines.end();
        // Expectations that passed are dropped. Every other line is copied as written.
        if (expect && std::find(failedLines.begin(), failedLines.end(), line) == failedLines.end())
            continue;
        text += program.source[k] + "\n";
    }
    return text;
}

} // namespace

// An exact power of two from 2^25 (twice 16777216) up is written as "2^N". From 1e15 up, three
// significant digits are used. Anything smaller gets comma groups, so 1234567 gives "1,234,567"
// and 65536 gives "65,536".
std::string CountText(double count)
{
    const int exponent = ilogb(count);
    if (count >= 16777216.0 * 2 && ldexp(1.0, exponent) == count)
        return "2^" + std::to_string(exponent);
    if (count >= 1e15) {
        char text[32];
        snprintf(text, sizeof text, "%.3g", count);
        return text;
    }
    std::string digits = std::to_string(static_cast<uint64_t>(count));
    // Commas go in from the right, every three digits.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// When exhaustive, the index is read in mixed radix with the first input varying fastest. For
// example, spans 2 and 3 with index 4 give offsets 0 and 2. When sampled, the boundary rows come
// first and later indexes are hashed with the seed.
std::vector<int64_t> EveryPlan::At(uint64_t index) const
{
    std::vector<int64_t> values(inputs.size());
    if (exhaustive) {
        for (size_t k = 0; k < inputs.size(); ++k) {
            const uint64_t span = Span(inputs[k]);
            values[k] = inputs[k].low + static_cast<int64_t>(index % span);
            index /= span;
        }
        return values;
    }
    if (index < boundaries.size())
        return boundaries[index];
    for (size_t k = 0; k < inputs.size(); ++k)
        values[k] = inputs[k].low + static_cast<int64_t>(Mix(seed ^ Mix(index * 4 + k)) % Span(inputs[k]));
    return values;
}

// Total is a double so that a product of large spans cannot overflow. The plan is exhaustive only
// if it fits both kMostExhaustive and the scan budget.
EveryPlan PlanEvery(const Program &program, const EverySettings &settings)
{
    EveryPlan plan;
    plan.inputs = program.every;
    plan.seed = settings.seed;
    plan.total = 1;
    for (const EveryInput &input : plan.inputs)
        plan.total *= static_cast<double>(Span(input));
    const uint64_t scans = static_cast<uint64_t>(ScansPerRun(program));
    plan.exhaustive = plan.total <= static_cast<double>(kMostExhaustive) &&
                      plan.total * static_cast<double>(scans) <= static_cast<double>(kMostCheckedScans);
    if (plan.exhaustive) {
        plan.count = static_cast<uint64_t>(plan.total);
        return plan;
    }
    // Every combination of the inputs' boundaries when they are few, else
    // each input's boundaries with the others at their first.
    std::vector<std::vector<int64_t>> lists;
    double product = 1;
    for (const EveryInput &input : plan.inputs) {
        lists.push_back(Boundaries(input));
        product *= static_cast<double>(lists.back().size());
    }
    // Builds the full product one input at a time, with the first input varying slowest. For
    // example, {1, 2} and {5} give {1, 5} and {2, 5}.
    if (product <= 65536) {
        plan.boundaries = {{}};
        for (const std::vector<int64_t> &list : lists) {
            std::vector<std::vector<int64_t>> grown;
            for (const std::vector<int64_t> &partial : plan.boundaries) {
                for (int64_t v : list) {
                    grown.push_back(partial);
                    grown.back().push_back(v);
                }
            }
            plan.boundaries = grown;
        }
    } else {
        for (size_t k = 0; k < lists.size(); ++k) {
            for (int64_t v : lists[k]) {
                std::vector<int64_t> values;
                for (size_t n = 0; n < lists.size(); ++n)
                    values.push_back(n == k ? v : lists[n][0]);
                plan.boundaries.push_back(values);
            }
        }
    }
    // Never more scans than the budget, boundaries included: a long program
    // tries fewer combinations rather than run for hours.
    const uint64_t affordable = std::max<uint64_t>(kMostCheckedScans / scans, 1);
    // Boundary rows are counted toward the samples. For example, 1000 samples, 300 boundary rows
    // and 500 affordable runs give a count of 500: 300 boundary rows, then 200 seeded samples.
    plan.count = std::min<uint64_t>(std::max<uint64_t>(settings.samples, plan.boundaries.size()), affordable);
    if (plan.boundaries.size() > plan.count)
        plan.boundaries.resize(plan.count);
    return plan;
}

// Returns false only when makeHost fails for an extra thread, leaving its message in `error`. A
// failed expectation still returns true, because the failure is carried by the result in the last
// run.
bool RunEvery(const Program &program, zekhost::ModuleHost &host, const HostMaker &makeHost,
              const EverySettings &settings, bool trace, RecordSink *sink, std::string *error)
{
    const EveryPlan plan = PlanEvery(program, settings);
    // The Windows target's host (an i386 PE loader under qemu-i386) does not
    // come back from a second thread running a module copy: it runs the
    // check on one thread, whatever -j says.
    const uint64_t asked = host.target().binding == zekhost::Binding::Windows ? 1 : static_cast<uint64_t>(settings.threads);
    // There are never more threads than indexes to try, and always at least one.
    const uint64_t threads = std::max<uint64_t>(1, std::min<uint64_t>(asked, plan.count));
    std::vector<std::unique_ptr<zekhost::ModuleHost>> hosts;
    // Thread 0 uses the caller's host, and each other thread gets a host of its own.
    for (uint64_t t = 1; t < threads; ++t) {
        hosts.push_back(makeHost(error));
        if (!hosts.back())
            return false;
    }
    std::vector<Worker> workers(threads);
    std::vector<std::thread> running;
    for (uint64_t t = 1; t < threads; ++t)
        running.emplace_back(Work, std::cref(program), std::ref(*hosts[t - 1]), std::cref(plan), t, threads, &workers[t]);
    // The calling thread runs worker 0 while the others run.
    Work(program, host, plan, 0, threads, &workers[0]);
    for (std::thread &thread : running)
        thread.join();

    Worker found;
    for (const Worker &worker : workers) {
        found.failing += worker.failing;
        // Merging by key picks the same counterexample whatever the thread count.
        if (worker.any && (!found.any || worker.best < found.best)) {
            found.any = worker.any;
            found.best = worker.best;
            found.values = worker.values;
            found.lines = worker.lines;
        }
    }
    ExpectationResult result;
    const std::string what = WhatText(plan);
    const std::string seed = " (seed " + std::to_string(plan.seed) + ")";
    if (!found.any) {
        result.passed = true;
        result.note = plan.exhaustive ? "holds for all " + CountText(plan.total) + " " + what
                                      : "held for " + CountText(static_cast<double>(plan.count)) + " of " +
                                            CountText(plan.total) + " " + what + seed;
        // With no failure, the shown run uses the plan's first values.
        found.values = plan.At(0);
        result.note += "; shown: " + ValuesText(plan, found.values);
    } else {
        const std::string tried = plan.exhaustive ? "all " + CountText(plan.total) + " " + what
                                                  : CountText(static_cast<double>(plan.count)) + " " +
                                                        what.substr(0, what.find(' ')) + " tried of " +
                                                        CountText(plan.total) + ", seed " + std::to_string(plan.seed);
        result.passed = false;
        result.expected = "every expectation to hold";
        result.found = ValuesText(plan, found.values) + " fails (" +
                       (found.failing == 1 ? "the only one of " + tried
                                           : CountText(static_cast<double>(found.failing)) + " of " + tried +
                                                 "; shown: the one nearest to zero") + ")";
        result.counterexample = CounterexampleText(program, plan, found.values, found.lines);
    }
    std::vector<Assignment> assignments;
    for (size_t k = 0; k < found.values.size(); ++k)
        assignments.push_back(ValueOf(plan.inputs[k], found.values[k]));
    // The last run is not lean. It is restarted on the caller's host and traced to the sink, so
    // the report shows this case and carries the result.
    Restart(host);
    Simulator simulator(program, host);
    std::vector<Problem> problems;
    simulator.Check(&problems);
    simulator.SetEvery(assignments, result);
    simulator.Run(trace, sink);
    return true;
}

} // namespace zeksim
