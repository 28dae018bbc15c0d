// Programs that check themselves: the syntax of `expect` and `scan ... ramp`,
// what a run with expectations prints and its exit status, and the test
// runner `zek-sim test` with its JUnit report, all through the command line.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/read/program.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/run/simulator.h"

#include "tests/sim/problem_case.h"

namespace {

using namespace zeksim;

const ProblemCase kExpectProblems[] = {
    {"expect", 1, 7, "expected what to check after 'expect', such as 'expect speed = 10'"},
    {"expect speed = 1", 1, 8, "unknown name 'speed' (declare it with word, single, file or control first)"},
    {"word a\nexpect a", 2, 9, "expected '=' or 'in' after a at the end of the line"},
    {"word a\nexpect a =", 2, 11, "expected a value after '='"},
    {"word a\nexpect a = 70000", 2, 12, "expected a 16-bit value (-32768..65535 or 0x0000..0xFFFF), got 70000"},
    {"word a\nexpect a = 1.5", 2, 12, "expected a 16-bit integer, got the single 1.5"},
    {"single s\nexpect s = 0x10", 2, 12, "expected a decimal number for a single, got 0x10"},
    {"word a\nexpect a.3 = 2", 2, 14, "expected a bit value (0 or 1, on or off), got '2'"},
    {"file f[2]\nexpect f = 1 2 3", 2, 16, "expected at most 2 values for f, got 3"},
    {"expect flags = -X--", 1, 16,
     "expected the four flags as the output shows them (C V Z S in this order, '-' where clear, such as -V-S), got '-X--'"},
    {"expect flags = V---", 1, 16,
     "expected the four flags as the output shows them (C V Z S in this order, '-' where clear, such as -V-S), got 'V---'"},
    {"expect flags = ---- ----", 1, 21, "expected the end of the line after the flags, got '----'"},
    {"word a\nexpect a in", 2, 12, "expected a range LOW..HIGH after 'in', such as 0..100"},
    {"word a\nexpect a in 5", 2, 13, "expected a range LOW..HIGH, such as 0..100, got '5'"},
    {"word a\nexpect a in 1..", 2, 13, "expected a range LOW..HIGH, such as 0..100, got '1..'"},
    {"word a\nexpect a in 9..1", 2, 13, "expected LOW no greater than HIGH, got 9..1"},
    {"word a\nexpect a in -1..0x10", 2, 13,
     "a word range with a bound above 32767 or in hex is unsigned: it cannot have a negative bound, got -1..0x10"},
    {"word a\nexpect a in 0..70000", 2, 16, "expected an integer bound -32768..65535 for a word, got 70000"},
    {"word a\nexpect a in 0..1.5", 2, 16, "expected an integer bound -32768..65535 for a word, got 1.5"},
    {"single s\nexpect s in 0.0..nan", 2, 18, "a range cannot end in nan: no number lies beside a NaN"},
    {"word a\nexpect a.0 in 0..1", 2, 8, "a range checks a word, a single or the math register, got 'a.0'"},
    {"file f[2]\nexpect f in 0..1", 2, 8, "a range checks a word, a single or the math register, got 'f'"},
    {"word a\nexpect a in 0..1 2", 2, 18, "expected the end of the line after the range, got '2'"},
    {"expect cost <= 10", 1, 1, "expect cost checks the scans before it, and no scan comes before it"},
    {"scan\nexpect cost", 2, 12, "expected '<=' and a number of instructions at the end of the line"},
    {"scan\nexpect cost < 10", 2, 13, "expected '<=' and a number of instructions, got '<'"},
    {"scan\nexpect cost <= -1", 2, 16, "expected a number of instructions (0..2147483647), got '-1'"},
    {"scan\nexpect cost <= 0x10", 2, 16, "expected a number of instructions (0..2147483647), got '0x10'"},
    {"scan\nexpect cost <=", 2, 15, "expected a number of instructions after '<='"},
    {"scan\nexpect cost rung", 2, 17, "expected a rung number after 'rung'"},
    {"scan\nexpect cost rung 0 <= 5", 2, 18, "expected a rung number (from 1), got '0'"},
    {"scan\nexpect cost rung 1 <= 5", 2, 18, "rung 1 does not run in the last scan, which runs no rung"},
    {"word a\nrung DCD 1 a\nscan\nrung DCD 2 a\nexpect cost rung 2 <= 5", 5, 18,
     "rung 2 does not run in the last scan, which runs rungs 1..1"},
    {"scan\nexpect cost <= 5 6", 2, 18, "expected the end of the line after the number of instructions, got '6'"},
    {"word expect", 1, 6, "'expect' is a keyword and cannot name data"},
    // Ramps.
    {"word a\nscan 3 ramp", 2, 12, "expected a word or single to ramp after 'ramp'"},
    {"word a\nscan 3 ramp a", 2, 14, "expected FROM..TO after a, such as 0..4095"},
    {"word a\nscan 3 ramp a 0-10", 2, 15, "expected a range LOW..HIGH, such as 0..100, got '0-10'"},
    {"word a\nscan 3 ramp a 0..70000", 2, 18, "expected a 16-bit value (-32768..65535 or 0x0000..0xFFFF), got 70000"},
    {"word a\nscan 3 ramp a.0 0..1", 2, 13, "expected a word or single to ramp, got 'a.0'"},
    {"file f[2]\nscan 3 ramp f 0..1", 2, 13, "expected a word or single to ramp, got 'f'"},
    {"scan 3 ramp flags 0..1", 1, 13, "expected a word or single to ramp, got 'flags'"},
    {"single s\nscan 3 ramp s 0.0..inf", 2, 20, "a ramp runs between finite numbers, got inf"},
    {"word a\nscan 3 ramp a 0..1 toggle", 2, 26, "expected a bit to toggle before each scan, such as start.0"},
    {"word a\nscan 3 ramp a 0..1 bogus", 2, 20,
     "expected 'toggle' and the bits to invert before each scan, 'ramp', or the end of the line, got 'bogus'"},
};

TEST(Expectations, SyntaxProblemsAreReportedWithTheirPlace)
{
    ExpectFirstProblems(kExpectProblems);
}

TEST(Expectations, AcceptEveryForm)
{
    Program program;
    std::vector<Problem> problems;
    // The program uses every expectation form, and both scan lines combine ramps and toggles. The
    // streamed message is built only when the check fails, which is when problems holds at least
    // one entry.
    EXPECT_TRUE(ParseProgram("p.sim",
                             "word a\nsingle s\nfile f[4]\ncontrol c\nrung DCD 1 a\nscan\n"
                             "expect a = -1\nexpect a = 0xFFFF\nexpect s = nan\nexpect s = -0.0\nexpect s = 7\n"
                             "expect f = 1 2\nexpect f[3] = 4\nexpect f[3].15 = on\nexpect c = 0x8000 4 1\n"
                             "expect c.done = 1\nexpect c.length in 0..255\nexpect flags = CVZS\n"
                             "expect flags = cvzs\nexpect flags = 0x000A\nexpect flags.V = 1\n"
                             "expect overflow-select = 0\nexpect fault = 1\nexpect math-register = 0xFFFFFFFF\n"
                             "expect math-register in -5..5\nexpect a in -32768..32767\nexpect a in 0..65535\n"
                             "expect s in -inf..inf\nexpect s in 1..2\nexpect cost <= 0\nexpect cost <=5\n"
                             "expect cost rung 1 <= 100\n"
                             "scan 3 ramp a 0..10 ramp s -1.5..1.5 toggle a.0 c.enable ramp f[1] 0xFFFF..0\n"
                             "scan ramp c.length 1..2\n",
                             HostDataArea(), &program, &problems))
        << problems[0].line << ": " << problems[0].message;
    // 26 is one expectation per 'expect' line; the two scan lines add none.
    EXPECT_EQ(program.expectations.size(), 26u);
    // Three 'expect cost' lines make this true. 'expect cost rung 1' is accepted because rung DCD
    // 1 a comes before the last scan.
    EXPECT_TRUE(HasCostExpectations(program));
}

TEST(Expectations, WordsOfTheStatementsStillNameData)
{
    Program program;
    std::vector<Problem> problems;
    // 'cost' and 'in' are declared as words. In 'expect in in 0..1' the first 'in' is read as the
    // word and the second as the range keyword.
    EXPECT_TRUE(ParseProgram("p.sim", "word cost = 5\nword in\nscan 2 ramp in 0..1\nexpect cost = 5\nexpect in in 0..1\n",
                             HostDataArea(), &program, &problems))
        << problems[0].message;
    ASSERT_EQ(program.expectations.size(), 2u);
    // 'expect cost = 5' compares the word named cost, so it is an Equal expectation, not a budget.
    EXPECT_EQ(program.expectations[0].kind, ExpectKind::Equal);
    EXPECT_EQ(program.expectations[1].kind, ExpectKind::Range);
    // The program therefore has no budget at all.
    EXPECT_FALSE(HasCostExpectations(program));
}

// --- Through the command line --------------------------------------------------

class ExpectCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX with the name it created, and the ASSERT stops the test if
        // no directory could be made.
        char pattern[] = "/tmp/zek-expect-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    // Removes the directory with every program, dist and report the test wrote.
    void TearDown() override { RunCommand({"rm", "-rf", dir}); }

