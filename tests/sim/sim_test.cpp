// The simulator's own cases: what its program syntax accepts and rejects, what
// the module's table rejects, what runs report, and how the command line
// behaves, --compare included (with stand-in emulators on PATH).
#include <gtest/gtest.h>

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/read/program.h"
#include "tools/sim/report/report.h"
#include "tools/sim/run/simulator.h"

namespace {

using namespace zeksim;

// --- Syntax ------------------------------------------------------------------

struct ProblemCase {
    // The program text handed to ParseProgram, with lines separated by '\n'. Line and column below
    // are where the first problem must be reported; column 0 stands for problems that belong to
    // the whole program rather than a place in it, such as an empty program.
    const char *text;
    int line;
    int column;
    // Matched as a substring of the reported message, so a case can quote only the part that
    // matters, e.g. "like steps[8]" out of a longer hint.
    const char *message; // a part of the message
};

// Parses text under the name "p.sim" into the controller data area the host reports, throws the
// Program away and keeps only the problems, so an empty vector means the text parsed cleanly.
std::vector<Problem> ParseProblems(const std::string &text)
{
    Program program;
    std::vector<Problem> problems;
    ParseProgram("p.sim", text, HostDataArea(), &program, &problems);
    return problems;
}

const ProblemCase kSyntaxProblems[] = {
    {"bogus", 1, 1, "expected a statement"},
    {"word", 1, 5, "expected a name after 'word'"},
    {"word 9a", 1, 6, "expected a name"},
    {"word scan", 1, 6, "'scan' is a keyword"},
    {"word a\nword a", 2, 6, "a is already declared on line 1"},
    {"word a = 70000", 1, 10, "expected a 16-bit value"},
    {"word a = -32769", 1, 10, "expected a 16-bit value"},
    {"word a = 0x10000", 1, 10, "expected a 16-bit value"},
    {"word a = 1.5", 1, 10, "expected a 16-bit integer, got the single 1.5"},
    {"word a = 1 2", 1, 12, "expected one value"},
    {"word a = zz", 1, 10, "expected a number"},
    {"word a 5", 1, 8, "expected '=' and the initial value"},
    {"single s = 1e39", 1, 12, "outside the single range"},
    {"single s = 0x10", 1, 12, "expected a decimal number for a single"},
    {"single s = 16777217", 1, 12, "has no exact single"},
    {"file f", 1, 6, "like steps[8]"},
    {"file f[0]", 1, 6, "file length of 1..1024"},
    {"file f[2000]", 1, 6, "file length of 1..1024"},
    {"file f[2] = 1 2 3", 1, 17, "file f holds 2 words, got 3 values"},
    {"control c = 1 2 3 4", 1, 19, "at most three values"},
    {"word a at 0x50", 1, 11, "expected an offset in 0x0100.."},
    {"word a at 0x3FFE", 1, 11, "expected an offset in 0x0100.."},
    {"word a at 0x101", 1, 11, "a word must lie at a multiple of 2"},
    {"single s at 0x102", 1, 13, "a single must lie at a multiple of 4"},
    {"file f[2] at 0x103", 1, 14, "a file must lie at a multiple of 2"},
    {"word a at", 1, 10, "expected a byte offset after 'at'"},
    {"word a at 0x200\nfile f[4] at 0x1FC", 2, 6, "f overlaps a (declared on line 1)"},
    {"file f[1024]\nfile g[1024]\nfile h[1024]\nfile i[1024]\nfile j[1024]\nfile k[1024]\nfile l[1024]\nfile m[1024]",
     8, 6, "no room left in controller data for m"},
    {"init banana", 1, 6, "expected 'auto-acquire', an options word"},
    {"init 1 2", 1, 8, "expected the end of the line"},
    {"mode", 1, 5, "expected a mode after 'mode'"},
    {"mode BANANA", 1, 6, "expected a mode (FAULT, REM_PROG"},
    {"deinstall now", 1, 11, "expected the end of the line"},
    {"trace maybe", 1, 7, "expected 'on' or 'off'"},
    {"rung", 1, 5, "expected an instruction mnemonic"},
    {"rung MUL a 2 3", 1, 10, "unknown name 'a'"},
    {"word a\nrung MUL a 2 a if", 2, 18, "expected a condition after 'if'"},
    {"word a\nrung MUL a 2 a if not", 2, 22, "expected a bit after 'not'"},
    {"word a\nrung MUL a 2 a if a", 2, 19, "expected a bit as the condition"},
    {"word a\nrung MUL a 2 a if a.16", 2, 19, "expected a bit number 0..15"},
    {"word a\nrung MUL a 2 a if a.0 a.1", 2, 23, "expected the end of the line after the condition"},
    {"single s\nrung ABS s s if s.0", 2, 17, "has no bits"},
    {"file f[2]\nrung SWP f[2] 1", 2, 10, "element 2 is outside file f (2 words, 0..1)"},
    {"word a\nrung DCD a[1] a", 2, 10, "a is a word, not a file"},
    {"control c\nrung DCD c.speed c.status", 2, 10, "expected a field of control c"},
    {"word a\nrung DCD a.0.1 a", 2, 10, "unexpected '.1'"},
    {"word a\nrung DCD flags[1] a", 2, 10, "flags has no elements"},
    {"word a\nrung DCD fault.1 a", 2, 10, "unexpected '.1' after fault"},
    {"word a\nset a", 1 + 1, 6, "expected '=' after a"},
    {"word a\nset a =", 2, 8, "expected a value after '='"},
    {"word a\nset a.3 = 2", 2, 11, "expected a bit value"},
    {"word a\nset a = 1 2", 2, 11, "expected at most 1 value for a"},
    {"file f[2]\nset f = 1 2 3", 2, 13, "expected at most 2 values for f"},
    {"set math-register = 5000000000", 1, 21, "expected a 32-bit integer"},
    {"set math-register = 1.5", 1, 21, "expected a 32-bit integer"},
    {"word a\ntoggle a", 2, 8, "expected a bit to toggle"},
    {"scan 0", 1, 6, "expected a number of scans (1..2147483647)"},
    {"scan 2147483648", 1, 6, "expected a number of scans (1..2147483647)"},
    {"scan 2147483647\nscan", 2, 1, "the program would run more than 2147483647 scans in all"},
    {"word a\nscan 2 toggle a.1 toggle a.1", 2, 26, "a.1 is named twice in one scan statement"},
    {"word w\nscan ramp w 0..10 ramp w 5..6", 2, 19, "w is named twice in one scan statement"},
    {"scan 2 flip", 1, 8, "expected 'toggle'"},
    {"word a\nscan 2 toggle a", 2, 15, "expected a bit to toggle"},
    {"scan toggle", 1, 12, "expected a bit to toggle before each scan"},
    {"", 1, 0, "no statements: the program is empty or holds only comments"},
    {"# only a comment\n\n   \n", 1, 0, "no statements"},
    {"word _x", 1, 6, "expected a name (letters, digits and _, starting with a letter), got '_x'"},
    {"word a = 1_000", 1, 10, "'_' groups the digits of hex and binary numbers only (0b1010_0101), got '1_000'"},
    {"word a = 0b102", 1, 10, "expected a number, got '0b102'"},
};

// Parameterised fixture, so each entry of kSyntaxProblems runs and fails as its own test, named
// after its index.
class SyntaxProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(SyntaxProblem, IsReportedWithItsPlace)
{
    const ProblemCase &c = GetParam();
    // Only the first problem is compared. Later knock-on problems from the same text are neither
    // required nor ruled out here.
    const std::vector<Problem> problems = ParseProblems(c.text);
    // An ASSERT, so problems[0] is never read from an empty vector.
    ASSERT_FALSE(problems.empty()) << c.text;
    EXPECT_EQ(problems[0].line, c.line) << problems[0].message;
    EXPECT_EQ(problems[0].column, c.column) << problems[0].message;
    // find() rather than equality, so c.message only needs to be a part of the full message.
    EXPECT_NE(problems[0].message.find(c.message), std::string::npos)
        << "got: " << problems[0].message;
}

INSTANTIATE_TEST_SUITE_P(Programs, SyntaxProblem, ::testing::ValuesIn(kSyntaxProblems));

TEST(Syntax, ARejectedDeclarationRaisesNoFurtherProblems)
{
    // a, f and s are used below their bad declarations: only the
    // declarations themselves and the independent mistake on line 7 count.
    const std::vector<Problem> problems =
        ParseProblems("word a = 70000\nfile f[0]\nsingle s at 0x102\nrung MUL a 2 a\nrung SWP f 1\n"
                      "set f[9] = 1\nset a.99 = 1\nrung ABS s s\n");
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].line, 1);
    EXPECT_EQ(problems[1].line, 2);
    EXPECT_EQ(problems[2].line, 3);
    EXPECT_EQ(problems[3].line, 7);
    EXPECT_NE(problems[3].message.find("expected a bit number 0..15, got '99'"), std::string::npos);
}

