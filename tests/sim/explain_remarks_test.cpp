// The remarks of --explain against the values they sit beside: a named case
// for every outcome of the explained instructions (the calls once worded
// wrongly among them), and sweeps of the reference's steps shown as the
// explanation's JSON.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "reference.h"
#include "tests/sim/remark_check.h"
#include "tools/sim/run/explain.h"
#include "tools/sim/run/launcher.h"

namespace {

using Json = nlohmann::json;

struct OutcomeCase {
    const char *rung;     // into w (a word) or s (a single)
    long mathRegister;    // before the scan
    int select;           // the overflow-select bit
    const char *outcome;  // what decides
    const char *remarkOf; // the deciding step, "" to leave unchecked
};

const char kHuge[] = "1.8446744073709552e19"; // 2^64

const OutcomeCase kCases[] = {
    {"MUL 3 4 w", 0, 0, "MUL word in range", "range check"},
    {"MUL 300 300 w", 0, 0, "MUL word limited", "limited"},
    {"MUL 300 300 w", 0, 1, "MUL word wrapped", "wrapped"},
    {"MUL 2.7 3.0 s", 0, 0, "MUL single in range", "stored"},
    {"MUL HUGE HUGE s", 0, 0, "MUL single rounds to infinity", "stored"},
    {"MUL 1e20 1e20 s", 0, 0, "MUL single beyond range", "stored"},
    {"MUL nan 1.0 s", 0, 0, "MUL single NaN", "stored"},
    {"DIV 7 0 w", 0, 0, "DIV by zero", "stored"},
    {"DIV 7.0 0.0 s", 0, 0, "DIV single by zero", "stored"},
    {"DIV 8 2 w", 0, 0, "DIV exact", "remainder"},
    {"DIV 2 3 w", 0, 0, "DIV rounded", "rounded"},
    {"DIV 1 3 w", 0, 0, "DIV kept", "rounded"},
    {"DIV 7 2 w", 0, 0, "DIV exact half rounded", "rounded"},
    {"DIV -7 2 w", 0, 0, "DIV exact half not rounded", "rounded"},
    {"DIV 7 -2 w", 0, 0, "DIV exact half not rounded", "rounded"},
    {"DIV 98303.0 3.0 w", 0, 0, "DIV at the limit", "result"},
    {"DIV 40000.0 1.0 w", 0, 0, "DIV limited", "limited"},
    {"DIV 40000.0 1.0 w", 0, 1, "DIV wrapped", "wrapped"},
    {"DIV 1.0 3.0 s", 0, 0, "DIV single in range", "stored"},
    {"DIV 1.7014118346046923e38 0.5 s", 0, 0, "DIV single rounds to infinity", "stored"},
    {"DIV 1e30 1e-30 s", 0, 0, "DIV single beyond range", "stored"},
    {"DIV nan 1.0 s", 0, 0, "DIV single NaN", "stored"},
    {"DDV 0 w", 70000, 0, "DDV by zero", "stored"},
    {"DDV 2 w", 65536, 0, "DDV limited", "limited"},
    {"DDV 2 w", 10, 0, "DDV exact", "remainder"},
    {"DDV 3 w", 2, 0, "DDV rounded", "rounded"},
    {"DDV 3 w", 1, 0, "DDV kept", "rounded"},
    {"DDV 2 w", -7, 0, "DDV exact half rounded", "rounded"},
    {"DDV 2 w", 65535, 0, "DDV at the limit", "result"},
    {"ABS -5 w", 0, 0, "ABS integer", "magnitude"},
    {"ABS -32768 w", 0, 0, "ABS -32768", "magnitude"},
    {"ABS -32768 s", 0, 0, "ABS -32768 into a single", "magnitude"},
    {"ABS -2.5 s", 0, 0, "ABS single", "stored"},
    {"ABS -2.7 w", 0, 0, "ABS truncated", "truncated"},
    {"ABS 40000.5 w", 0, 0, "ABS wrapped word", "truncated"},
    {"ABS -3.0e9 w", 0, 0, "ABS beyond 32 bits", "truncated"},
    {"ABS nan w", 0, 0, "ABS NaN", "truncated"},
    {"SCL 100 5000 3 w", 0, 0, "SCL in range", "rounded"},
    {"SCL 1.25 10000 0 w", 0, 0, "SCL in range", "truncated"},
    {"SCL 1 5000 0 w", 0, 0, "SCL exact half", "rounded"},
    {"SCL -2.5 10000 0 w", 0, 0, "SCL exact half", "truncated"},
    {"SCL 32767 20000 0 w", 0, 0, "SCL wrapped word", "rounded"},
    {"SCL 1.0e9 10000 0 w", 0, 0, "SCL wrapped word", "truncated"},
    {"SCL 3.0e9 10000 0 w", 0, 0, "SCL beyond 32 bits", "truncated"},
    {"SCL nan 1 0 w", 0, 0, "SCL NaN", "truncated"},
    {"SCL 100 3 0 s", 0, 0, "SCL single", "stored"},
    {"SCP 50 0 100 0 1000 w", 0, 0, "SCP in range", "truncated"},
    {"SCP 17280 0 27648 0 100 w", 0, 0, "SCP in range", "truncated"},
    {"SCP 1 0 2 0 1 w", 0, 0, "SCP exact half", "truncated"},
    {"SCP 32767 0 1 0 2 w", 0, 0, "SCP wrapped word", "truncated"},
    {"SCP 3.0e9 0 1 0 1 w", 0, 0, "SCP beyond 32 bits", "truncated"},
    {"SCP nan 0 1 0 1 w", 0, 0, "SCP NaN", "truncated"},
    {"SCP 1 0 3 0 1 s", 0, 0, "SCP single", "stored"},
    {"SCP 7 0 10 20 20 w", 0, 0, "SCP equal scale limits", "value"},
    {"SCP 7 5 5 20 40 w", 0, 0, "SCP equal input limits", "value"},
};

// Builds one program per case: both destinations declared, one rung, one scan, so exactly one
// explanation comes back.
std::string ProgramOf(const OutcomeCase &c)
{
    std::string rung = c.rung;
    // The search restarts from the front after each replacement, and the replacement text holds no
    // "HUGE", so the loop ends; "MUL HUGE HUGE s" takes two passes.
    for (size_t at = rung.find("HUGE"); at != std::string::npos; at = rung.find("HUGE"))
        rung.replace(at, 4, kHuge);
    // The math register and overflow select are set before the single scan, so DDV rows divide the
    // case's register value and the select decides between limited and wrapped.
    return "word w\nsingle s\ninit\nmode RUN\nset math-register = " + std::to_string(c.mathRegister) +
           "\nset overflow-select = " + std::to_string(c.select) + "\nrung " + rung + "\nscan\n";
}

// The explanations of a run with --explain --json, each also checked for
// agreement with the module.
std::vector<Json> Explained(const std::string &program)
{
    // mkstemps with a suffix length of 4 keeps ".sim" and replaces only the six X's; it writes
    // into the buffer, so this must be a writable array.
    char pattern[] = "/tmp/zek-remarks-XXXXXX.sim";
    const int fd = mkstemps(pattern, 4);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // the run goes on and its own checks report the result.
    EXPECT_GE(fd, 0);
    close(fd);
    // The descriptor is closed and the file reopened by name; the temporary stream flushes and
    // closes at the end of the statement, before the binary reads it.
    std::ofstream(pattern) << program;
    const zeksim::RunResult run =
        zeksim::RunCommand({ZEK_SIM_BINARY, "--module", ZEK_SIM_MODULE, "--explain", "--json", pattern});
    // The file is removed before the status check, so a failing run still leaves no file behind.
    unlink(pattern);
    EXPECT_EQ(run.status, 0) << program << run.err;
    std::vector<Json> found;
    // Parsing with exceptions off gives a discarded value, not an object, on unreadable output;
    // the empty result then fails the callers' count checks.
    const Json report = Json::parse(run.out, nullptr, false);
    if (!report.is_object())
        return found;
    // Events without explanations are skipped; the explanations are collected in report order,
    // each required to carry agrees true.
    for (const Json &event : report["events"]) {
        if (!event.contains("explanations"))
            continue;
        for (const Json &e : event["explanations"]) {
            EXPECT_TRUE(e["agrees"].get<bool>()) << e.dump();
            found.push_back(e);
        }
    }
    return found;
}

TEST(ExplainRemarks, EveryOutcomeHasACaseWhoseRemarksHold)
{
    std::set<std::string> met;
    for (const OutcomeCase &c : kCases) {
        const std::vector<Json> explained = Explained(ProgramOf(c));
        // ASSERT stops the test here, because the index below needs exactly one explanation.
        ASSERT_EQ(explained.size(), 1u) << c.rung;
        const Json &e = explained[0];
        EXPECT_EQ(e.value("outcome", ""), c.outcome) << c.rung << "\n" << e.dump();
        EXPECT_EQ(zeksimtest::RemarkContradiction(e), "") << e.dump();
        // Every step flagged decides must bear the case's step name; with no flagged step nothing
        // is compared.
        for (const Json &step : e["steps"]) {
            if (step.value("decides", false))
                EXPECT_EQ(step["step"], c.remarkOf) << c.rung;
        }
        met.insert(c.outcome);
    }
    // Every outcome of the explained instructions has its case here.
    for (int k = 1; k < static_cast<int>(zekref::Outcome::kOutcomeCount); ++k) {
        const auto outcome = static_cast<zekref::Outcome>(k);
        const std::string mnemonics = zekref::OutcomeMnemonics(outcome);
        // This is a substring test on the whole mnemonic list. "DIV" and "DDV DIV" are found, but
        // a list such as "MUL SCL" would not be, because those two are not adjacent in the string.
        if (std::string("ABS DDV DIV MUL SCL SCP").find(mnemonics) != std::string::npos)
            EXPECT_TRUE(met.count(zekref::OutcomeName(outcome))) << zekref::OutcomeName(outcome);
    }
}

TEST(ExplainRemarks, OutcomesAreNamedOnceForEveryInstruction)
{
    std::set<std::string> names, instructions;
    for (int k = 1; k < static_cast<int>(zekref::Outcome::kOutcomeCount); ++k) {
        const auto outcome = static_cast<zekref::Outcome>(k);
        const std::string name = zekref::OutcomeName(outcome);
        // insert reports false for a name already seen, so any repeated outcome name fails here.
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_NE(std::string(zekref::OutcomeRemark(outcome)), "") << name;
        const std::string mnemonics = zekref::OutcomeMnemonics(outcome);
        // Splits the space-separated list. For the last word, find gives npos and min clamps it to
        // the size; at then passes the size and the loop ends. "DDV DIV" yields "DDV" and "DIV".
        for (size_t at = 0; at < mnemonics.size();) {
            const size_t end = std::min(mnemonics.find(' ', at), mnemonics.size());
            instructions.insert(mnemonics.substr(at, end - at));
            at = end + 1;
        }
    }
    // Each instruction the reference knows must appear in some outcome's list.
    for (int which = 0; which < zekref::kInstructionCount; ++which)
        EXPECT_TRUE(instructions.count(zekref::kMnemonics[which])) << zekref::kMnemonics[which];
    EXPECT_EQ(std::string(zekref::OutcomeName(zekref::Outcome::kNone)), "");
}

// Random rungs weighted to the rounding decisions: small dividends and
// divisors, the math register near the word's limits, and singles with
// halves, infinities and NaN.
TEST(ExplainRemarks, HoldOnRandomRungs)
{
    // A fixed seed makes every run produce the same programs, so a failure can be repeated.
    std::mt19937 random(20270127);
    // Gives 0 to n-1. pick(41) - 20 below spans -20 to 20.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto small = [&]() { return std::to_string(pick(41) - 20); };
    auto single = [&]() -> std::string {
        static const char *const kEdges[] = {"0.5", "-0.5", "2.5", "-3.5", "inf", "-inf", "nan", "1e30", "3e9",
                                             "65535.5", "-32768.5", "0.25"};
        if (pick(3) == 0)
            return kEdges[pick(12)];
        // The fraction is pick(4)*25 written as text, so it is ".0", ".25", ".50" or ".75"; a pick
        // of 150000 and 2 gives "50000.50".
        return std::to_string(pick(200001) - 100000) + "." + std::to_string(pick(4) * 25);
    };
    auto number = [&]() { return pick(2) ? small() : single(); };
    size_t calls = 0;
    for (int program = 0; program < 4; ++program) {
        std::string text = "word w\nsingle s\ninit\nmode RUN\n";
        for (int r = 0; r < 250; ++r) {
            // Three picks in four choose the word destination.
            const std::string dest = pick(4) ? "w" : "s";
            // Cases 1 and 2 use only small integers into a word, which weights the sweep to
            // integer division and DDV rounding.
            switch (pick(6)) {
            case 0: text += "rung DIV " + number() + " " + number() + " " + dest + "\n"; break;
            case 1: text += "rung DIV " + small() + " " + small() + " w\n"; break;
            case 2: text += "rung DDV " + small() + " w\n"; break;
            case 3: text += "rung MUL " + number() + " " + number() + " " + dest + "\n"; break;
            case 4: text += "rung SCL " + number() + " " + std::to_string(pick(20001) - 10000) + " " + number() + " " +
                            dest + "\n";
                break;
            default: text += "rung SCP " + number() + " " + small() + " " + small() + " " + number() + " " + number() +
                             " " + dest + "\n";
            }
        }
        // Each program is scanned three times with a fresh select and register, so every rung is
        // explained under three settings.
        for (int scan = 0; scan < 3; ++scan)
            text += "set overflow-select = " + std::to_string(pick(2)) + "\nset math-register = " +
                    std::to_string(pick(3) ? pick(131073) - 65536 : static_cast<int32_t>(random())) + "\nscan\n";
        for (const Json &e : Explained(text)) {
            EXPECT_EQ(zeksimtest::RemarkContradiction(e), "") << e.dump();
            ++calls;
        }
    }
    // 4 programs × 250 rungs × 3 scans = 3000, one explanation per rung per scan.
    EXPECT_EQ(calls, 4u * 250 * 3);
}

// The reference's steps for every small division, shown as --explain --json
// shows them.
Json Shown(const std::string &text, const zekref::StepRecord &record)
{
    // Wraps a reference record in an explanation whose text is only the mnemonic, so the remarks
    // are checked against the reference's own steps.
    zeksim::Explanation e;
    e.text = text;
    e.steps = record.steps;
    e.outcome = record.outcome;
    // JsonExplanations takes a list, and the single entry comes back at index 0.
    return zeksim::JsonExplanations({e})[0];
}

TEST(ExplainRemarks, HoldForEverySmallDivision)
{
    const zekref::Build build{false};
    size_t checked = 0;
    // 141 dividends × 19 divisors × 2 selects = 5358 DIV checks, each with four DDV checks, so
    // 26790 in all.
    for (int a = -70; a <= 70; ++a) {
        for (int b = -9; b <= 9; ++b) {
            for (int select = 0; select < 2; ++select) {
                zekref::StepRecord div;
                // The select becomes bit 0x4000 of the second status word; the math register
                // entries stay 0 for DIV.
                zekref::StatusWords status = {0, static_cast<uint16_t>(select ? 0x4000 : 0), 0, 0, 0};
                uint32_t dest = 0;
                // Operands are passed as their low 16 bits, so -7 goes in as 0xFFF9; b = 0 is
                // included, covering division by zero.
                zekref::ComputeDIV(build, {static_cast<uint32_t>(a) & 0xFFFFu, 0},
                                   {static_cast<uint32_t>(b) & 0xFFFFu, 0}, 0, &status, &dest, &div);
                EXPECT_EQ(zeksimtest::RemarkContradiction(Shown("DIV", div)), "") << a << " / " << b;
                // DDV over the math register near the word's limits too.
                for (int32_t m : {a, a + 65536, a - 65536, a * 4681}) {
                    // m is split into low and high halves: 65541 gives low 5 and high 1, and -1
                    // gives 0xFFFF in both.
                    zekref::StatusWords held = {0, 0, static_cast<uint16_t>(static_cast<uint32_t>(m) & 0xFFFFu),
                                                static_cast<uint16_t>(static_cast<uint32_t>(m) >> 16), 0};
                    uint16_t word = 0;
                    zekref::StepRecord record;
                    zekref::ComputeDDV(static_cast<uint32_t>(b) & 0xFFFFu, &held, &word, &record);
                    EXPECT_EQ(zeksimtest::RemarkContradiction(Shown("DDV", record)), "") << m << " / " << b;
                    ++checked;
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000u);
}

} // namespace