    // Creates the parent directories first, so a name such as "t/sub/c_none.sim" lands in a
    // subdirectory. It then writes the text and returns the full path.
    std::string Write(const std::string &name, const std::string &text)
    {
        const std::string path = dir + "/" + name;
        RunCommand({"mkdir", "-p", path.substr(0, path.rfind('/'))});
        std::ofstream(path) << text;
        return path;
    }

    // {D} is the test directory itself, used in the paths the test runner prints; {P} is the
    // program written by Write("p.sim", ...).
    std::string Expand(std::string text) const
    {
        for (const auto &[key, value] : {std::pair<std::string, std::string>{"{P}", dir + "/p.sim"}, {"{D}", dir}}) {
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
                text.replace(at, key.size(), value);
        }
        return text;
    }

    // Prepends only the binary, so each caller chooses --module, --dist or the 'test' subcommand
    // itself.
    RunResult Sim(std::vector<std::string> arguments)
    {
        for (std::string &argument : arguments)
            argument = Expand(argument);
        arguments.insert(arguments.begin(), ZEK_SIM_BINARY);
        return RunCommand(arguments);
    }

    // A dist directory holding this tree's module as the native target's.
    std::string NativeDist()
    {
        RunCommand({"mkdir", "-p", dir + "/dist/tools/native"});
        // -sf replaces an existing link, so calling this twice in one test does no harm.
        RunCommand({"ln", "-sf", ZEK_SIM_MODULE, dir + "/dist/tools/native/zek-native-x86_64.so"});
        // The returned root is the directory that --dist takes.
        return dir + "/dist";
    }