TEST(Syntax, ReportsEveryBadLineInOrder)
{
    const std::vector<Problem> problems = ParseProblems("word a = 70000\nword b\nbogus\nscan 0\n");
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].line, 1);
    EXPECT_EQ(problems[1].line, 3);
    EXPECT_EQ(problems[2].line, 4);
    // FormatProblem writes "name:line:column: error: message". The message lists every statement
    // keyword and quotes the word it found.
    EXPECT_EQ(FormatProblem("x.sim", problems[1]),
              "x.sim:3:1: error: expected a statement (word, single, file, control, init, mode, "
              "deinstall, rung, set, toggle, scan, trace, explain, expect or for), got 'bogus'");
}

// Keeps docs/simulator.md and ReservedWords() in step. Every word written in backquotes between
// the "<!-- reserved words" marker line and the next empty line must equal the list, in the same
// order, and each of those words must be refused as a name.
TEST(Syntax, TheDocumentationListsTheReservedWords)
{
    std::ifstream in(std::string(ZEK_SIM_SOURCE_DIR) + "/docs/simulator.md");
    std::string line;
    // The empty body only skips lines up to the marker. If the marker is absent the stream is
    // exhausted, listed stays empty, and the comparison fails unless ReservedWords() is empty too.
    while (std::getline(in, line) && line.find("<!-- reserved words") == std::string::npos) {
    }
    std::vector<std::string> listed;
    while (std::getline(in, line) && !line.empty()) {
        // Walks the backquote pairs of one line. Setting open to close makes the next search start
        // after the closing quote, so the text between two pairs is never taken as a word.
        for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open + 1)) {
            const size_t close = line.find('`', open + 1);
            listed.push_back(line.substr(open + 1, close - open - 1));
            open = close;
        }
    }
    EXPECT_EQ(listed, ReservedWords());
    for (const std::string &word : listed)
        EXPECT_FALSE(ParseProblems("word " + word).empty()) << word;
}

// Programs that must parse with no problem at all. Between them they cover CRLF line ends, commas
// between file values, a control element at an odd offset, bit, flag and element operands,
// conditions, and every form of scan.
const char *const kGoodPrograms[] = {
    "\xEF\xBB\xBFword a # a byte-order mark first, as editors on Windows write\n",
    "trace on\n",
    "word a = -32768\nword b = 65535\nword c = 0x00FF\nword d = 0b1010_0101\n",
    "single s = -2.5e-3\nsingle t = inf\nsingle u = -0.0\nsingle v = nan\nsingle w = 7\n",
    "file f[4] = 1, 2\ncontrol c at 0x301 = 0 4 0\nword after\n",
    "word a=1 # no blanks around '='\r\n",
    "set overflow-select = on\nset fault = 0\nset flags = 0xFFFF\nset flags.V = 1\n"
    "set math-register = -2147483648\nset math-register = 0xFFFFFFFF\n",
    "init\ninit auto-acquire\ninit 0x3\nmode RUN\nmode rem_prog\nmode -1\nmode 7\ndeinstall\n",
    "word go\ncontrol c\nfile f[3]\n"
    "rung SQCW f 0x00FF go c if go.0\nrung ENC f[1] f[2] if not c.done\n"
    "rung DCD c.position go if flags.Z\nrung MUL 2.5 -3 go if true\nrung ABS inf go if 0\n"
    "set f[2].15 = 1\nset c.length = 4\nset c = 0 4 0\nset f = 1 2\ntoggle go.3\n"
    "scan\nscan 3\nscan 2 toggle go.0 fault\ntrace on\ntrace off\n",
};

TEST(Syntax, AcceptsEveryForm)
{
    for (const char *text : kGoodPrograms) {
        const std::vector<Problem> problems = ParseProblems(text);
        // Shows the first message when a program is refused, so a failure names the rule that
        // broke.
        EXPECT_TRUE(problems.empty()) << text << "\n-> " << (problems.empty() ? "" : problems[0].message);
    }
}

// Explicit places are reserved before the other items are laid out. c takes 0x101..0x106, so a
// goes to the next even offset, 0x108. s needs a multiple of 4, and 0x10C is f's, so s goes to
// 0x110. b, declared last, fills the free gap at 0x10A. The data entries keep the declaration
// order whatever their offsets.
TEST(Syntax, LaysOutDataAlignedAroundExplicitPlaces)
{
    Program program;
    std::vector<Problem> problems;
    ASSERT_TRUE(ParseProgram("p.sim", "control c at 0x101\nword a\nsingle s\nfile f[2] at 0x10C\nword b\n",
                             HostDataArea(), &program, &problems));
    EXPECT_EQ(program.data[0].offset, 0x101u); // c: 0x101..0x106
    EXPECT_EQ(program.data[1].offset, 0x108u); // a: first even offset after c
    EXPECT_EQ(program.data[2].offset, 0x110u); // s: a multiple of 4, past f
    EXPECT_EQ(program.data[3].offset, 0x10Cu);
    EXPECT_EQ(program.data[4].offset, 0x10Au); // b: the gap between a and f
}

struct SingleCase {
    float value;
    const char *text;
};

// SingleText gives the shortest decimal that reads back to the same float. So 8.1000004f prints
// "8.1" and 1.0f/3.0f prints "0.33333334". A whole number keeps ".0", as in "32768.0". 123456789
// has no exact single; it is stored as 123456792 and printed as "123456790.0". The sign of
// negative zero is kept.
const SingleCase kSingles[] = {
    {8.1000004f, "8.1"},       {32768.0f, "32768.0"},    {1.0f / 3.0f, "0.33333334"},
    {-0.6666667f, "-0.6666667"}, {0.03f, "0.03"},        {1e20f, "1e+20"},
    {3.4028235e38f, "3.4028235e+38"}, {1e-30f, "1e-30"}, {123456789.0f, "123456790.0"},
    {0.0f, "0.0"},             {-0.0f, "-0.0"},          {INFINITY, "inf"},
    {-INFINITY, "-inf"},       {NAN, "nan"},
};

TEST(Report, SinglesReadBackExactly)
{
    for (const SingleCase &c : kSingles) {
        EXPECT_EQ(SingleText(c.value), c.text);
        // Only finite values are read back. A NaN never compares equal to itself, and the
        // infinities are covered by their text alone.
        if (isfinite(c.value))
            EXPECT_EQ(strtof(SingleText(c.value).c_str(), nullptr), c.value);
    }
}

// Both the file name and the message go through the same escaping: some bytes become \xNN and
// others pass through as they are, exactly as the expected string shows. The 44-character quoted
// word is cut to its quote, its first 31 characters and "...", with no closing quote.
TEST(Report, ProblemsShowOddBytesEscapedAndLongWordsCut)
{
    const Problem problem{2, 5, "got '\x01\xFF\xC3\xA9t\xE2\x82' and 'abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH'"};
    EXPECT_EQ(FormatProblem("dir/p\x7F.sim", problem),
              "dir/p\\x7F.sim:2:5: error: got '\\x01\\xFF\xC3\xA9t\\xE2\\x82' and "
              "'abcdefghijklmnopqrstuvwxyz01234...");
    // A word of up to 40 characters is shown whole.
    EXPECT_EQ(Printable("'abcdefghijklmnopqrstuvwxyz0123456789AB'", true),
              "'abcdefghijklmnopqrstuvwxyz0123456789AB'");
}

// FlagLetters shows bit 0 as C, bit 1 as V, bit 2 as Z and bit 3 as S, with '-' for a clear bit.
// 0x000A sets bits 1 and 3, giving "-V-S". Bits above 3 are ignored, so 0xFFF4 shows only Z.
TEST(Report, FlagLettersStandWhereTheFlagIsSet)
{
    EXPECT_EQ(FlagLetters(0x0000), "----");
    EXPECT_EQ(FlagLetters(0x000A), "-V-S");
    EXPECT_EQ(FlagLetters(0xFFFF), "CVZS");
    EXPECT_EQ(FlagLetters(0xFFF4), "--Z-");
}

// --- Against the module --------------------------------------------------------

class WithModule : public ::testing::Test {
protected:
    // Each test gets a freshly loaded native module. If the target or the module cannot be had,
    // the ASSERT ends setup and the test fails before its body runs.
    void SetUp() override
    {
        zekhost::Target target;
        ASSERT_TRUE(zekhost::TargetNamed("native", &target));
        host = std::make_unique<zekhost::ModuleHost>(target);
        std::string error;
        ASSERT_TRUE(host->Load(ZEK_SIM_MODULE, &error)) << error;
        // HandOver is called once, after the load and before any Check or Run.
        host->HandOver();
    }

