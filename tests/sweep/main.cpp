// Exhaustive and dense sweeps of the handlers against the independent
// reference (reference), family by family.
//
//   zek-sweep --module libzek.so [--full] [--threads N] [--only NAME,...]
//   zek-sweep --count [--full] [--threads N] [--only NAME,...]
//
// Without --full a sample runs (every family, a few seconds per core).
// --count counts each family's checks without making them: no module is
// loaded and the reference computes nothing.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "families.h"
#include "module_access.h"
#include "reference_self_check.h"

namespace {

// Name, domain, and the check of one item (its calls against the reference).
const Family kFamilies[] = {
    // Every first operand (a sample) against every second, three kinds of Dest.
    {"mul", FirstOperands, CheckMUL},
    {"div", FirstOperands, CheckDIV},
    // Every divisor over dense dividends in the math register.
    {"ddv", EveryWord, CheckDDV},
    // Every integer source, then every (or a stride of) single pattern.
    {"abs", AbsSources, CheckABS},
    // ENC, DCD, SWP of every word.
    {"bits", EveryWord, CheckBits},
    // SQCW and SQCF over a grid of lengths and positions.
    {"sqc", SqcGrid, CheckSQC},
    // MUL, DIV, SCL, SCP of interesting singles and mixed operands.
    {"floats", RandomRuns, CheckFloats},
    // MUL and DIV with singles: every pattern (a spread in the sample)
    // against three others, every pair of exponent fields, every word
    // (a sample) against singles of every exponent.
    {"single-patterns", SinglePatternRuns, CheckSinglePatterns},
    {"single-exponents", ExponentPairs, CheckExponentPairs},
    {"single-words", WordsAgainstSingles, CheckWordsAgainstSingles},
    // SCL and SCP of random integers, with random upper halves.
    {"scale", RandomRuns, CheckScaleIntegers},
    // SCL and SCP on their integer paths against the double steps.
    {"scl", SclSources, CheckSCL},
    {"scl-offsets", SclPairs, CheckSCLOffsets},
    {"scp-ranges", ScpRangePairs, CheckSCPRanges},
    {"scp-random", ScpRandomRuns, CheckSCPRandom},
    // SCL and SCP with single operands; integer ones into a single near 0 and 1.
    {"scl-singles", SclSingleRuns, CheckSCLSingles},
    {"scp-singles", ScpSingleRuns, CheckSCPSingles},
    {"single-edges", ScaleSingleEdgeRuns, CheckScaleSingleEdges},
    // The double quotient SCP divides with, against the processor's divide.
    {"quotient", QuotientRuns, CheckQuotients},
    // SCL and SCP adding operands 33 binary places apart.
    {"apart-33", ApartBy33Runs, CheckApartBy33},
    // SCL into a single on both sides of the approximation's boundaries:
    // ties, distances around its bound, the edges of the single range.
    {"scl-approximation", SclApproximationRuns, CheckSCLApproximation},
};

struct Options {
    std::string modulePath;
    bool full = false;
    bool count = false;
    unsigned threads = std::thread::hardware_concurrency(); // or --threads
    std::set<std::string> only;
};

std::set<std::string> SplitAtCommas(const std::string &list)
{
    std::set<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        names.insert(list.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return names;
}

bool ParseOptions(int argc, char **argv, Options *options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--full") {
            options->full = true;
        } else if (arg == "--count") {
            options->count = true;
        } else if (arg == "--module" && i + 1 < argc) {
            options->modulePath = argv[++i];
        } else if (arg == "--threads" && i + 1 < argc) {
            options->threads = static_cast<unsigned>(atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            options->only = SplitAtCommas(argv[++i]);
        } else {
            fprintf(stderr, "usage: %s --module PATH | --count [--full] [--threads N] [--only mul,div,...]\n",
                    argv[0]);
            return false;
        }
    }
    if (options->modulePath.empty() && !options->count) {
        fprintf(stderr, "no --module given\n");
        return false;
    }
    if (options->threads == 0)
        options->threads = 1;
    return true;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options))
        return 2;

    // One module copy per thread; none for a count.
    std::vector<ModuleCopy *> copies;
    if (!options.count) {
        if (!ReferenceSelfCheck() || !ReferenceStepsCheck())
            return 1;
        for (unsigned i = 0; i < options.threads; ++i) {
            std::string error;
            ModuleCopy *copy = OpenModuleCopy(options.modulePath, &error);
            if (!copy) {
                fprintf(stderr, "loading copy %u of %s: %s\n", i, options.modulePath.c_str(), error.c_str());
                return 1;
            }
            copies.push_back(copy);
        }
    }

    const char *size = options.full ? "full" : "sample";
    if (options.count)
        printf("sweep (%s), checks counted, not made, on %u threads\n", size, options.threads);
    else
        printf("sweep (%s) of %s on %u threads\n", size, options.modulePath.c_str(), options.threads);
    uint64_t totalChecks = 0, totalFailures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Family &family : kFamilies) {
        if (!options.only.empty() && !options.only.count(family.name))
            continue;
        Tally tally;
        const auto begin = std::chrono::steady_clock::now();
        RunFamily(family, family.domain(options.full), copies, options.threads, &tally);
        printf("  %-11s %14llu checks %8llu failed %9.1f s\n", family.name,
               static_cast<unsigned long long>(tally.checks.load()),
               static_cast<unsigned long long>(tally.failures.load()), SecondsSince(begin));
        for (const std::string &report : tally.reports)
            printf("    MISMATCH %s\n", report.c_str());
        fflush(stdout);
        totalChecks += tally.checks;
        totalFailures += tally.failures;
    }
    const double seconds = SecondsSince(start);
    // Every row of the table is swept: a row no family calls fails the
    // whole sweep (without --only, which leaves families out on purpose).
    for (int row = 0; row < zekref::kInstructionCount && options.only.empty() && !options.count; ++row) {
        uint64_t calls = 0;
        for (const ModuleCopy *copy : copies)
            calls += CallsOfRow(copy, row);
        if (calls == 0) {
            printf("  no family called table row %d (%s): it is not swept\n", row, zekref::kMnemonics[row]);
            ++totalFailures;
        }
    }
    for (ModuleCopy *copy : copies) {
        if (MessagesSent(copy) != 0) {
            printf("  the module sent %zu messages during the sweep\n", MessagesSent(copy));
            ++totalFailures;
        }
        if (UnexpectedServiceCalls(copy) != 0) {
            printf("  the module called %zu other services during the sweep\n", UnexpectedServiceCalls(copy));
            ++totalFailures;
        }
        CloseModuleCopy(copy);
    }
    printf("sweep: %llu checks in %.1f s\n", static_cast<unsigned long long>(totalChecks), seconds);
    if (options.count)
        return 0;
    printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(totalChecks - totalFailures),
           static_cast<unsigned long long>(totalFailures));
    return totalFailures == 0 ? 0 : 1;
}