    // The temporary directory of the current test, set in SetUp.
    std::string dir;
};

// Unlike the 'for every' cases, there are no options: each program runs with --module and its path
// only. The status is 0 when everything held, 4 when an expectation failed, and 2 when the program
// has mistakes and nothing ran.
struct RunCase {
    const char *program;
    int status;
    const char *out; // after the version line
    const char *err;
};

#define HEAD "init                              result 0     \"ZEK     : Init OK\"\n" \
             "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
// On this target a cost expectation is neither passed nor failed: it prints this text and leaves
// the exit status alone.
#define NOT_CHECKED "not checked: instructions are counted on the ARM targets"

const RunCase kRunCases[] = {
    // Every notation of a failure: words, singles (-0.0 is not 0.0, nan is
    // any NaN), bits, files, control elements, the math register, flags.
    {"word w = -2\nsingle z = -0.0\nsingle q = nan\nsingle h = 0.1\nfile f[3] = 1 2 3\ncontrol c = 0x8000 4 1\n"
     "init\nmode RUN\nrung MUL 300 300 w\nscan\n"
     "expect w = 0\nexpect z = 0.0\nexpect h = nan\nexpect q = 1.5\nexpect q = nan\nexpect z = -0.0\n"
     "expect f = 1 2 4\nexpect f[2].1 = 0\nexpect c = 0x8000 4 2\nexpect c.enable = 0\n"
     "expect math-register = -1\nexpect flags = C---\nexpect flags = 0x0002\nexpect overflow-select = 1\n"
     "expect w in 0..0x7000\nexpect h in 0.5..1.0\nexpect q in -inf..inf\nexpect math-register in 0..10\n"
     "expect cost <= 5\nexpect cost rung 1 <= 0\n",
     4,
     HEAD
     "scan 1                            flags -V--  math 0x0001:0x5F90 =       90000  fault 1\n"
     "  w                   32767  0x7FFF\n"
     "expect w = 0                      FAILED: expected 0 0x0000, found 32767 0x7FFF\n"
     "expect z = 0.0                    FAILED: expected 0.0 0x00000000, found -0.0 0x80000000\n"
     "expect h = nan                    FAILED: expected nan, found 0.1 0x3DCCCCCD\n"
     "expect q = 1.5                    FAILED: expected 1.5 0x3FC00000, found nan 0x7FC00000\n"
     "expect q = nan                    ok\n"
     "expect z = -0.0                   ok\n"
     "expect f = 1 2 4                  FAILED: expected [1 0x0001, 2 0x0002, 4 0x0004], found [1 0x0001, 2 0x0002, 3 0x0003]\n"
     "expect f[2].1 = 0                 FAILED: expected 0, found 1\n"
     "expect c = 0x8000 4 2             FAILED: expected [-32768 0x8000, 4 0x0004, 2 0x0002], found [-32768 0x8000, 4 0x0004, 1 0x0001]\n"
     "expect c.enable = 0               FAILED: expected 0, found 1\n"
     "expect math-register = -1         FAILED: expected -1 0xFFFFFFFF, found 90000 0x00015F90\n"
     "expect flags = C---               FAILED: expected C---, found -V--\n"
     "expect flags = 0x0002             ok\n"
     "expect overflow-select = 1        FAILED: expected 1, found 0\n"
     "expect w in 0..0x7000             FAILED: expected 0..0x7000, found 32767 0x7FFF\n"
     "expect h in 0.5..1.0              FAILED: expected 0.5..1.0, found 0.1 0x3DCCCCCD\n"
     "expect q in -inf..inf             FAILED: expected -inf..inf, found nan 0x7FC00000\n"
     "expect math-register in 0..10     FAILED: expected 0..10, found 90000 0x00015F90\n"
     "expect cost <= 5                  " NOT_CHECKED "\n"
     "expect cost rung 1 <= 0           " NOT_CHECKED "\n",
     "{P}:11: expectation failed after scan 1: expect w = 0: expected 0 0x0000, found 32767 0x7FFF\n"
     "{P}:12: expectation failed after scan 1: expect z = 0.0: expected 0.0 0x00000000, found -0.0 0x80000000\n"
     "{P}:13: expectation failed after scan 1: expect h = nan: expected nan, found 0.1 0x3DCCCCCD\n"
     "{P}:14: expectation failed after scan 1: expect q = 1.5: expected 1.5 0x3FC00000, found nan 0x7FC00000\n"
     "{P}:17: expectation failed after scan 1: expect f = 1 2 4: expected [1 0x0001, 2 0x0002, 4 0x0004], found [1 0x0001, 2 0x0002, 3 0x0003]\n"
     "{P}:18: expectation failed after scan 1: expect f[2].1 = 0: expected 0, found 1\n"
     "{P}:19: expectation failed after scan 1: expect c = 0x8000 4 2: expected [-32768 0x8000, 4 0x0004, 2 0x0002], found [-32768 0x8000, 4 0x0004, 1 0x0001]\n"
     "{P}:20: expectation failed after scan 1: expect c.enable = 0: expected 0, found 1\n"
     "{P}:21: expectation failed after scan 1: expect math-register = -1: expected -1 0xFFFFFFFF, found 90000 0x00015F90\n"
     "{P}:22: expectation failed after scan 1: expect flags = C---: expected C---, found -V--\n"
     "{P}:24: expectation failed after scan 1: expect overflow-select = 1: expected 1, found 0\n"
     "{P}:25: expectation failed after scan 1: expect w in 0..0x7000: expected 0..0x7000, found 32767 0x7FFF\n"
     "{P}:26: expectation failed after scan 1: expect h in 0.5..1.0: expected 0.5..1.0, found 0.1 0x3DCCCCCD\n"
     "{P}:27: expectation failed after scan 1: expect q in -inf..inf: expected -inf..inf, found nan 0x7FC00000\n"
     "{P}:28: expectation failed after scan 1: expect math-register in 0..10: expected 0..10, found 90000 0x00015F90\n"},
    // Passing ones, between scans, signed and unsigned word ranges; the only
    // cost expectation is not checked, which is not a failure.
    {"word a = -5\nexpect a = 0xFFFB\nexpect a in -10..-1\nexpect a in 0xFFF0..0xFFFF\nscan\nexpect cost <= 0\n",
     0,
     "expect a = 0xFFFB                 ok\n"
     "expect a in -10..-1               ok\n"
     "expect a in 0xFFF0..0xFFFF        ok\n"
     "scan 1                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "expect cost <= 0                  " NOT_CHECKED "\n",
     ""},
    // Ramps: words rounded to the nearest, halves away from zero; a single
    // in double, exactly TO at the last scan; one scan takes FROM.
    {"word a\nword b\nsingle s\nword go\nscan 3 ramp a 0..1 ramp b 0..-1\nscan 4 ramp s 0.0..1.0 toggle go.0\n"
     "scan ramp a 5..9\nscan 2 toggle go.1 ramp a 0xFFFE..65535\nexpect a = -1\nexpect s = 1.0\n",
     0,
     "scan 1  a=0  b=0                  flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 2  a=1  b=-1                 flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 3  a=1  b=-1                 flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 4  s=0.0  go.0=1             flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 5  s=0.33333334  go.0=0      flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 6  s=0.6666667  go.0=1       flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 7  s=1.0  go.0=0             flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 8  a=5                       flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 9  a=65534  go.1=1           flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 10  a=65535  go.1=0          flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "expect a = -1                     ok\n"
     "expect s = 1.0                    ok\n",
     ""},
    // A ramp through SCP: the scaling is checked over the whole span.
    {"word raw\nword out\nrung SCP raw 0 100 0 1000 out\nscan 5 ramp raw 0..100\nexpect out = 1000\n"
     "scan 2 ramp raw 100..0\nexpect out = 0\n",
     0,
     "scan 1  raw=0                     flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 2  raw=25                    flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  out                   250  0x00FA\n"
     "scan 3  raw=50                    flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  out                   500  0x01F4\n"
     "scan 4  raw=75                    flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  out                   750  0x02EE\n"
     "scan 5  raw=100                   flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  out                  1000  0x03E8\n"
     "expect out = 1000                 ok\n"
     "scan 6  raw=100                   flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "scan 7  raw=0                     flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  out                     0  0x0000\n"
     "expect out = 0                    ok\n",
     ""},
    // Syntax mistakes in expectations are program mistakes: nothing runs.
    {"word a\nexpect a = 1 2\nexpect flags = V\nscan\nexpect cost rung 2 <= 1\n", 2, "",
     "{P}:2:14: error: expected at most 1 value for a, got 2\n"
     "{P}:3:16: error: expected the four flags as the output shows them (C V Z S in this order, '-' where "
     "clear, such as -V-S), got 'V'\n"
     "{P}:5:18: error: rung 2 does not run in the last scan, which runs no rung\n"},
};