    // Problems of the table check ("" when none); the program must parse.
    std::vector<Problem> Check(const std::string &text)
    {
        // Parses into the fixture's own program member. A test that checks several texts resets it
        // to Program{} before each one.
        std::vector<Problem> problems;
        // EXPECT rather than ASSERT: after a parse failure the table check still runs, and its
        // problems are appended to the same vector.
        EXPECT_TRUE(ParseProgram("p.sim", text, HostDataArea(), &program, &problems))
            << (problems.empty() ? "" : problems[0].message);
        // Each call builds a new Simulator over the current program and the one module host the
        // test shares, so module state left by earlier runs in the same test carries over.
        simulator = std::make_unique<Simulator>(program, *host);
        simulator->Check(&problems);
        return problems;
    }

    // Parses, checks the table, then runs the whole program. The text report is laid out with the
    // simulator's NameWidth. The JSON report gets an empty module version, which the JSON test
    // expects to come out as null.
    std::string Run(const std::string &text, bool json = false)
    {
        const std::vector<Problem> problems = Check(text);
        EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0].message);
        const std::vector<Event> events = simulator->Run(false);
        return json ? JsonReport(events, "") : TextReport(events, simulator->NameWidth());
    }

    // Loaded in SetUp and kept for the whole test. Check and Run both use it.
    std::unique_ptr<zekhost::ModuleHost> host;
    Program program;
    std::unique_ptr<Simulator> simulator;
};

// Problems that only the module's instruction table can find, since the syntax itself is fine. The
// column points at the mnemonic for an unknown name or a wrong operand count, and at the operand
// otherwise; for example, "rung MUL 1 2 3" reports column 14, the literal 3.
const ProblemCase kTableProblems[] = {
    {"word a\nrung FOO a", 2, 6, "unknown instruction 'FOO' (the module has: ABS DCD DDV DIV MUL ENC SCP SCL SQCW SQCF SWP)"},
    {"word a\nrung MUL a a", 2, 6, "MUL expects 3 operands (Src A:, Src B:, Dest:), got 2"},
    {"word a\nrung SWP", 2, 6, "SWP expects 2 operands (Source:, Length:), got 0"},
    {"word a\nrung MUL 1 2 3", 2, 14, "MUL operand 3 (Dest: NumberOut) expects a word or a single, got the literal 3"},
    {"word a\nrung MUL 40000 2 a", 2, 10, "got 40000, which is out of range"},
    {"word a\nrung MUL -32769 2 a", 2, 10, "got -32769, which is out of range"},
    {"word a\nrung DCD 65536 a", 2, 10, "got 65536, which is out of range"},
    {"word a\nrung DCD 1.5 a", 2, 10, "DCD operand 1 (Source: WordIn) expects a word, a file element, a control field or an integer (-32768..65535), got the single 1.5"},
    {"single s\nrung DCD s s", 2, 10, "got single s"},
    {"file f[2]\nrung DCD f f[0]", 2, 10, "got file f"},
    {"control c\nrung DCD 1 c", 2, 12, "DCD operand 2 (Dest: WordOut) expects a word, a file element or a control field, got control c"},
    {"word a\nrung DCD a.3 a", 2, 10, "got the bit a.3"},
    {"word a\nrung DCD flags a", 2, 10, "part of the math status, not controller data"},
    {"word a\nrung DDV 4 math-register", 2, 12, "part of the math status"},
    {"word a\nrung SWP a 1", 2, 10, "SWP operand 1 (Source: WordFile) expects a file, got word a"},
    {"file f[3]\nrung SWP f[1] 1", 2, 10, "got the file element f[1]"},
    {"file f[129]\nrung SWP f 1", 2, 10, "SWP operand 1 (Source: WordFile) takes a file of at most 128 words, got f of 129"},
    {"file f[257]\ncontrol c\nrung SQCW f 1 2 c", 3, 11, "takes a file of at most 256 words"},
    {"file f[4]\ncontrol c\nrung SQCW f 1 2 f", 3, 17, "SQCW operand 4 (Control: Control) expects a control element, got file f"},
    {"file f[4]\ncontrol c\nrung SQCW f 1 2 c.status", 3, 17, "got the control field c.status"},
    {"file f[4]\ncontrol c\nrung SQCF f 1 2 c", 3, 15, "SQCF operand 3 (Source: WordFile) expects a file, got the literal 2"},
};

// The cases loop inside one test so the module is loaded only once. The ASSERT stops the loop at
// the first text that raises no problem.
TEST_F(WithModule, TableProblemsAreReportedWithTheirPlace)
{
    for (const ProblemCase &c : kTableProblems) {
        program = Program{};
        const std::vector<Problem> problems = Check(c.text);
        ASSERT_FALSE(problems.empty()) << c.text;
        EXPECT_EQ(problems[0].line, c.line) << c.text;
        EXPECT_EQ(problems[0].column, c.column) << c.text << ": " << problems[0].message;
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos)
            << c.text << "\ngot: " << problems[0].message;
    }
}

// Every operand is checked, not just the first. f is a file, which MUL takes in none of its three
// places, so the problems sit at columns 10, 12 and 14, where each f starts.
TEST_F(WithModule, EveryOperandOfTheRungIsChecked)
{
    const std::vector<Problem> problems = Check("single s\nfile f[2]\nrung MUL f f f\n");
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].column, 10);
    EXPECT_EQ(problems[1].column, 12);
    EXPECT_EQ(problems[2].column, 14);
}

// One accepted instance of every operand kind: word, single, file element, control field, whole
// file, control element, and literals at both ends of the 16-bit range. A single problem fails the
// test and shows its message.
TEST_F(WithModule, AcceptsEveryOperandKindWhereItFits)
{
    const std::vector<Problem> problems =
        Check("word w\nsingle s\nfile f[4]\ncontrol c at 0x201\n"
              "rung MUL w s s\nrung MUL 0xFFFF -32768 f[3]\nrung MUL 2.5 inf w\nrung DIV s f[0] c.length\n"
              "rung DCD 65535 w\nrung DCD -32768 c.position\nrung ENC f[1] w\n"
              "rung SQCW f 0xFF w c\nrung SQCF f w f c\nrung SWP f 4\n");
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0].message);
}

// A scan lists only the data whose value changed. Scan 2 lists nothing. After "set a = 8", scan 3
// shows b at 8 and s at 8 × 0.5 = 4.0, where scan 1 had shown 7 and 3.5.
TEST_F(WithModule, ReportsOnlyWhatAScanChanged)
{
    EXPECT_EQ(Run("word a = 7\nword b\nsingle s\ninit\nmode RUN\n"
                  "rung MUL a 1 b\nrung MUL a 0.5 s\nscan\nscan\nset a = 8\nscan\n"),
              "init                              result 0     \"ZEK     : Init OK\"\n"
              "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
              "scan 1                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
              "  b                       7  0x0007\n"
              "  s                     3.5\n"
              "scan 2                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
              "set a = 8\n"
              "scan 3                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
              "  b                       8  0x0008\n"
              "  s                     4.0\n");
}

// With trace on, each rung gets its own line, showing the status after that rung. MUL 300 300
// gives 90000, too big for a word: big saturates to 32767, V is set, and the math register holds
// 0x0001:0x5F90 = 90000. DDV 4 then puts 90000 / 4 = 22500 (0x57E4) into back and leaves
// 0x57E4:0x0000 = 1474560000 in the register. The scan line shows the state at the end of the
// scan.
TEST_F(WithModule, ConditionsReadDataAndStatusBitsAtTheRung)
{
    // The second rung sees the overflow the first one just set; the third
    // rung is off while go.0 is set.
    EXPECT_EQ(Run("word go\nword big\nword back\nword seen\ninit\nmode RUN\ntrace on\n"
                  "rung MUL 300 300 big\nrung DDV 4 back if flags.V\nrung DCD 4 seen if not go.0\n"
                  "set go.0 = 1\nscan\n"),
              "init                                   result 0     \"ZEK     : Init OK\"\n"
              "mode RUN                               result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
              "set go.0 = 1\n"
              "scan 1                                 flags ----  math 0x57E4:0x0000 =  1474560000  fault 1\n"
              "  rung 1 MUL 300 300 big               flags -V--  math 0x0001:0x5F90 =       90000  fault 1\n"
              "    big                 32767  0x7FFF\n"
              "  rung 2 DDV 4 back if flags.V         flags ----  math 0x57E4:0x0000 =  1474560000  fault 1\n"
              "    back                22500  0x57E4\n"
              "  rung 3 (off) DCD 4 seen if not go.0  flags ----  math 0x57E4:0x0000 =  1474560000  fault 1\n");
}

