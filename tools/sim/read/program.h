// A simulator program: controller data declared by name, rungs, and the steps
// (install, mode changes, data changes, scans) in the order the file gives
// them.  Parsing needs no module; the rungs are checked against a module's
// own table later (see simulator.h).
#ifndef ZEK_SIM_PROGRAM_H
#define ZEK_SIM_PROGRAM_H

#include <stdint.h>

#include <string>
#include <vector>

#include "src/interface/host_interface.h"

namespace zeksim {

// Where user data may lie in the host's controller data area.  The top
// kGuardBytes stay free so that a handler reading a file past its declared
// end (a sequencer reads up to element 255) never leaves the area.
struct DataArea {
    uint32_t first; // first usable byte
    uint32_t end;   // one past the last usable byte
};

enum class DataKind { Word, Single, File, Control };

const char *KindName(DataKind kind);

struct Declaration {
    std::string name;
    DataKind kind = DataKind::Word;
    int line = 0;
    int column = 0;           // of the name
    uint32_t offset = 0;      // byte offset in controller data
    bool explicitOffset = false;
    int words = 1;            // size in 16-bit words (a single is two)
    std::vector<uint16_t> initial; // initial words, `words` of them
    // Its line has a mistake (reported): the name stays known, so that its
    // uses raise no further problems, but the program does not run.
    bool rejected = false;
};

// Status items of the math status block that a program may set or test.
enum class StatusItem { None, Flags, OverflowSelect, MathRegister, Fault };

// A reference to controller data: a whole declaration, one word of it (a
// file element or a control field), or one bit of such a word; or a status
// item.
struct DataRef {
    int decl = -1;       // index into Program::data; -1 for a status item
    int element = -1;    // word index inside the declaration; -1 for the whole
    int bit = -1;        // 0..15; -1 for a word or a whole declaration
    StatusItem status = StatusItem::None;
    std::string text;    // as written
};

struct Literal {
    bool isSingle = false;
    int64_t integer = 0;     // an integer literal's value (hex and binary unsigned)
    bool unsignedForm = false; // written in hex or binary
    float single = 0.0f;
    std::string text;
};

struct OperandSpec {
    bool isLiteral = false;
    Literal literal;
    DataRef ref;
    int column = 0;
    std::string text;
};

// A rung's input condition: a literal, or one bit of data (maybe inverted).
struct Condition {
    bool isLiteral = true;
    bool value = true;
    bool negate = false;
    DataRef ref;
    std::string text; // "" when the rung has no condition (always true)
};

struct Rung {
    int line = 0;
    int column = 0;       // of the mnemonic
    std::string mnemonic;
    std::vector<OperandSpec> operands;
    Condition condition;
    std::string text;     // the rung as written, without the keyword
    bool explain = false; // show the steps behind what it stores
};

// One change of data or status between scans.
struct Assignment {
    DataRef target;
    std::vector<Literal> values;
    bool toggle = false; // invert a bit instead of setting it
};

// A value stepped evenly over the scans of one `scan N ramp` statement.
struct Ramp {
    DataRef target;
    Literal from, to;
};

// What an `expect` statement checks (read/expectations.cpp).
enum class ExpectKind {
    Equal, // NAME = VALUE, FILE = VALUE ..., CONTROL = STATUS LENGTH POSITION
    Range, // NAME in LOW..HIGH
    Flags, // flags = LETTERS
    Cost,  // cost [last] [rung R] <= N
};

struct Expectation {
    ExpectKind kind = ExpectKind::Equal;
    DataRef target;
    std::vector<Literal> values; // Equal: the values; Range: low and high
    bool rangeUnsigned = false;  // Range of a word: compare 0..65535
    uint16_t flags = 0;          // Flags
    int costRung = 0;            // Cost: 1-based rung, 0 for the whole scan
    int64_t costLimit = 0;       // Cost: at most this many instructions
    bool costLast = false;       // Cost: in the last scan alone, not in every scan so far
    int scan = 0;                // the scans run before it (Cost: the one it checks)
    bool always = false;         // `expect always`: after every scan from here to the end
};

// One input of `for every NAME in LOW..HIGH`: a word (signed, or unsigned
// when a bound is written in hex or above 32767), a bit, or a single, whose
// values are numbered in order: a single by SingleOrdinal.
struct EveryInput {
    DataRef target;
    enum class Kind { Word, Bit, Single } kind = Kind::Word;
    int64_t low = 0, high = 0; // the values (a single's ordinals), low <= high
    std::string text;          // NAME in LOW..HIGH, as written
};

// Singles in numeric order, -0.0 just below 0.0: -inf .. -0.0 are -2139095041
// .. -1, 0.0 .. inf are 0 .. 2139095040.  A NaN has none.
int64_t SingleOrdinal(float value);
float SingleOfOrdinal(int64_t ordinal);

enum class StepKind { Init, Mode, Deinstall, Set, Scan, Trace, Expect, Every };

struct Step {
    StepKind kind = StepKind::Init;
    int line = 0;
    int32_t number = 0;        // Init options; Mode number; Scan count
    bool flag = false;         // Trace on
    std::vector<Assignment> assignments; // Set: one; Scan: the toggles before each scan
    std::vector<Ramp> ramps;   // Scan: values stepped from the first scan to the last
    int expectation = -1;      // Expect: index into Program::expectations
    int rungCount = 0;         // Scan: the rungs written before it
    std::string text;          // the statement as written, for the report
};

struct Program {
    std::string path;
    std::vector<Declaration> data;
    std::vector<Rung> rungs;
    std::vector<Step> steps;
    std::vector<Expectation> expectations;
    std::vector<EveryInput> every; // `for every`: the inputs it runs the program over
    std::vector<std::string> source; // the program's lines as read, for a counterexample
    // Problems of the syntax found after kMostProblemsListed: counted only.
    size_t problemsNotKept = 0;
    bool coverage = false; // record each call's outcome (--coverage)
};

// Whether the program checks instruction counts (`expect cost`).
bool HasCostExpectations(const Program &program);

// The most inputs one `for every` names.
constexpr size_t kMostEveryInputs = 3;

// One problem found in a program, with where it is (line 0: the program as
// a whole; column 0: the line as a whole).
struct Problem {
    int line = 0;
    int column = 0;
    std::string message;
};

// The most problems a run lists; the others are counted.
constexpr size_t kMostProblemsListed = 100;

// The most scans a program runs in all: what a scan's number (a 32-bit
// count) holds.
constexpr int64_t kMostScans = 2147483647;

// The largest program zek-sim reads, from a file or standard input.
constexpr size_t kLargestProgram = 4u << 20;

// "file:line:column: error: message", printable (see Printable).
std::string FormatProblem(const std::string &path, const Problem &problem);

// The problems in line order, the first kMostProblemsListed of them, as lines
// of text ("file:line:column: error: message"), the last saying how many
// more there are; `notKept` problems were counted without being kept.
std::string ProblemsText(const std::string &path, std::vector<Problem> problems, size_t notKept = 0);
// The same as one JSON document: {"errors": [{"file", "line", "column",
// "message"}, ...], "moreErrors": N}, line and column null where they are 0.
std::string ProblemsJson(const std::string &path, std::vector<Problem> problems, size_t notKept = 0);

// Text as a terminal shows it safely: control bytes and bytes that are not
// UTF-8 as \xNN; with `cutLongWords`, a word (a run without blanks) longer
// than 40 characters is cut after 32, followed by "...".
std::string Printable(const std::string &text, bool cutLongWords);

// Parses program text.  Returns false and fills `problems` (in line order)
// when the text is not a valid program.
bool ParseProgram(const std::string &path, const std::string &text, const DataArea &area,
                  Program *program, std::vector<Problem> *problems);

// The words that cannot name data, as docs/simulator.md lists them.
const std::vector<std::string> &ReservedWords();

// The mode names a program may use, with their numbers.
bool ModeNumber(const std::string &name, int32_t *mode);
std::string ModeName(int32_t mode);
// All of them: "FAULT, REM_PROG, ... or REM_RUN".
std::string ModeList();

// The shortest decimal text that reads back as the same single: "8.1",
// "0.33333334", "32768.0", "1e+20", "-0.0", "inf", "nan".
std::string SingleText(float value);

} // namespace zeksim

#endif