// In the ramp case, 0..1 over three scans steps by 0.5: scan 2 takes 0.5, rounded away from zero
// to 1, and 0..-1 gives -1 there. s steps by 1/3 over four scans. 0xFFFE..65535 over two scans
// gives 65534 then 65535, which 'expect a = -1' accepts as 0xFFFF. Through SCP, raw 0..100 over
// five scans steps by 25, and out shows a line only when it changed.
TEST_F(ExpectCommandLine, ARunShowsEveryExpectationAndExitsWithFour)
{
    for (const RunCase &c : kRunCases) {
        Write("p.sim", c.program);
        const RunResult run = Sim({"--module", ZEK_SIM_MODULE, "{P}"});
        EXPECT_EQ(run.status, c.status) << c.program << run.err;
        // A run refused for program mistakes prints nothing to stdout, not even the version line.
        const std::string out = c.status == 2 ? "" : "module version: " ZEK_VERSION "\n" + std::string(c.out);
        EXPECT_EQ(run.out, out) << c.program;
        EXPECT_EQ(run.err, Expand(c.err)) << c.program;
    }
}

TEST_F(ExpectCommandLine, JsonListsEveryExpectation)
{
    // a = 3 holds before any scan, s = nan fails 0.0 after scan 1, and the cost line is not
    // checked on this target.
    Write("p.sim", "word a = 3\nsingle s = nan\nexpect a = 3\nscan\nexpect s = 0.0\nexpect cost <= 9\n");
    const RunResult run = Sim({"--json", "--module", ZEK_SIM_MODULE, "{P}"});
    // Status 4 with an empty stderr: with --json the failure is carried in the report rather than
    // on stderr.
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "");
    const nlohmann::json report = nlohmann::json::parse(run.out);
    // "scan" 0 marks an expectation checked before the first scan. An unchecked cost has "passed"
    // null rather than false, and its budget carries the limit, with rung 0 where no rung was
    // named.
    EXPECT_EQ(report["expectations"], nlohmann::json::parse(R"js([
        {"line": 3, "text": "expect a = 3", "scan": 0, "checked": true, "passed": true,
         "expected": "3 0x0003", "found": "3 0x0003"},
        {"line": 5, "text": "expect s = 0.0", "scan": 1, "checked": true, "passed": false,
         "expected": "0.0 0x00000000", "found": "nan 0x7FC00000"},
        {"line": 6, "text": "expect cost <= 9", "scan": 1, "checked": false, "passed": null,
         "expected": "at most 9 instructions",
         "found": "not checked: instructions are counted on the ARM targets",
         "budget": {"limit": 9, "rung": 0, "last": false}}])js"));
    // The event stream records the same first expectation as an "expect" event.
    EXPECT_EQ(report["events"][0], nlohmann::json::parse(
        R"js({"line": 3, "event": "expect", "text": "expect a = 3", "checked": true, "passed": true})js"));
}