// "scan 4 toggle in.0" flips in.0 before each of its four scans, giving 1, 0, 1, 0; the lone
// toggle sets it again for scan 5. While the rung is on, the position moves 1, 2, then back to 1.
// In scan 3, f[2] masked with 0x00FF equals 0x0022, so status reads 0xA100 with done and found
// set. While the rung is off, only the status clears and the position stays.
TEST_F(WithModule, ControlElementAtAnOddAddressAndToggledInput)
{
    EXPECT_EQ(Run("file f[3] = 0 0x0011 0x0022\nword in\ncontrol seq at 0x301 = 0 2 0\n"
                  "rung SQCW f 0x00FF 0x0022 seq if in.0\nscan 4 toggle in.0\ntoggle in.0\nscan\n"),
              "scan 1  in.0=1                    flags ----  math 0x0000:0x0000 =           0  fault 0\n"
              "  seq.status                   0x8000  enable\n"
              "  seq.position              1  0x0001\n"
              "scan 2  in.0=0                    flags ----  math 0x0000:0x0000 =           0  fault 0\n"
              "  seq.status                   0x0000\n"
              "scan 3  in.0=1                    flags ----  math 0x0000:0x0000 =           0  fault 0\n"
              "  seq.status                   0xA100  enable done found\n"
              "  seq.position              2  0x0002\n"
              "scan 4  in.0=0                    flags ----  math 0x0000:0x0000 =           0  fault 0\n"
              "  seq.status                   0x0000\n"
              "toggle in.0\n"
              "scan 5                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
              "  seq.status                   0x8000  enable\n"
              "  seq.position              1  0x0001\n");
}

// Each mode change reports the module's result and its messages. Mode 9 is shown as UNKNOWN in
// both the new and the following old mode, yet the result is still 0.
TEST_F(WithModule, ModeChangesShowResultsAndMessages)
{
    EXPECT_EQ(Run("init 0xFFFE\nmode TEST\nmode 9\nmode PROG\ndeinstall\n"),
              "init 0xFFFE                       result 0     \"ZEK     : Init OK\"\n"
              "mode TEST                         result 0     \"ZEK     : SetMode(old=PROG, new=TEST)\"\n"
              "mode 9                            result 0     \"ZEK     : SetMode(old=TEST, new=UNKNOWN)\"\n"
              "mode PROG                         result 0     \"ZEK     : SetMode(old=UNKNOWN, new=PROG)\"\n"
              "deinstall                         result 0     \"ZEK     : Deinstalled OK.\"\n");
}

TEST_F(WithModule, JsonCarriesTheSameFacts)
{
    const nlohmann::json json = nlohmann::json::parse(
        Run("single s\nsingle t\nword w\ncontrol c = 0 2 0\nfile f[3]\ninit\nmode RUN\n"
            "rung MUL 2.7 3.0 t\nrung SQCW f 0xFF 0 c\nrung DIV 1.0 0.0 s\nrung DIV 7 0 w\nscan\n",
            true));
    const nlohmann::json &mode = json["events"][1];
    EXPECT_EQ(mode, nlohmann::json::parse(R"js({"line": 7, "event": "mode", "from": "PROG", "to": "RUN",
        "result": 0, "messages": ["ZEK     : SetMode(old=PROG, new=RUN)"]})js"));
    const nlohmann::json &scan = json["events"][2];
    EXPECT_EQ(scan["changes"], nlohmann::json::parse(R"([
        {"name": "s", "type": "single", "value": "inf", "bits": "0x7F800000"},
        {"name": "t", "type": "single", "value": 8.1, "bits": "0x4101999A"},
        {"name": "w", "type": "word", "value": 32767, "hex": "0x7FFF"},
        {"name": "c.status", "type": "word", "value": -32512, "hex": "0x8100", "statusBits": ["enable", "found"]},
        {"name": "c.position", "type": "word", "value": 1, "hex": "0x0001"}])"));
    EXPECT_EQ(scan["status"], nlohmann::json::parse(R"({"flags": "-V--", "flagsWord": "0x0002",
        "mathRegister": {"high": "0x7FFF", "low": "0x0000", "value": 2147418112}, "fault": true})"));
    EXPECT_EQ(scan["warnings"], nlohmann::json::array());
    EXPECT_TRUE(json["moduleVersion"].is_null()); // Run() passes no version
}

// Every example with each token in turn replaced by something odd: the
// simulator reports or runs each variant, and never crashes.
TEST_F(WithModule, MutatedExamplesAreReportedOrRun)
{
    // The replacements include an empty token, bare punctuation, half-written numbers, keywords,
    // out-of-range values and bad bits and elements. Each one takes the place of every token of
    // every example in turn.
    const char *const odd[] = {"", "[", ".", "-", "0x", "1e", "=", "at", "if", "x[", "a[99]",
                               "seq.9", "1e99", "70000", "word", "#", "f[0].16", "inf"};
    size_t variants = 0;
    for (const char *name : {"scp_analog", "mul_ddv", "div_rounding", "enc_dcd", "sqcw_steps", "swp_file"}) {
        std::ifstream in(std::string(ZEK_SIM_SOURCE_DIR) + "/examples/" + name + ".sim");
        ASSERT_TRUE(in) << name;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<size_t> starts;
        // A token starts at a non-blank byte that opens the text or follows a blank. The cast
        // keeps bytes above 0x7F out of isspace's undefined negative range.
        for (size_t i = 0; i < text.size(); ++i) {
            if (!isspace(static_cast<unsigned char>(text[i])) && (i == 0 || isspace(static_cast<unsigned char>(text[i - 1]))))
                starts.push_back(i);
        }
        for (size_t start : starts) {
            size_t end = start;
            while (end < text.size() && !isspace(static_cast<unsigned char>(text[end])))
                ++end;
            for (const char *replacement : odd) {
                const std::string variant = text.substr(0, start) + replacement + text.substr(end);
                program = Program{};
                std::vector<Problem> problems;
                // A refused variant must still report a real line. The variants that parse go on
                // to the table check, and only the ones that pass it are run.
                if (!ParseProgram("p.sim", variant, HostDataArea(), &program, &problems)) {
                    EXPECT_GT(problems[0].line, 0);
                    continue;
                }
                Simulator sim(program, *host);
                if (sim.Check(&problems)) {
                    // Each run starts after an Init(0) on the shared host, since earlier variants
                    // have already driven the same loaded module.
                    host->Init(0);
                    sim.Run(false);
                }
                ++variants;
            }
        }
    }
    // Only variants that parsed are counted, so this proves that at least one variant went through
    // the check and, where it passed, a run.
    EXPECT_GT(variants, 0u);
}

// --- The command line -----------------------------------------------------------

class CommandLine : public ::testing::Test {
protected:
    // Each test gets a scratch directory unique to it. PATH is saved because FakeDist puts a
    // directory in front of it.
    void SetUp() override
    {
        char pattern[] = "/tmp/zek-sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        savedPath = getenv("PATH") ? getenv("PATH") : "";
    }

    void TearDown() override
    {
        // PATH is restored before the directory is removed, so later tests never search a deleted
        // directory.
        setenv("PATH", savedPath.c_str(), 1);
        RunCommand({"rm", "-rf", dir});
    }

    // Writes text to dir/name and returns the path. A file marked executable gets mode 0755, so it
    // can run as a shell script.
    std::string Write(const std::string &name, const std::string &text, bool executable = false)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        if (executable)
            chmod(path.c_str(), 0755);
        return path;
    }

    // {P} the program p.sim, {D} the scratch directory, {M} this tree's module.
    std::string Expand(std::string text) const
    {
        // Substitutes the placeholders in order. Each search resumes past the inserted value, so a
        // value that contains its own key cannot be replaced again.
        for (const auto &[key, value] : {std::pair<std::string, std::string>{"{P}", dir + "/p.sim"},
                                         {"{D}", dir}, {"{M}", ZEK_SIM_MODULE}}) {
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
                text.replace(at, key.size(), value);
        }
        return text;
    }

    // Expands every argument and puts the binary in front as the command's first word. The
    // standard input is a temporary file holding input, flushed before the command starts and
    // closed once it has finished.
    RunResult Run(const char *binary, std::vector<std::string> arguments, const std::string &input = "")
    {
        for (std::string &argument : arguments)
            argument = Expand(argument);
        arguments.insert(arguments.begin(), binary);
        FILE *in = tmpfile();
        fputs(input.c_str(), in);
        fflush(in);
        const RunResult run = RunCommand(arguments, fileno(in));
        fclose(in);
        return run;
    }

    RunResult Sim(std::vector<std::string> arguments, const std::string &input = "")
    {
        return Run(ZEK_SIM_BINARY, std::move(arguments), input);
    }

    // The ARM emulator command's words (the build's definition).
    static std::vector<std::string> ArmEmulatorWords()
    {
        // Splits the emulator command the build defines on whitespace: the first word is the
        // program to run, and the rest are its leading arguments.
        std::vector<std::string> words;
        std::istringstream in(ZEK_SIM_EMULATOR_ARM);
        for (std::string word; in >> word;)
            words.push_back(word);
        return words;
    }

    // A dist directory whose native module is this tree's and whose other
    // deliverables are stand-ins, run by the stand-in emulator `emulator`.
    std::string FakeDist(const std::string &emulatorScript)
    {
        // The layout zek-sim searches: tools/native holds a link to this tree's module, while
        // libzek.so, zek.qrb.so and tools/arm/zek-sim are empty files. The script is written to
        // bin under the emulator's name, and bin goes first on PATH, so it is the emulator found.
        // No zek.qrb is made, so windows is always skipped.
        const std::string dist = dir + "/dist";
        RunCommand({"mkdir", "-p", dist + "/tools/native", dist + "/tools/arm", dir + "/bin"});
        RunCommand({"ln", "-s", ZEK_SIM_MODULE, dist + "/tools/native/zek-native-x86_64.so"});
        Write("dist/libzek.so", "");
        Write("dist/zek.qrb.so", "");
        Write("dist/tools/arm/zek-sim", "");
        Write("bin/" + ArmEmulatorWords()[0], emulatorScript, true);
        setenv("PATH", (dir + "/bin:" + savedPath).c_str(), 1);
        return dist;
    }

    std::string dir;
    std::string savedPath;
    // MUL 6 7 stores 42, shown as 0x002A. A native run of this program must print exactly
    // programOutput, module version line first.
    const std::string program = "word a\ninit\nmode RUN\nrung MUL 6 7 a\nscan\n";
    const std::string programOutput =
        "module version: " ZEK_VERSION "\n"
        "init                              result 0     \"ZEK     : Init OK\"\n"
        "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
        "scan 1                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
        "  a                      42  0x002A\n";
};

