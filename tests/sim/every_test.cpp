// The checks over every scan (`expect always`) and over every input (`for
// every`): their syntax and its mistakes, and what runs print and exit with,
// through the command line.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/read/program.h"
#include "tools/sim/run/every.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/run/simulator.h"

#include "tests/sim/problem_case.h"

namespace {

using namespace zeksim;

const ProblemCase kProblems[] = {
    {"word a\nexpect always", 2, 14, "expected what must hold after every scan, such as 'expect always level in 0..100'"},
    {"expect always cost <= 5\nscan", 1, 15,
     "a budget already bounds every scan before it: write 'expect cost <= N' after the last scan, without 'always'"},
    {"word a\nscan\nexpect always a = 1", 3, 1, "'expect always' checks every scan after it, and no scan follows it"},
    {"word a\nexpect always b = 1\nscan", 2, 15, "unknown name 'b' (declare it with word, single, file or control first)"},
    {"word always", 1, 6, "'always' is a keyword and cannot name data"},
    {"word every", 1, 6, "'every' is a keyword and cannot name data"},
    {"word a\nfor a in 0..1", 2, 5, "expected 'every' after 'for', as in 'for every raw in 0..4095', got 'a'"},
    {"word a\nfor every", 2, 10, "expected an input to check over, such as 'raw in 0..4095'"},
    {"word a\nfor every b in 0..1", 2, 11, "unknown name 'b' (declare it with word, single, file or control first)"},
    {"word a\nfor every a 0..1", 2, 13, "expected 'in' and a range LOW..HIGH after a, got '0..1'"},
    {"word a\nfor every a in", 2, 15, "expected a range LOW..HIGH after 'in', such as 0..4095"},
    {"word a\nfor every a in 9..1", 2, 16, "expected LOW no greater than HIGH, got 9..1"},
    {"word a\nfor every a in 0..70000", 2, 19, "expected an integer bound -32768..65535 for a word, got 70000"},
    {"word a\nfor every a in -1..0xFFFF", 2, 16,
     "a word range with a bound above 32767 or in hex is unsigned: it cannot have a negative bound, got -1..0xFFFF"},
    {"word a\nfor every a.0 in 0..2", 2, 21, "expected a bit value (0 or 1, on or off), got '2'"},
    {"single s\nfor every s in 0.0..nan", 2, 21, "a range cannot end in nan: no number lies beside a NaN"},
    {"single s\nfor every s in 1.0..-1.0", 2, 16, "expected LOW no greater than HIGH, got 1.0..-1.0"},
    {"file f[2]\nfor every f in 0..1", 2, 11, "'for every' runs over a word, a bit or a single, got 'f'"},
    {"for every flags in 0..1", 1, 11, "'for every' runs over a word, a bit or a single, got 'flags'"},
    {"word a\nword b\nfor every a in 0..1 b in 0..1", 3, 21, "expected 'and' and another input, or the end of the line, got 'b'"},
    {"word a\nfor every a in 0..1 and a in 2..3", 2, 25, "a is named twice in 'for every'"},
    {"word a\nfor every a.0 and a.1 and a.2 and a.3", 2, 31, "'for every' takes at most 3 inputs"},
    {"word a\nfor every a.0\nfor every a.1\nexpect a = 0", 3, 1,
     "a program has one 'for every' (line 2): name its inputs in it, joined by 'and'"},
    {"word a\nfor every a in 0..1\nscan", 2, 1,
     "'for every' checks the program's expectations, and it has none: add 'expect' or 'expect always' lines"},
    {"word a\nfor every a in 0..1\nscan\nexpect cost <= 5", 4, 1,
     "a budget is counted in one run, and 'for every' (line 2) runs the program many times"},
};

TEST(Every, SyntaxProblemsAreReportedWithTheirPlace)
{
    ExpectFirstProblems(kProblems);
}

// Singles in order of their ordinals, both zeros apart, every one once.
TEST(Every, SingleOrdinalsNumberTheSinglesInOrder)
{
    // The values climb from -inf to +inf through the largest finite magnitudes, 1.0, the least
    // subnormal of each sign and both zeros. A mapping that keeps the order of singles must
    // therefore give them strictly increasing ordinals.
    const float values[] = {-INFINITY, -3.4028235e38f, -1.0f, -1e-45f, -0.0f, 0.0f, 1e-45f, 1.0f, 3.4028235e38f, INFINITY};
    for (size_t k = 0; k < std::size(values); ++k) {
        const int64_t ordinal = SingleOrdinal(values[k]);
        const float back = SingleOfOrdinal(ordinal);
        // The round trip is compared by bytes rather than with ==, because -0.0f == 0.0f would let
        // a lost sign pass.
        EXPECT_EQ(memcmp(&back, &values[k], sizeof back), 0) << values[k];
        // From the second value on, each ordinal must exceed the one before it, which checks the
        // whole list for strict order.
        if (k > 0)
            EXPECT_LT(SingleOrdinal(values[k - 1]), ordinal) << values[k];
    }
    // The two zeros get neighbouring ordinals, with -0.0 just below 0.0, so each has an ordinal of
    // its own and a range can tell them apart.
    EXPECT_EQ(SingleOrdinal(-0.0f), -1);
    EXPECT_EQ(SingleOrdinal(0.0f), 0);
}

// A sample tries every boundary first, whatever the seed: the ends, zero
// and its neighbours, and the word limits.
TEST(Every, ASampleTriesTheBoundariesFirst)
{
    Program program;
    std::vector<Problem> problems;
    // The word range holds 65,536 values and the single range far more. Their product exceeds the
    // 100,000 samples asked for, so the plan must sample rather than try every combination.
    ASSERT_TRUE(ParseProgram("p.sim", "word a\nsingle s\nfor every a in -32768..32767 and s in -2.0..2.0\nexpect a = 0\n",
                             HostDataArea(), &program, &problems));
    EverySettings settings;
    settings.samples = 100000;
    settings.seed = 99;
    const EveryPlan plan = PlanEvery(program, settings);
    // When the plan samples, its count is the number of samples requested, not the size of the
    // whole space.
    EXPECT_FALSE(plan.exhaustive);
    EXPECT_EQ(plan.count, 100000u);
    std::vector<int64_t> words;
    std::vector<float> singles;
    // Only the first plan.boundaries.size() entries are read. At(k) yields one value per input, in
    // the order the 'for every' names them: the word first, then the single as an ordinal that
    // SingleOfOrdinal turns back into a float.
    for (uint64_t k = 0; k < plan.boundaries.size(); ++k) {
        words.push_back(plan.At(k)[0]);
        singles.push_back(SingleOfOrdinal(plan.At(k)[1]));
    }
    // The word boundaries are both ends, their inner neighbours, and zero with its neighbours.
    for (int64_t word : {-32768, -32767, -1, 0, 1, 32766, 32767})
        EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
    // All of these must appear among the boundaries: both ends, both zeros, the least subnormal of
    // each sign, and the least normal single 1.17549435e-38f.
    for (float single : {-2.0f, -0.0f, 0.0f, 1e-45f, -1e-45f, 0.5f, 1.5f, -1.5f, 1.17549435e-38f, 2.0f, 0x1p-100f})
        EXPECT_NE(std::find(singles.begin(), singles.end(), single), singles.end()) << single;
}

TEST(Every, CountsReadAsPeopleWriteThem)
{
    // Counts are grouped by thousands with commas, so 16777216 reads 16,777,216.
    EXPECT_EQ(CountText(4096), "4,096");
    EXPECT_EQ(CountText(16777216), "16,777,216");
    // 4294967296 is exactly 2^32 and prints that way, while 2130706434, of similar size, is
    // written out in full. That second number is the count of singles from -1.0 to 1.0:
    // 1,065,353,216 on each side of zero (the bit pattern of 1.0 is 0x3F800000), plus both zeros.
    EXPECT_EQ(CountText(4294967296.0), "2^32");
    EXPECT_EQ(CountText(2130706434.0), "2,130,706,434");
}

// --- Through the command line --------------------------------------------------

class EveryCommandLine : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in the buffer with the created directory's name, so dir names a
    // fresh directory for each test. If the directory cannot be made, the ASSERT ends the test
    // before any run.
    void SetUp() override
    {
        char pattern[] = "/tmp/zek-every-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // Removes the directory together with everything the runs wrote into it.
    void TearDown() override { RunCommand({"rm", "-rf", dir}); }

    // Replaces each {P}, {C} and {M} with the program path, the counterexample path and the module
    // path. This lets the tables state exact messages that contain the per-test directory.
    std::string Expand(std::string text) const
    {
        for (const auto &[key, value] : {std::pair<std::string, std::string>{"{P}", dir + "/p.sim"},
                                         {"{C}", dir + "/c.sim"}, {"{M}", ZEK_SIM_MODULE}}) {
            // The search resumes after the inserted text, so a replacement that itself contains
            // the key is not expanded again.
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
                text.replace(at, key.size(), value);
        }
        return text;
    }

    // Rewrites p.sim on every call, so each run sees only its own program. The expanded options go
    // between the fixed prefix and the program path: {"--samples", "50"} becomes the binary,
    // --module and the module path, then --samples 50, then dir/p.sim.
    RunResult Sim(const std::string &program, std::vector<std::string> arguments)
    {
        std::ofstream(dir + "/p.sim") << program;
        for (std::string &argument : arguments)
            argument = Expand(argument);
        arguments.insert(arguments.begin(), {ZEK_SIM_BINARY, "--module", ZEK_SIM_MODULE});
        arguments.push_back(dir + "/p.sim");
        return RunCommand(arguments);
    }

    // Returns the file's whole contents, or an empty string when the file cannot be opened.
    std::string Read(const std::string &name) const
    {
        std::ifstream in(dir + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The temporary directory of the current test, set in SetUp.
    std::string dir;
};

// One run through the command line: the program, the options placed before its path, and the
// expected exit status, stdout and stderr. The expected status is 0 when every expectation held, 4
// when one failed, and 2 when the options were refused.
struct RunCase {
    const char *program;
    std::vector<std::string> options;
    int status;
    const char *out; // after the version line
    const char *err;
};

#define HEAD "init                              result 0     \"ZEK     : Init OK\"\n" \
             "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
// Appended to each refusal of the command line, after the reason.
#define USAGE_HINT " (zek-sim --help lists the options)\n"

const RunCase kRunCases[] = {
    // expect always: the first scan that broke it, and the value found; or
    // the scans it held after.  for every: all combinations (a bit needs no
    // range), a failure reduced to the one nearest to zero, a seeded sample
    // that finds a boundary (ABS -32768) or the least subnormal, and the
    // mistakes of its options.
    {"word a\n"
     "word b\n"
     "init\n"
     "mode RUN\n"
     "scan\n"
     "expect always b in 0..2\n"
     "rung DCD a b\n"
     "scan 4 ramp a 0..3\n",
     {}, 4,
     "init                              result 0     \"ZEK     : Init OK\"\n"
     "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
     "scan 1                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 2  a=0                       flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  b                       1  0x0001\n"
     "scan 3  a=1                       flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  b                       2  0x0002\n"
     "scan 4  a=2                       flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  b                       4  0x0004\n"
     "scan 5  a=3                       flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  b                       8  0x0008\n"
     "expect always b in 0..2           FAILED: expected 0..2, found 4 0x0004 after scan 4\n",
     "{P}:6: expectation failed after scan 4: expect always b in 0..2: expected 0..2, found 4 0x0004 after scan 4\n"},
    {"word b\n"
     "init\n"
     "mode RUN\n"
     "expect always flags = ----\n"
     "expect always b = 8\n"
     "rung DCD 3 b\n"
     "scan 2\n",
     {}, 0,
     "init                              result 0     \"ZEK     : Init OK\"\n"
     "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
     "scan 1                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  b                       8  0x0008\n"
     "scan 2                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "expect always flags = ----        ok: held after scans 1..2\n"
     "expect always b = 8               ok: held after scans 1..2\n",
     ""},
    {"word a\n"
     "word b\n"
     "for every a in 0..15 and a.15\n"
     "init\n"
     "mode RUN\n"
     "rung DCD a b\n"
     "scan\n"
     "expect b in 1..0x8000\n",
     {}, 0,
     "for every a in 0..15 and a.15     ok: holds for all 32 combinations of a and a.15; shown: a=0 a.15=0\n"
     "init                              result 0     \"ZEK     : Init OK\"\n"
     "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
     "scan 1                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  b                       1  0x0001\n"
     "expect b in 1..0x8000             ok\n",
     ""},
    {"word span\n"
     "word q\n"
     "for every span in -100..100\n"
     "init\n"
     "mode RUN\n"
     "rung DIV 1000 span q\n"
     "scan\n"
     "expect q in -100..100\n",
     {}, 4,
     "for every span in -100..100       FAILED: expected every expectation to hold, found span=0 fails (19 of all 201 values of span; shown: the one nearest to zero)\n"
     "  counterexample:\n"
     "    # a counterexample of line 3: span=0\n"
     "    word span\n"
     "    word q\n"
     "    set span = 0\n"
     "    init\n"
     "    mode RUN\n"
     "    rung DIV 1000 span q\n"
     "    scan\n"
     "    expect q in -100..100\n"
     "init                              result 0     \"ZEK     : Init OK\"\n"
     "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
     "scan 1                            flags -V--  math 0x7FFF:0x0000 =  2147418112  fault 1\n"
     "  q                   32767  0x7FFF\n"
     "expect q in -100..100             FAILED: expected -100..100, found 32767 0x7FFF\n",
     "{P}:3: expectation failed before the first scan: for every span in -100..100: expected every expectation to hold, found span=0 fails (19 of all 201 values of span; shown: the one nearest to zero)\n"
     "{P}:8: expectation failed after scan 1: expect q in -100..100: expected -100..100, found 32767 0x7FFF\n"},
    {"word a\n"
     "word b\n"
     "word c\n"
     "for every a in -32768..32767 and b in -32768..32767\n"
     "init\n"
     "mode RUN\n"
     "rung DCD a c\n"
     "expect always c in 1..0x8000\n"
     "scan\n",
     {"--samples", "1000", "--seed", "7"}, 0,
     "for every a in -32768..32767 and b in -32768..32767 ok: held for 1,000 of 2^32 combinations of a and b (seed 7); shown: a=-32768 b=-32768\n"
     "init                              result 0     \"ZEK     : Init OK\"\n"
     "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
     "scan 1                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  c                       1  0x0001\n"
     "expect always c in 1..0x8000      ok: held after scan 1\n",
     ""},
    {"word a\n"
     "word b\n"
     "word c\n"
     "for every a in -32768..32767 and c in -32768..32767\n"
     "init\n"
     "mode RUN\n"
     "rung ABS a b\n"
     "expect always flags = ----\n"
     "scan\n",
     {"--samples", "50"}, 4,
     "for every a in -32768..32767 and c in -32768..32767 FAILED: expected every expectation to hold, found a=-32768 c=0 fails (7 of 50 combinations tried of 2^32, seed 1; shown: the one nearest to zero)\n"
     "  counterexample:\n"
     "    # a counterexample of line 4: a=-32768 c=0\n"
     "    word a\n"
     "    word b\n"
     "    word c\n"
     "    set a = -32768\n"
     "    set c = 0\n"
     "    init\n"
     "    mode RUN\n"
     "    rung ABS a b\n"
     "    expect always flags = ----\n"
     "    scan\n"
     "init                              result 0     \"ZEK     : Init OK\"\n"
     "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
     "scan 1                            flags -V--  math 0x0000:0x0000 =           0  fault 0\n"
     "  b                  -32768  0x8000\n"
     "expect always flags = ----        FAILED: expected ----, found -V-- after scan 1\n",
     "{P}:4: expectation failed before the first scan: for every a in -32768..32767 and c in -32768..32767: expected every expectation to hold, found a=-32768 c=0 fails (7 of 50 combinations tried of 2^32, seed 1; shown: the one nearest to zero)\n"
     "{P}:8: expectation failed after scan 1: expect always flags = ----: expected ----, found -V-- after scan 1\n"},
    {"single s\n"
     "single out\n"
     "for every s in -1.0..1.0\n"
     "init\n"
     "mode RUN\n"
     "rung MUL s 1.0 out\n"
     "scan\n"
     "expect out in 0.0..1.0\n",
     {"--samples", "500", "-j", "3"}, 4,
     "for every s in -1.0..1.0          FAILED: expected every expectation to hold, found s=-1e-45 fails (247 of 500 values tried of 2,130,706,434, seed 1; shown: the one nearest to zero)\n"
     "  counterexample:\n"
     "    # a counterexample of line 3: s=-1e-45\n"
     "    single s\n"
     "    single out\n"
     "    set s = -1e-45\n"
     "    init\n"
     "    mode RUN\n"
     "    rung MUL s 1.0 out\n"
     "    scan\n"
     "    expect out in 0.0..1.0\n"
     "init                              result 0     \"ZEK     : Init OK\"\n"
     "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
     "scan 1                            flags ---S  math 0x0000:0x0000 =           0  fault 0\n"
     "  out                -1e-45\n"
     "expect out in 0.0..1.0            FAILED: expected 0.0..1.0, found -1e-45 0x80000001\n",
     "{P}:3: expectation failed before the first scan: for every s in -1.0..1.0: expected every expectation to hold, found s=-1e-45 fails (247 of 500 values tried of 2,130,706,434, seed 1; shown: the one nearest to zero)\n"
     "{P}:8: expectation failed after scan 1: expect out in 0.0..1.0: expected 0.0..1.0, found -1e-45 0x80000001\n"},
    {"word a\n"
     "for every a in 0..1\n"
     "expect a = 0\n",
     {"-j", "0"}, 2,
     "",
     "zek-sim: -j needs a whole number 1..256, got '0' (zek-sim --help lists the options)\n"},
    {"word a\n"
     "for every a in 0..1\n"
     "expect a = 0\n",
     {"--seed", "x"}, 2,
     "",
     "zek-sim: --seed needs a whole number 0..18446744073709551615, got 'x' (zek-sim --help lists the options)\n"},
    {"word a\n"
     "for every a in 0..1\n"
     "expect a = 0\n",
     {"--samples", "4294967297"}, 2,
     "",
     "zek-sim: --samples needs a whole number 1..4294967296, got '4294967297' (zek-sim --help lists the options)\n"},
    {"word a\n"
     "for every a in 0..1\n"
     "expect a = 0\n",
     {"--samples", "0"}, 2,
     "",
     "zek-sim: --samples needs a whole number 1..4294967296, got '0' (zek-sim --help lists the options)\n"},
    {"word a\n"
     "for every a in 0..1\n"
     "expect a = 0\n",
     {"-j", "2", "-j", "3"}, 2,
     "",
     "zek-sim: -j is given more than once (zek-sim --help lists the options)\n"},
};

// In the sampled cases the boundaries come first. ABS of -32768 has no positive word and sets V,
// and c=0 is the combination nearest zero with that a. For the singles, -0.0 passes 0.0..1.0, so
// the least negative subnormal, -1e-45, is the failure nearest zero.
TEST_F(EveryCommandLine, EachRunPrintsExactlyThisAndExits)
{
    for (const RunCase &c : kRunCases) {
        const RunResult run = Sim(c.program, c.options);
        // The version line heads every run that gets as far as loading the module.
        const std::string header = "module version: " ZEK_VERSION "\n";
        // The error stream is appended, so a wrong status shows its reason.
        EXPECT_EQ(run.status, c.status) << c.program << run.err;
        // An empty expected out means no output at all, not even the version line, as happens for
        // refused options.
        EXPECT_EQ(run.out, *c.out ? header + Expand(c.out) : "") << c.program;
        EXPECT_EQ(run.err, Expand(c.err)) << c.program;
    }
}

// The counterexample file: the program with the failing values set, which
// fails the same way when run on its own; the JSON carries the check's
// result; -j spreads the runs without changing a word of the output.
TEST_F(EveryCommandLine, TheCounterexampleRunsOnItsOwnAndTheThreadsAgree)
{
    const std::string program = "word span\nword q\nfor every span in -100..100\ninit\nmode RUN\n"
                                "rung DIV 1000 span q\nexpect always flags = ----\nscan\nexpect q in -10..10\n"
                                "expect q.15 = 0\n";
    const RunResult run = Sim(program, {"--counterexample", "{C}"});
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(Read("c.sim"), "# a counterexample of line 3: span=0\nword span\nword q\nset span = 0\ninit\nmode RUN\n"
                             "rung DIV 1000 span q\nexpect always flags = ----\nscan\nexpect q in -10..10\n");
    // Runs the written file as a program of its own, with no option but the module.
    const RunResult again = RunCommand({ZEK_SIM_BINARY, "--module", ZEK_SIM_MODULE, dir + "/c.sim"});
    EXPECT_EQ(again.status, 4);
    EXPECT_EQ(again.err, dir + "/c.sim:10: expectation failed after scan 1: expect q in -10..10: expected -10..10, found "
                               "32767 0x7FFF\n" + dir + "/c.sim:8: expectation failed after scan 1: expect always "
                               "flags = ----: expected ----, found -V-- after scan 1\n");

    const RunResult json = Sim(program, {"--json", "-j", "3"});
    EXPECT_EQ(json.status, 4);
    const nlohmann::json report = nlohmann::json::parse(json.out);
    const nlohmann::json &check = report["expectations"][0];
    EXPECT_EQ(check["text"], "for every span in -100..100");
    EXPECT_EQ(check["passed"], false);
    EXPECT_EQ(check["found"], "span=0 fails (196 of all 201 values of span; shown: the one nearest to zero)");
    EXPECT_EQ(check["counterexample"], Read("c.sim"));

    // 201 samples equal the 201 values of span, while 20 fall short of them. For each, one thread
    // and three must give identical stdout and stderr, so the chosen counterexample and the counts
    // cannot depend on how the runs were spread.
    for (const char *samples : {"201", "20"}) {
        const RunResult one = Sim(program, {"--samples", samples});
        const RunResult three = Sim(program, {"--samples", samples, "-j", "3"});
        EXPECT_EQ(one.out, three.out) << samples;
        EXPECT_EQ(one.err, three.err) << samples;
    }
    // A check that holds leaves the file as it is.
    const RunResult holds = Sim("word a\nfor every a in 0..3\nexpect a in 0..3\n", {"--counterexample", "{C}"});
    EXPECT_EQ(holds.status, 0) << holds.err;
    EXPECT_NE(Read("c.sim").find("span=0"), std::string::npos);
}

// A long program tries fewer combinations, and --cost does not count a check.
TEST_F(EveryCommandLine, AHugeCheckIsBoundedAndCostIsRefused)
{
    Program program;
    std::vector<Problem> problems;
    // Three singles, each over -inf..inf, with a million scans in every run.
    ASSERT_TRUE(ParseProgram("p.sim", "single x\nsingle y\nsingle z\nfor every x in -inf..inf and y in -inf..inf and "
                             "z in -inf..inf\nexpect x = 0.0\nscan 1000000\n", HostDataArea(), &program, &problems));
    const EveryPlan plan = PlanEvery(program, EverySettings{});
    EXPECT_FALSE(plan.exhaustive);
    // 2^24 is 16,777,216 scans, and at 1,000,000 scans a run only 16 whole runs fit.
    EXPECT_EQ(plan.count, 16u); // 2^24 scans in all
    // Each -inf..inf range holds 4,278,190,082 non-NaN singles: 2,139,095,040 bit patterns on each
    // side of zero up to the infinity, plus both zeros. The cube of that is about 7.83e+28, which
    // prints in exponent form.
    EXPECT_EQ(CountText(plan.total), "7.83e+28");
    // The combination of --cost and 'for every' is refused with status 2 before any run.
    const RunResult run = Sim("word a\nfor every a in 0..1\nexpect a = 0\n", {"--cost", "--target", "arm-eabi4"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "zek-sim: --cost counts one run, and 'for every' runs the program many times" USAGE_HINT);
    // Without a 'for every' there is nothing for --counterexample to write, so it is refused with
    // status 2.
    const RunResult none = Sim("word a\nexpect a = 0\n", {"--counterexample", "{C}"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "zek-sim: --counterexample writes what 'for every' finds, and the program has no 'for every'"
                        USAGE_HINT);
}

} // namespace