// --compare checks the expectations on every deliverable: a failure is
// status 4 when the outputs agree.
TEST_F(ExpectCommandLine, CompareExitsWithFourWhenAnExpectationFailed)
{
    const std::string dist = NativeDist();
    Write("p.sim", "word a\nexpect a = 1\n");
    // The dist holds only the native module, yet --compare still checks the expectations and exits
    // with 4.
    const RunResult run = Sim({"--compare", "--dist", dist, "{P}"});
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.out, "module version: " ZEK_VERSION "\n"
                       "expect a = 1                      FAILED: expected 1 0x0001, found 0 0x0000\n");
    // rfind(..., 0) == 0 tests a prefix: stderr must start with the failure and the note that
    // nothing was compared, whatever follows.
    EXPECT_EQ(run.err.rfind(Expand("{P}:2: expectation failed before the first scan: expect a = 1: expected 1 0x0001, "
                                   "found 0 0x0000\n-- nothing was compared: only native ran\n"), 0), 0u)
        << run.err;
}

// --- zek-sim test ---------------------------------------------------------------

// The JUnit report with its times made 0, for an exact comparison.
std::string WithoutTimes(const std::string &xml)
{
    // Every time attribute, whatever its digits, becomes time="0", so two reports of different
    // durations compare equal.
    return std::regex_replace(xml, std::regex("time=\"[0-9.]+\""), "time=\"0\"");
}