// One run of a tool: its arguments, the program (written to {P}) or the
// standard input, and exactly what it must print and its exit status.
struct CliCase {
    std::vector<std::string> arguments;
    const char *program; // nullptr: no {P} written
    const char *input;   // standard input
    // The exit status: 0 for a clean run, 2 for a mistake in the command line or the program, and
    // 1 when a module or deliverable cannot be used.
    int status;
    const char *out;
    const char *err;
};

// The hint that ends every command-line mistake, after the message itself.
#define USAGE_HINT " (zek-sim --help lists the options)\n"

// Each run prints exactly the out and err given, after placeholder expansion. p.sim is written
// only when program is not null, so a case without one finds what the previous case left there.
const CliCase kSimCases[] = {
    // What the program is, and where it comes from.
    {{"{D}"}, nullptr, "", 2, "", "zek-sim: {D} is a directory, not a program file\n"},
    {{"{D}/missing.sim"}, nullptr, "", 2, "",
     "zek-sim: cannot read the program {D}/missing.sim: No such file or directory\n"},
    {{"/dev/zero"}, nullptr, "", 2, "",
     "zek-sim: /dev/zero is a device, not a program file (give a file, or - for standard input)\n"},
    {{"/dev/urandom"}, nullptr, "", 2, "",
     "zek-sim: /dev/urandom is a device, not a program file (give a file, or - for standard input)\n"},
    {{"--json", "/dev/zero"}, nullptr, "", 2,
     "{\n \"errors\": [\n  {\n   \"file\": \"/dev/zero\",\n   \"line\": null,\n   \"column\": null,\n"
     "   \"message\": \"/dev/zero is a device, not a program file (give a file, or - for standard input)\"\n"
     "  }\n ],\n \"moreErrors\": 0\n}\n",
     ""},
    // Numbers beyond the single range, however far, are refused alike.
    {{"--module", "{M}", "{P}"}, "single s = 1e400\nsingle t = -1e309\nsingle u = 1e39\nsingle v = -inf\nword a\n"
     "rung SCL 1e400 1.0 0 a\n", "", 2, "",
     "{P}:1:12: error: the number 1e400 is outside the single range (largest 3.4028235e+38; write inf for an infinity)\n"
     "{P}:2:12: error: the number -1e309 is outside the single range (largest 3.4028235e+38; write inf for an infinity)\n"
     "{P}:3:12: error: the number 1e39 is outside the single range (largest 3.4028235e+38; write inf for an infinity)\n"
     "{P}:6:10: error: the number 1e400 is outside the single range (largest 3.4028235e+38; write inf for an infinity)\n"},
    // Lines may end in CR alone.
    {{"--module", "{M}", "{P}"}, "word a\rinit\rmode RUN\rrung MUL 6 7 a\rscan\r", "", 0,
     "module version: " ZEK_VERSION "\n"
     "init                              result 0     \"ZEK     : Init OK\"\n"
     "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
     "scan 1                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  a                      42  0x002A\n",
     ""},
    {{"--module", "{M}", "{P}"}, "word a\rrung MUL 6 7 b\r\nscan\r", "", 2, "",
     "{P}:2:14: error: unknown name 'b' (declare it with word, single, file or control first)\n"},
    // With --json the problems are one JSON document.
    {{"--json", "--module", "{M}", "{P}"}, "word a = 70000\nrung FOO a\n", "", 2,
     "{\n \"errors\": [\n"
     "  {\n   \"file\": \"{P}\",\n   \"line\": 1,\n   \"column\": 10,\n"
     "   \"message\": \"expected a 16-bit value (-32768..65535 or 0x0000..0xFFFF), got 70000\"\n  },\n"
     "  {\n   \"file\": \"{P}\",\n   \"line\": 2,\n   \"column\": 6,\n"
     "   \"message\": \"unknown instruction 'FOO' (the module has: ABS DCD DDV DIV MUL ENC SCP SCL SQCW SQCF SWP)\"\n"
     "  }\n ],\n \"moreErrors\": 0\n}\n",
     ""},
    {{"--module", "{M}", "{P}"}, "", "", 2, "",
     "{P}:1: error: no statements: the program is empty or holds only comments\n"},
    {{"--module", "{M}", "{P}"}, "# nothing but a comment\n", "", 2, "",
     "{P}:1: error: no statements: the program is empty or holds only comments\n"},
    {{"--module", "{M}", "-"}, nullptr, "\xEF\xBB\xBFword a\ninit\nmode RUN\nrung MUL 6 7 a\nscan\n", 0,
     "module version: " ZEK_VERSION "\n"
     "init                              result 0     \"ZEK     : Init OK\"\n"
     "mode RUN                          result 0     \"ZEK     : SetMode(old=PROG, new=RUN)\"\n"
     "scan 1                            flags ----  math 0x0000:0x0000 =           0  fault 0\n"
     "  a                      42  0x002A\n",
     ""},
    {{"--module", "{M}", "-"}, nullptr, "word a\nrung MULT a\n", 2, "",
     "<stdin>:2:6: error: unknown instruction 'MULT' (the module has: ABS DCD DDV DIV MUL ENC SCP SCL SQCW SQCF SWP)\n"},
    // Every independent mistake, and no knock-on: a stays declared.
    {{"--module", "{M}", "{P}"}, "word a = 70000\nrung MUL a 2 a\nrung FOO a\nscan 0\n", "", 2, "",
     "{P}:1:10: error: expected a 16-bit value (-32768..65535 or 0x0000..0xFFFF), got 70000\n"
     "{P}:3:6: error: unknown instruction 'FOO' (the module has: ABS DCD DDV DIV MUL ENC SCP SCL SQCW SQCF SWP)\n"
     "{P}:4:6: error: expected a number of scans (1..2147483647), got '0'\n"},
    {{"--module", "{M}", "{P}"}, "word a\nrung \x01MUL\xFF" "abcdefghijklmnopqrstuvwxyz0123456789 a\n", "", 2, "",
     "{P}:2:6: error: unknown instruction '\\x01MUL\\xFFABCDEFGHIJKLMNOPQRSTUVWXYZ... (the module has: "
     "ABS DCD DDV DIV MUL ENC SCP SCL SQCW SQCF SWP)\n"},
    // The command line.
    {{"--version"}, nullptr, "", 0, "zek-sim " ZEK_VERSION "\n", ""},
    {{}, nullptr, "", 2, "", "zek-sim: no program file (give its path, or - to read it from standard input)" USAGE_HINT},
    {{"{P}", "b.sim"}, "", "", 2, "", "zek-sim: one program at a time: b.sim is one too many" USAGE_HINT},
    {{"--bogus", "{P}"}, "", "", 2, "", "zek-sim: unknown option --bogus" USAGE_HINT},
    {{"--version", "--bogus"}, nullptr, "", 2, "", "zek-sim: unknown option --bogus" USAGE_HINT},
    {{"--help", "--bogus"}, nullptr, "", 2, "", "zek-sim: unknown option --bogus" USAGE_HINT},
    {{"--target", "", "{P}"}, "", "", 2, "", "zek-sim: --target needs a value, got an empty one" USAGE_HINT},
    {{"--target=", "{P}"}, "", "", 2, "", "zek-sim: --target needs a value, got an empty one" USAGE_HINT},
    {{"--module", "", "{P}"}, "", "", 2, "", "zek-sim: --module needs a value, got an empty one" USAGE_HINT},
    {{"--module=", "{P}"}, "", "", 2, "", "zek-sim: --module needs a value, got an empty one" USAGE_HINT},
    {{"--dist=", "{P}"}, "", "", 2, "", "zek-sim: --dist needs a value, got an empty one" USAGE_HINT},
    // A module file is checked before it is loaded.
    {{"--module", "{D}", "--list"}, nullptr, "", 1, "", "zek-sim: {D}: a directory, not a module file\n"},
    {{"--module", "/dev/null", "--list"}, nullptr, "", 1, "", "zek-sim: /dev/null: a character device, not a module file\n"},
    {{"--module", "{P}", "--list"}, "", "", 1, "", "zek-sim: {P}: an empty file, not a module file\n"},
    {{"--module", "{P}", "--list"}, "word a\n", "", 1, "", "zek-sim: {P}: not a module for native: not an ELF file\n"},
    {{"--target"}, nullptr, "", 2, "", "zek-sim: --target: 1 required TEXT missing" USAGE_HINT},
    {{"--target=vax", "{P}"}, "", "", 2, "",
     "zek-sim: unknown target vax (native, arm-eabi4, arm-eabi5 or windows)" USAGE_HINT},
    {{"--target", "native", "--target=windows", "{P}"}, "", "", 2, "", "zek-sim: --target is given more than once" USAGE_HINT},
    {{"--module", "{M}", "--module", "{M}", "{P}"}, "", "", 2, "", "zek-sim: --module is given more than once" USAGE_HINT},
    {{"--compare", "--target", "native", "{P}"}, "", "", 2, "",
     "zek-sim: --compare runs every target; it takes no --target or --module" USAGE_HINT},
    {{"--compare", "--cost", "{P}"}, "", "", 2, "", "zek-sim: --compare and --cost do not go together" USAGE_HINT},
    {{"--list", "{P}"}, "", "", 2, "", "zek-sim: --list shows the module's table and takes no program" USAGE_HINT},
    {{"--cost", "{P}"}, "", "", 2, "",
     "zek-sim: --cost counts ARM instructions: counts are given for the ARM targets (--target arm-eabi4 "
     "or arm-eabi5), not for native" USAGE_HINT},
    {{"--cost", "--target=windows", "{P}"}, "", "", 2, "",
     "zek-sim: --cost counts ARM instructions: counts are given for the ARM targets (--target arm-eabi4 "
     "or arm-eabi5), not for windows" USAGE_HINT},
    // Where the deliverables are: never a path compiled in.
    {{"{P}"}, "word a\n", "", 1, "",
     "zek-sim: no deliverable for native: zek-sim lies outside a dist/tools/<host>/ directory: give --dist "
     "DIR or --module PATH\n"},
    {{"--dist", "{D}", "--target", "arm-eabi4", "{P}"}, "word a\n", "", 1, "",
     "zek-sim: cannot run on arm-eabi4: {D}/libzek.so not found\n"},
    {{"--target", "windows", "{P}"}, "word a\nscan 0\n", "", 2, "",
     "{P}:2:6: error: expected a number of scans (1..2147483647), got '0'\n"},
};