TEST_F(ExpectCommandLine, TestRunsEveryProgramAndCountsThem)
{
    const std::string dist = NativeDist();
    // Four programs and one other file: a passes with its cost line unchecked, b fails two of its
    // three expectations, c has none and lies a level down, d cannot be read, and notes.txt is
    // skipped because only *.sim files are collected from a directory.
    Write("t/a_pass.sim", "word a = 2\nexpect a = 2\nscan\nexpect cost <= 1\n");
    Write("t/b_fail.sim", "word a = 2\nexpect a = 3\nexpect a in 0..1\nexpect a = 2\n");
    Write("t/sub/c_none.sim", "word a\nscan\n");
    Write("t/d_bad.sim", "word a = 70000\n");
    Write("t/notes.txt", "not a program");
    // -j 2 runs two programs at a time, yet the lines below come in path order, with d_bad before
    // sub/c_none; --junit writes report.xml.
    const RunResult run = Sim({"test", "--target", "native", "-j", "2", "--dist", dist, "--junit",
                               "{D}/report.xml", "{D}/t"});
    EXPECT_EQ(run.status, 2) << run.err; // a bad program comes first
    EXPECT_EQ(run.err, "");
    // b_fail shows its first failure plus "(and 1 more)" for the second, and the tally counts
    // d_bad among the failed.
    EXPECT_EQ(run.out, Expand(
        "{D}/t/a_pass.sim on native: passed (1 expectation, 1 cost expectation not checked)\n"
        "{D}/t/b_fail.sim on native: failed: line 2: expect a = 3: expected 3 0x0003, found 2 0x0002 (and 1 more)\n"
        "{D}/t/d_bad.sim on native: error (exit status 2): {D}/t/d_bad.sim:1:10: error: expected a 16-bit value "
        "(-32768..65535 or 0x0000..0xFFFF), got 70000\n"
        "{D}/t/sub/c_none.sim on native: passed (no expectations)\n"
        "2 passed, 2 failed\n"));
    std::ifstream in(dir + "/report.xml");
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // In JUnit the two failed programs split into one failure (expectations) and one error (exit
    // status 2). The unchecked cost note of a_pass becomes its system-out, and c_none, with
    // nothing to report, closes as an empty element.
    EXPECT_EQ(WithoutTimes(xml), Expand(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<testsuites name=\"zek-sim test\" tests=\"4\" failures=\"1\" errors=\"1\" time=\"0\">\n"
        "  <testsuite name=\"native\" tests=\"4\" failures=\"1\" errors=\"1\" time=\"0\">\n"
        "    <testcase classname=\"native\" name=\"{D}/t/a_pass.sim\" time=\"0\">\n"
        "      <system-out>1 cost expectation not checked: instructions are counted on the ARM targets\n</system-out>\n"
        "    </testcase>\n"
        "    <testcase classname=\"native\" name=\"{D}/t/b_fail.sim\" time=\"0\">\n"
        "      <failure type=\"expectation\" message=\"2 of 3 expectations failed\">"
        "line 2, before the first scan: expect a = 3: expected 3 0x0003, found 2 0x0002\n"
        "line 3, before the first scan: expect a in 0..1: expected 0..1, found 2 0x0002\n"
        "</failure>\n"
        "    </testcase>\n"
        "    <testcase classname=\"native\" name=\"{D}/t/d_bad.sim\" time=\"0\">\n"
        "      <error type=\"exit status 2\" message=\"{D}/t/d_bad.sim:1:10: error: expected a 16-bit value "
        "(-32768..65535 or 0x0000..0xFFFF), got 70000\"/>\n"
        "    </testcase>\n"
        "    <testcase classname=\"native\" name=\"{D}/t/sub/c_none.sim\" time=\"0\"/>\n"
        "  </testsuite>\n"
        "</testsuites>\n"));
}

// One 'zek-sim test' command line: its arguments with placeholders, then the expected status,
// stdout and stderr.
struct TestCase {
    std::vector<std::string> arguments;
    int status;
    const char *out;
    const char *err;
};

// Appended to each refusal of the test subcommand.
#define TEST_HINT " (zek-sim test --help lists the options)\n"

// Status 0 when every program passed, 4 when only expectations or warnings under
// --warnings-as-errors failed, 1 when a run could not start or was stopped, and 2 for refused
// arguments or a program with mistakes. warns.sim's ABS of 250000 wraps: 250000 - 3 × 65536 =
// 53392, read as signed 53392 - 65536 = -12144. bad.sim's two mistakes print once under native,
// and arm-eabi4 refers back to them.
const TestCase kTestCases[] = {
    {{"test"}, 2, "", "zek-sim test: no program or directory to test" TEST_HINT},
    {{"test", "{D}/nowhere"}, 2, "", "zek-sim test: no such file or directory: {D}/nowhere" TEST_HINT},
    {{"test", "{D}/empty"}, 2, "", "zek-sim test: no *.sim program under the paths given" TEST_HINT},
    {{"test", "--target", "vax", "{D}/ok.sim"}, 2, "",
     "zek-sim test: unknown target vax (native, arm-eabi4, arm-eabi5 or windows)" TEST_HINT},
    {{"test", "--target", "native", "--target", "native", "{D}/ok.sim"}, 2, "",
     "zek-sim test: the target native is given more than once" TEST_HINT},
    {{"test", "-j", "0", "{D}/ok.sim"}, 2, "", "zek-sim test: -j takes 1..256 programs at a time, got 0" TEST_HINT},
    {{"test", "--bogus", "{D}/ok.sim"}, 2, "", "zek-sim test: The following argument was not expected: --bogus" TEST_HINT},
    // A file named is run whatever its name; all passed is status 0.
    {{"test", "--target", "native", "--dist", "{D}/dist", "{D}/ok.sim", "{D}/ok.txt"}, 0,
     "{D}/ok.sim on native: passed (1 expectation)\n{D}/ok.txt on native: passed (1 expectation)\n"
     "2 passed, 0 failed\n", ""},
    // A failed expectation alone is status 4.
    {{"test", "--target", "native", "--dist", "{D}/dist", "{D}/fails.sim"}, 4,
     "{D}/fails.sim on native: failed: line 2: expect a = 1: expected 1 0x0001, found 0 0x0000\n"
     "0 passed, 1 failed\n", ""},
    // A target that cannot run is a failed run, status 1.
    {{"test", "--target", "windows", "--target", "native", "--dist", "{D}/dist", "{D}/fails.sim"}, 1,
     "{D}/fails.sim on windows: error (exit status 1): zek-sim: cannot run on windows: {D}/dist/zek.qrb not found\n"
     "{D}/fails.sim on native: failed: line 2: expect a = 1: expected 1 0x0001, found 0 0x0000\n"
     "0 passed, 2 failed\n", ""},
    // Warnings in the program's line; with --warnings-as-errors it fails (status 4).
    {{"test", "--target", "native", "--dist", "{D}/dist", "{D}/warns.sim"}, 0,
     "{D}/warns.sim on native: passed (no expectations; 1 warning: line 4: ABS result 250000 stored as -12144: "
     "outside the word range, no flag is set)\n1 passed, 0 failed\n", ""},
    {{"test", "--warnings-as-errors", "--target", "native", "--dist", "{D}/dist", "{D}/warns.sim"}, 4,
     "{D}/warns.sim on native: failed (--warnings-as-errors; 1 warning: line 4: ABS result 250000 stored as -12144: "
     "outside the word range, no flag is set)\n0 passed, 1 failed\n", ""},
    // Every mistake of a bad program, once however many targets ran it.
    {{"test", "--target", "native", "--target", "arm-eabi4", "--dist", "{D}/dist", "{D}/bad.sim"}, 2,
     "{D}/bad.sim on native: error (exit status 2): 2 mistakes, below:\n"
     "    {D}/bad.sim:2:6: error: unknown instruction 'MULT' (the module has: ABS DCD DDV DIV MUL ENC SCP SCL SQCW SQCF SWP)\n"
     "    {D}/bad.sim:3:6: error: expected a number of scans (1..2147483647), got 'x'\n"
     "{D}/bad.sim on arm-eabi4: error (exit status 2): the mistakes above\n"
     "0 passed, 2 failed\n", ""},
    // A program that runs longer than --timeout is an error.
    {{"test", "--timeout", "0.001", "--target", "native", "--dist", "{D}/dist", "{D}/ok.sim"}, 1,
     "{D}/ok.sim on native: error (exit status -1): stopped after 0.001 seconds (--timeout)\n0 passed, 1 failed\n", ""},
    {{"test", "--timeout", "-1", "{D}/ok.sim"}, 2, "", "zek-sim test: --timeout takes 0..86400 seconds (0: none)" TEST_HINT},
};

TEST_F(ExpectCommandLine, TestCommandLinesPrintExactlyThisAndExit)
{
    // The returned path is not needed, since the cases name {D}/dist themselves.
    NativeDist();
    // An empty directory, for the case that finds no *.sim under its path.
    RunCommand({"mkdir", "-p", dir + "/empty"});
    Write("ok.sim", "word a\nexpect a = 0\n");
    Write("ok.txt", "word a\nexpect a = 0\n");
    Write("fails.sim", "word a\nexpect a = 1\n");
    Write("warns.sim", "single s = 250000.0\nword w\ninit auto-acquire\nrung ABS s w\nscan\n");
    Write("bad.sim", "word a\nrung MULT a\nscan x\n");
    for (const TestCase &c : kTestCases) {
        // Only the binary is prepended; each argument list starts with 'test' itself.
        const RunResult run = Sim(c.arguments);
        std::string shown;
        // The joined arguments are shown on a failure to tell the cases apart.
        for (const std::string &argument : c.arguments)
            shown += " " + argument;
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
        EXPECT_EQ(run.out, Expand(c.out)) << shown;
        EXPECT_EQ(run.err, Expand(c.err)) << shown;
    }
}

} // namespace