TEST_F(CommandLine, EachRunPrintsExactlyThisAndExits)
{
    // All cases share one scratch directory, so their order matters for p.sim.
    for (const CliCase &c : kSimCases) {
        if (c.program != nullptr)
            Write("p.sim", c.program);
        const RunResult run = Sim(c.arguments, c.input);
        // The arguments joined with blanks, shown on failure to tell which case broke.
        std::string shown;
        for (const std::string &argument : c.arguments)
            shown += " " + argument;
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
        EXPECT_EQ(run.out, Expand(c.out)) << shown;
        EXPECT_EQ(run.err, Expand(c.err)) << shown;
    }
}

// The warnings of a controller that would go wrong without a word, after the
// report (standard error) or in it (--json).
TEST_F(CommandLine, WarnsWhereTheControllerWouldGoWrong)
{
    // count sits right after data, so SWP's Length 4 on a 3-word file also swaps count: 4 = 0x0004
    // becomes 0x0400 = 1024. SQCF with control length 4 runs one element past stations into
    // reference[0], and two past reference, into q and the unnamed word at 0x0120. The MUL and DDV
    // before mode RUN find no math status block.
    Write("p.sim",
          "file data[3] = 0x0102 0x0304 0x0506\n"
          "word count = 4\n"
          "word after\n"
          "control seq = 0 4 0\n"
          "file stations[4]\n"
          "file reference[3]\n"
          "word q\n"
          "rung SWP data count\n"                  // line 8: swaps count
          "rung SQCW stations 0xFF 3 seq\n"        // reads reference[0]
          "rung SQCF stations 0xFF reference seq\n" // and past reference too
          "init\n"
          "rung MUL 3 4 q\n"                       // line 12: no math status yet
          "rung DDV 3 q\n"
          "scan\n"
          "mode RUN\n"
          "scan 2\n"                               // DDV: nothing wrote the register
          "set math-register = 100\n"
          "scan\n");
    // The warnings do not change the exit status, and they come after the report on standard
    // error.
    const RunResult run = Sim({"--module", "{M}", "{P}"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, Expand(
        "{P}:8: warning: rung 1, scan 1: SWP Length 4 reaches past the end of file data (3 words): it swaps "
        "element 3, outside the file: count\n"
        "{P}:9: warning: rung 2, scan 1: SQCW control length 4 reaches past the end of file stations (4 words): "
        "it compares element 4, outside the file: reference[0]\n"
        "{P}:10: warning: rung 3, scan 1: SQCF control length 4 reaches past the end of file stations (4 words): "
        "it compares element 4, outside the file: reference[0]\n"
        "{P}:10: warning: rung 3, scan 1: SQCF control length 4 reaches past the end of file reference (3 words): "
        "it compares with elements 3..4, outside the file: q, @0x0120\n"
        "{P}:12: warning: rung 4, scan 1: MUL did nothing: the module holds no math status block, which it "
        "fetches on a change from a program mode into a test or run mode (add 'init' and 'mode RUN' before "
        "the scan, or 'init auto-acquire')\n"
        "{P}:13: warning: rung 5, scan 1: DDV did nothing: the module holds no math status block, which it "
        "fetches on a change from a program mode into a test or run mode (add 'init' and 'mode RUN' before "
        "the scan, or 'init auto-acquire')\n"
        "{P}:13: warning: rung 5, scan 2: DDV divides the math register, which nothing in the program has "
        "written (a MUL whose product overflows a word, a DIV into a word, or 'set math-register')\n"));
    // The results are the module's own: SWP swapped count as well.
    EXPECT_NE(run.out.find("  count                  1024  0x0400\n"), std::string::npos) << run.out;

    const RunResult json = Sim({"--json", "--module", "{M}", "{P}"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "");
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["moduleVersion"], ZEK_VERSION);
    // The events are init (0), scan 1 (1), mode RUN (2), the two scans of "scan 2" (3 and 4), the
    // set (5) and scan 4 (6). Scan 1 carries six warnings: four file overruns, then the MUL and
    // DDV without a math status block, so index 4 is MUL's.
    const nlohmann::json &first = report["events"][1]["warnings"];
    ASSERT_EQ(first.size(), 6u) << first;
    EXPECT_EQ(first[0]["rung"], 1);
    EXPECT_EQ(first[0]["line"], 8);
    EXPECT_EQ(first[0]["kind"], "file-overrun");
    EXPECT_EQ(first[4]["kind"], "no-math-status");
    EXPECT_EQ(report["events"][3]["warnings"][0]["kind"], "math-register-unwritten");
    // After "set math-register = 100", the last scan raises no warning at all.
    EXPECT_EQ(report["events"][6]["warnings"], nlohmann::json::array());
}

// Each warning as the instruction's rules give it, and each mistake as the
// program's syntax does: one line of standard error per program.
TEST_F(CommandLine, WarnsAndRefusesAsTheRulesSay)
{
    struct Case {
        const char *program;
        int status;
        const char *err;
    };
    // Status 4 marks a failed expect. "init 4294967296" is 2^32, one more than a 32-bit options
    // word holds. A 4-word file at 0x3DFC would end 4 bytes past 0x3E00, and 0x3DF8 is the highest
    // start allowed.
    const Case kCases[] = {
        {"file f[4]\ninit\nmode RUN\nrung SWP f 8\nscan\n", 0,
         "{P}:4: warning: rung 1, scan 1: SWP Length 8 reaches past the end of file f (4 words): it swaps "
         "elements 4..7, outside the file: @0x0108, @0x010A, @0x010C, @0x010E\n"},
        // A DIV into a single writes no math register: DDV still divides an unwritten one.
        {"single s\nword w\ninit\nmode RUN\nrung DIV 1 2 s\nrung DDV 10 w\nscan\n", 0,
         "{P}:6: warning: rung 2, scan 1: DDV divides the math register, which nothing in the program has "
         "written (a MUL whose product overflows a word, a DIV into a word, or 'set math-register')\n"},
        {"word a\ninit\nmode RUN\nrung MUL 2 3 a\nscan\ndeinstall\nscan\ninit\nscan\n", 0,
         "{P}:4: warning: rung 1, scan 2: MUL is called after 'deinstall' removed the module: a controller "
         "calls no rung of a module it has removed (add 'init' to install it again)\n"},
        {"word a\nscan\nexpect a = 1\n", 4,
         "{P}:3: expectation failed after scan 1: expect a = 1: expected 1 0x0001, found 0 0x0000\n"},
        {"init 4294967296\n", 2,
         "{P}:1:6: error: expected 'auto-acquire', an options word, or nothing after init, got '4294967296'\n"},
        {"file f[4] at 0x3DFC\n", 2,
         "{P}:1:14: error: expected an offset in 0x0100..0x3DF8 for f (the status block lies below, a guard "
         "above), got 0x3DFC\n"},
        {"word a\xE2\x82\xAC\n", 2,
         "{P}:1:6: error: expected a name (letters, digits and _, starting with a letter), got 'a\xE2\x82\xAC'\n"},
        {"word\xC2\xA0" "a\n", 2,
         "{P}:1:1: error: expected a statement (word, single, file, control, init, mode, deinstall, rung, set, "
         "toggle, scan, trace, explain, expect or for), got 'word<U+00A0>a'\n"},
        {"\xFF\xFEw", 2,
         "{P}:1: error: the program is UTF-16 text (what Notepad calls \"Unicode\"), which zek-sim does not read: "
         "save it as UTF-8 (in Notepad: File, Save As, Encoding UTF-8)\n"},
        {"word a\nexpect flags.X = 1\n", 2,
         "{P}:2:8: error: expected a flag C, V, Z or S (or a bit number 0..15) after flags., got 'X'\n"},
    };
    // Each case overwrites p.sim and must end with exactly the one line of standard error given.
    for (const Case &c : kCases) {
        Write("p.sim", c.program);
        const RunResult run = Sim({"--module", "{M}", "{P}"});
        EXPECT_EQ(run.status, c.status) << c.program;
        EXPECT_EQ(run.err, Expand(c.err)) << c.program;
    }
    // An empty program name is no program, not an empty value of an option.
    const RunResult empty = Sim({""});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err, "zek-sim: no program file (give its path, or - to read it from standard input) "
                         "(zek-sim --help lists the options)\n");
}

TEST_F(CommandLine, WarnsOfRungsThatNeverRun)
{
    // Rungs after the last scan are numbered on as usual, 2 and 3 here, and each gets a warning
    // because no scan will run it.
    Write("p.sim", "word a\nrung DCD 1 a\nscan\nrung DCD 3 a\nrung ENC a a\n");
    const RunResult run = Sim({"--module", "{M}", "{P}"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, Expand("{P}:4: warning: rung 2: DCD never runs: no scan follows it\n"
                              "{P}:5: warning: rung 3: ENC never runs: no scan follows it\n"));
    const RunResult json = Sim({"--json", "--module", "{M}", "{P}"});
    // In the JSON report, these warnings sit in the top-level warnings array, not inside any
    // event.
    EXPECT_EQ(nlohmann::json::parse(json.out)["warnings"], nlohmann::json::parse(R"js([
        {"rung": 2, "line": 4, "kind": "never-run", "message": "DCD never runs: no scan follows it"},
        {"rung": 3, "line": 5, "kind": "never-run", "message": "ENC never runs: no scan follows it"}])js"));
}

TEST_F(CommandLine, NoWarningForAProgramThatIsRight)
{
    // The program of the warnings test with every cause removed. count 3 fits data's 3 words and
    // the control length 2 stays inside data. init and mode RUN come before the scan. MUL 300 300
    // overflows and so writes the math register before DDV reads it.
    Write("p.sim", "file data[3]\nword count = 3\ncontrol seq = 0 2 0\nword q\ninit\nmode RUN\n"
                   "rung SWP data count\nrung SQCW data 0xFF 3 seq\nrung MUL 300 300 q\nrung DDV 3 q\nscan 3\n");
    const RunResult run = Sim({"--module", "{M}", "{P}"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST_F(CommandLine, ListsTheModulesTableAsTextAndJson)
{
    const RunResult run = Sim({"--list", "--module", "{M}"});
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind(..., 0) tests for a prefix: the listing starts with the version line, then ABS, the
    // first of the table.
    EXPECT_EQ(run.out.rfind("module version: " ZEK_VERSION "\nABS   ZEK Absolute Value", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("SQCF  ZEK Sequencer Compare File  File: WordFile[256], Mask: WordIn, "
                           "Source: WordFile[256], Control: Control\n"),
              std::string::npos) << run.out;
    const RunResult json = Sim({"--list", "--json", "--module", "{M}"});
    EXPECT_EQ(json.status, 0) << json.err;
    const nlohmann::json table = nlohmann::json::parse(json.out);
    EXPECT_EQ(table["moduleVersion"], ZEK_VERSION);
    // Eleven instructions, with SWP last at index 10. The operand type codes and element limits
    // are taken from the module's table as it reports them.
    ASSERT_EQ(table["instructions"].size(), 11u);
    EXPECT_EQ(table["instructions"][10], nlohmann::json::parse(R"js({"mnemonic": "SWP",
        "description": "ZEK Swap Low/High Bytes", "operands": [
        {"label": "Source:", "type": "WordFile", "typeCode": 22, "maxElements": 128},
        {"label": "Length:", "type": "WordIn", "typeCode": 5}]})js"));
}

// The version shown is read from the module file given, not the tool's own:
// copies of this tree's module with the stamp changed, and with it removed.
TEST_F(CommandLine, ShowsTheVersionTheModuleFileCarries)
{
    // Reads this tree's module and finds its version stamp: "zek ", the version and a terminating
    // NUL.
    std::ifstream in(ZEK_SIM_MODULE, std::ios::binary);
    const std::string module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stamp = std::string("zek ") + ZEK_VERSION + '\0';
    const size_t at = module.find(stamp);
    ASSERT_NE(at, std::string::npos);
    std::string other = ZEK_VERSION;
    // Every digit becomes 7. The text keeps its length, so the replace below changes bytes in
    // place and leaves the size and layout of the file unchanged.
    for (char &c : other)
        c = isdigit(static_cast<unsigned char>(c)) ? '7' : c;
    std::string elsewhere = module, unstamped = module;
    elsewhere.replace(at + 4, other.size(), other);
    // Changing "zek " to "zeK " keeps the stamp from being found, so the version must read "no
    // version".
    unstamped.replace(at, 4, "zeK ");
    Write("elsewhere.so", elsewhere);
    Write("unstamped.so", unstamped);

    const RunResult run = Sim({"--list", "--module", "{D}/elsewhere.so"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("module version: " + other + "\nABS ", 0), 0u) << run.out;
    const RunResult none = Sim({"--list", "--module", "{D}/unstamped.so"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out.rfind("module version: no version\nABS ", 0), 0u) << none.out;
    // zek-demo has to print the version read from the file it loads, too, not the one built into
    // the tool.
    const RunResult demo = Run(ZEK_DEMO_BINARY, {"{D}/elsewhere.so"});
    EXPECT_EQ(demo.status, 0) << demo.err;
    EXPECT_EQ(demo.out.rfind(Expand("== {D}/elsewhere.so (native), module version: ") + other +
                                 "\n", 0), 0u) << demo.out;
}

TEST_F(CommandLine, CrossTargetsRunUnderTheirEmulator)
{
    // The stand-in emulator checks how it was started, then runs the program
    // natively, so its output must equal the native one.
    const std::string dist = dir + "/dist";
    // The script first checks that the command starts with the emulator's leading words and the
    // ARM zek-sim path, and exits 9 otherwise. The shift by emulator.size() drops those words plus
    // the path. Then arm-eabi4 must come with libzek.so and arm-eabi5 with zek.qrb.so before the
    // native simulator runs the rest.
    const std::vector<std::string> emulator = ArmEmulatorWords();
    std::string arguments;
    for (size_t k = 1; k < emulator.size(); ++k)
        arguments += emulator[k] + " ";
    arguments += dist + "/tools/arm/zek-sim";
    FakeDist("#!/bin/sh\n"
             "case \"$*\" in \"" + arguments + " \"*) ;; *) echo \"emulator arguments: $*\" >&2; exit 9;; esac\n"
             "shift " + std::to_string(emulator.size()) + "\n"
             "case \"$1 $2 $3 $4\" in\n"
             "  \"--target arm-eabi4 --module " + dist + "/libzek.so\"|"
             "\"--target arm-eabi5 --module " + dist + "/zek.qrb.so\") ;;\n"
             "  *) echo \"simulator arguments: $*\" >&2; exit 9;;\n"
             "esac\n"
             "shift 4\n"
             "exec " ZEK_SIM_BINARY " --target native --module " ZEK_SIM_MODULE " \"$@\"\n");
    const std::string path = Write("p.sim", program);

    const RunResult single = Sim({"--dist", dist, "--target", "arm-eabi5", path});
    EXPECT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(single.out, programOutput);

    // Not every deliverable ran: the agreement of three is not a full comparison.
    const RunResult run = Sim({"--compare", "--dist", dist, path});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, programOutput);
    EXPECT_EQ(run.err, "-- same output on native, arm-eabi4, arm-eabi5\n"
                       "-- windows skipped: " + dist + "/zek.qrb not found\n");

    // The program from standard input reaches every target.
    const RunResult piped = Sim({"--compare", "--dist", dist, "-"}, program);
    EXPECT_EQ(piped.status, 3) << piped.err;
    EXPECT_EQ(piped.out, programOutput);

    // With --json the output stays one JSON document, the notes inside it.
    const RunResult json = Sim({"--compare", "--json", "--dist", dist, path});
    EXPECT_EQ(json.status, 3) << json.err;
    EXPECT_EQ(json.err, "");
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["compare"], nlohmann::json::parse(R"js({"same": ["native", "arm-eabi4", "arm-eabi5"],
        "differ": [], "failed": [], "skipped": [{"target": "windows", "reason": ")js" + dist +
                                                       "/zek.qrb not found\"}]}"));
}

TEST_F(CommandLine, CompareWithOnlyOneTargetComparesNothing)
{
    // Only the native module exists. With one target run there is nothing to compare, which gives
    // status 3, and each other target is skipped with the file it missed.
    RunCommand({"mkdir", "-p", dir + "/dist/tools/native"});
    RunCommand({"ln", "-s", ZEK_SIM_MODULE, dir + "/dist/tools/native/zek-native-x86_64.so"});
    const RunResult run = Sim({"--compare", "--dist", dir + "/dist", Write("p.sim", program)});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, programOutput);
    EXPECT_EQ(run.err, "-- nothing was compared: only native ran\n"
                       "-- arm-eabi4 skipped: " + dir + "/dist/libzek.so not found\n"
                       "-- arm-eabi5 skipped: " + dir + "/dist/zek.qrb.so not found\n"
                       "-- windows skipped: " + dir + "/dist/zek.qrb not found\n");
}

// Both ARM targets run this script. It prints a record of begin, event and end lines that differs
// from the native run, so both are reported as different and the run exits 1.
TEST_F(CommandLine, CompareReportsADifferenceWithStatusOne)
{
    // A target whose record differs: no version, and nothing but `init`.
    const std::string dist = FakeDist(
        "#!/bin/sh\n"
        "echo '{\"begin\":{\"moduleVersion\":\"\",\"module\":\"m\",\"span\":[0,0,0,0]}}'\n"
        "echo '{\"event\":{\"kind\":0,\"line\":2,\"text\":\"init\",\"number\":0,\"result\":0,\"messages\":[]}}'\n"
        "echo '{\"end\":{\"warnings\":[]}}'\n");
    const RunResult run = Sim({"--compare", "--dist", dist, Write("p.sim", program)});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out, programOutput);
    // The difference is shown by output line, with the native text under it.
    EXPECT_NE(run.err.find("-- arm-eabi4 differs from native:\n   line 1\n     native     module version: "),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("-- arm-eabi5 differs from native:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("-- same output on native\n"), std::string::npos) << run.err;
}

TEST_F(CommandLine, CompareReportsAFailedTarget)
{
    // An emulator that exits 1 makes its target fail. The report names the exit status and the
    // emulator's own message, and the run exits 1.
    const std::string dist = FakeDist("#!/bin/sh\necho 'no such processor' >&2\nexit 1\n");
    const RunResult run = Sim({"--compare", "--dist", dist, Write("p.sim", program)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("-- arm-eabi4 failed (exit status 1): no such processor\n"), std::string::npos)
        << run.err;
}

// zek-demo prints its usage after every mistake in its arguments, and on its own for --help.
#define DEMO_USAGE                                                                                  \
    "usage: zek-demo MODULE [TARGET]\n"                                                             \
    "  MODULE   the deliverable to load: libzek.so, zek.qrb.so or zek.qrb\n"                        \
    "  TARGET   native, arm-eabi4, arm-eabi5 or windows (default: native, this host's)\n"           \
    "  --version  show zek-demo's version\n"

// Arguments are checked before the module is. A module for windows or ARM is refused on this host,
// since it loads x86-64 shared objects.
const CliCase kDemoCases[] = {
    {{"--help"}, nullptr, "", 0, DEMO_USAGE, ""},
    {{}, nullptr, "", 2, "", "zek-demo: no module given\n" DEMO_USAGE},
    {{"--version"}, nullptr, "", 0, "zek-demo " ZEK_VERSION "\n", ""},
    {{"{M}", "native", "more"}, nullptr, "", 2, "",
     "zek-demo: The following argument was not expected: more\n" DEMO_USAGE},
    {{"{M}", "vax"}, nullptr, "", 2, "",
     "zek-demo: unknown target vax (native, arm-eabi4, arm-eabi5 or windows)\n" DEMO_USAGE},
    {{"{D}"}, nullptr, "", 1, "", "zek-demo: {D}: a directory, not a module file\n"},
    {{"{M}", "windows"}, nullptr, "", 1, "",
     "zek-demo: this host cannot load modules for windows: it loads x86-64 shared objects\n"},
    {{"{M}", "arm-eabi4"}, nullptr, "", 1, "",
     "zek-demo: this host cannot load modules for arm-eabi4: it loads x86-64 shared objects\n"},
    {{"--version", "--bogus"}, nullptr, "", 2, "", "zek-demo: The following argument was not expected: --bogus\n" DEMO_USAGE},
};

TEST_F(CommandLine, DemoTakesTheModuleItIsGiven)
{
    for (const CliCase &c : kDemoCases) {
        const RunResult run = Run(ZEK_DEMO_BINARY, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, Expand(c.out));
        EXPECT_EQ(run.err, Expand(c.err));
    }
    // With just the module, zek-demo starts by naming the file, its target and the version the
    // file carries.
    const RunResult run = Run(ZEK_DEMO_BINARY, {"{M}"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(Expand("== {M} (native), module version: " ZEK_VERSION "\n"), 0), 0u) << run.out;
}

// A run lists the first hundred problems and counts the others.
TEST_F(CommandLine, ListsAHundredProblemsAndCountsTheRest)
{
    // 150 lines of "word 1". Each one refuses the name '1' at column 6.
    std::string program;
    for (int line = 0; line < 150; ++line)
        program += "word 1\n";
    Write("p.sim", program);
    const RunResult run = Sim({"--module", "{M}", "{P}"});
    EXPECT_EQ(run.status, 2);
    // 100 error lines plus one line counting the other 50 make 101 newlines. JSON shows the same
    // cut: 100 errors and moreErrors 50.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 101) << run.err;
    EXPECT_NE(run.err.find(Expand("{P}:100:6: error: expected a name (letters, digits and _, starting with a "
                                  "letter), got '1'\n{P}: 50 more errors not listed (the first 100 are)\n")),
              std::string::npos) << run.err;
    const RunResult json = Sim({"--json", "--module", "{M}", "{P}"});
    EXPECT_EQ(json.status, 2);
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["errors"].size(), 100u);
    EXPECT_EQ(report["moreErrors"], 50);
}

// Standard input and files alike: at most 4 MiB of program.
TEST_F(CommandLine, ReadsNoProgramLargerThanTheLimit)
{
    // 4u << 20 is 4194304. The file and the first standard input hold one byte more, the newline,
    // and are refused. The last input is exactly 4194304 bytes, so it is read; a line of nothing
    // but '#' is a comment, which leaves no statements.
    const std::string program(4u << 20, '#');
    Write("p.sim", program + "\n");
    const RunResult file = Sim({"--module", "{M}", "{P}"});
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.err, Expand("zek-sim: the program {P} is larger than 4194304 bytes, the most zek-sim reads\n"));
    const RunResult input = Sim({"--module", "{M}", "-"}, program + "\n");
    EXPECT_EQ(input.status, 2);
    EXPECT_EQ(input.err, "zek-sim: the program <stdin> is larger than 4194304 bytes, the most zek-sim reads\n");
    const RunResult fits = Sim({"--module", "{M}", "-"}, program);
    EXPECT_EQ(fits.status, 2);
    EXPECT_EQ(fits.err, "<stdin>:1: error: no statements: the program is empty or holds only comments\n");
}

// A module named without a slash is the file in the current directory.
TEST_F(CommandLine, AModuleNameWithoutASlashIsAFileHere)
{
    // The link in the scratch directory is found only through the directory the shell changes
    // into, so libzek.so without a slash is read from the current directory.
    RunCommand({"ln", "-s", ZEK_SIM_MODULE, dir + "/libzek.so"});
    const RunResult run = Run("/bin/sh", {"-c", "cd {D} && exec " ZEK_SIM_BINARY " --module libzek.so --list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("module version: " ZEK_VERSION "\nABS ", 0), 0u) << run.out;
}

} // namespace
