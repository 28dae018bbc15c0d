// zek-sim's explained steps, its warnings about results a word cannot hold
// and its report page, through its command line.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/sim/remark_check.h"
#include "tools/sim/report/html_page.h"
#include "tools/sim/run/launcher.h"

using zeksim::RunCommand;
using zeksim::RunResult;
using Json = nlohmann::json;

namespace {

// Fixture that gives each test a fresh temporary directory and a program file inside it. Sim
// writes that file and runs the simulator on it. Expand turns the "{P}" placeholders in expected
// messages into the file's real path.
class Explained : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must be a writable array because mkdtemp rewrites its last six characters in place.
        // The result is copied into dir before the array goes out of scope.
        char pattern[] = "/tmp/zek-explain-XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/p.sim";
    }
    // Deletes the directory with everything the runs wrote into it, including any report pages.
    void TearDown() override { RunCommand({"rm", "-rf", dir}); }

    // Each call overwrites the program file, so several runs in one test never see each other's
    // programs. The command is the binary, then --module with the module, then the caller's
    // options, with the program path last.
    RunResult Sim(const std::string &program, std::vector<std::string> options)
    {
        // The temporary stream is flushed and closed at the end of this statement, before the
        // simulator reads the file.
        std::ofstream(path) << program;
        options.insert(options.begin(), {ZEK_SIM_BINARY, "--module", ZEK_SIM_MODULE});
        options.push_back(path);
        return RunCommand(options);
    }

    // Replaces every "{P}" in the text with the program path, searching again from the start after
    // each replacement.
    std::string Expand(std::string text) const
    {
        for (size_t at = text.find("{P}"); at != std::string::npos; at = text.find("{P}"))
            text.replace(at, 3, path);
        return text;
    }

    std::string dir, path;
};

const char kHead[] = "word out\nsingle huge = 1e10\ninit\nmode RUN\n";

struct WarningCase {
    const char *rung;
    const char *err; // after "{P}:5: warning: rung 1, scan 1: "; "" for none
};

// The stored value is the result's low 16 bits read as signed. For example, 65536 keeps 0, -40000
// + 65536 gives 25536, and 1000000 - 15 * 65536 gives 16960. The 32-bit limit 2147483647 has all
// sixteen low bits set, so it is stored as -1.
const WarningCase kWarnings[] = {
    {"SCP 32767 0 16383 0 32767 out", "SCP result 65536 stored as 0: outside the word range, no flag is set"},
    {"SCP -20000 0 1 0 2 out", "SCP result -40000 stored as 25536: outside the word range, no flag is set"},
    {"SCL 32767 10000 30000 out", "SCL result 62767 stored as -2769: outside the word range, no flag is set"},
    {"ABS 40000.0 out", "ABS result 40000 stored as -25536: outside the word range, no flag is set"},
    {"ABS huge out", "ABS value 1e+10 is outside the 32-bit range of the conversion to an integer, which gives "
                     "2147483647 (stored as -1), no flag tells"},
    {"SCL huge 1 0 out", "SCL result 1000000 stored as 16960: outside the word range, no flag is set"},
    {"SCL huge 10000 0 out", "SCL value 10000000000.5 is outside the 32-bit range of the conversion to an "
                             "integer, which gives 2147483647 (stored as -1), no flag tells"},
    {"MUL huge 1.0 out", "MUL value 1e+10 is outside the 32-bit range of the conversion to an integer, which "
                         "gives 2147483647: the math register holds that, not the value"},
    {"DIV huge -0.5 out", "DIV value -2e+10 is outside the 32-bit range of the conversion to an integer, which "
                          "gives -2147483648: the math register holds that, not the value"},
    // In range, into a single, or flagged by the instruction itself: no warning.
    {"SCP 4095 0 4095 0 32767 out", ""},
    {"SCP -32768 0 1 0 1 out", ""},
    {"SCP 32767 0 16383 0 32767 huge", ""},
    {"MUL 300 300 out", ""},
    {"ABS -32768 out", ""},
    {"ABS -32767.9 out", ""},
};

TEST_F(Explained, WarnsWhereAWordKeepsTheLowBitsOfALargerResult)
{
    // Every case is a separate program that runs two scans. The expected text holds at most one
    // line, so the warning must come only from scan 1 and must not repeat in scan 2.
    for (const WarningCase &c : kWarnings) {
        const RunResult run = Sim(std::string(kHead) + "rung " + c.rung + "\nscan 2\n", {});
        EXPECT_EQ(run.status, 0) << c.rung;
        // An empty err in the table means stderr must be completely empty.
        const std::string want = *c.err ? Expand("{P}:5: warning: rung 1, scan 1: ") + c.err + "\n" : "";
        EXPECT_EQ(run.err, want) << c.rung;
    }
    const RunResult json = Sim(std::string(kHead) + "rung SCP 32767 0 16383 0 32767 out\nrung ABS huge out\nscan\n",
                               {"--json"});
    const Json warnings = Json::parse(json.out)["events"][2]["warnings"];
    ASSERT_EQ(warnings.size(), 2u) << json.out;
    EXPECT_EQ(warnings[0]["kind"], "word-wrap");
    EXPECT_EQ(warnings[0]["line"], 5);
    EXPECT_EQ(warnings[1]["kind"], "outside-32-bits");
    EXPECT_EQ(warnings[1]["rung"], 2);
}

TEST_F(Explained, TheStatementExplainsTheNextRungOnly)
{
    // Only the rung right after 'explain' is explained: rung 2 is, and rung 1 (DIV 7 2 a) is not.
    // In rung 2, 1 / 93 truncates to 0 with remainder 1, which is less than half of 93, so the
    // stored value is 0.
    const RunResult run = Sim("word a\nword b\ninit\nmode RUN\nrung DIV 7 2 a\nexplain\nrung DIV 1 93 b\nscan\n",
                              {"--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json explained = Json::parse(run.out)["events"][2]["explanations"];
    ASSERT_EQ(explained.size(), 1u);
    EXPECT_EQ(explained[0]["rung"], 2);
    EXPECT_EQ(explained[0]["text"], "DIV 1 93 b");
    EXPECT_EQ(explained[0]["steps"].back(), Json::parse(R"({"step": "stored", "value": 0})"));

    // An 'explain' on the last line has no rung after it, so it is an error at its own column 1.
    // In "explain it", the word 'it' begins at column 9.
    EXPECT_EQ(Sim("word a\nrung DCD 1 a\nexplain\n", {}).err,
              Expand("{P}:3:1: error: 'explain' is not followed by a rung\n"));
    EXPECT_EQ(Sim("word a\nexplain it\nrung DCD 1 a\n", {}).err,
              Expand("{P}:2:9: error: expected the end of the line after 'explain', got 'it'\n"));
}

// Every explained call of a run agrees with the module, and its remarks hold
// for its values; returns their number.
size_t AgreedCalls(const RunResult &run, int status = 0)
{
    EXPECT_EQ(run.status, status) << run.err;
    // Passing false for exceptions makes invalid output parse to a discarded value instead of
    // throwing.
    const Json report = Json::parse(run.out, nullptr, false);
    size_t calls = 0;
    for (const Json &event : report["events"]) {
        // Events that explain nothing are skipped.
        if (!event.contains("explanations"))
            continue;
        for (const Json &e : event["explanations"]) {
            // A call counts toward the total even when a check fails, so the callers' count checks
            // stay independent of the agreement checks.
            EXPECT_TRUE(e["agrees"].get<bool>()) << e.dump();
            EXPECT_EQ(zeksimtest::RemarkContradiction(e), "") << e.dump();
            ++calls;
        }
    }
    return calls;
}

TEST_F(Explained, AgreesWithTheModuleOnEveryExample)
{
    size_t calls = 0;
    // The directory's iteration order does not matter because only the sum of calls is checked.
    for (const auto &entry : std::filesystem::directory_iterator(std::string(ZEK_SIM_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".sim")
            continue;
        std::ifstream in(entry.path());
        const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An example meant to fail has its exit status beside it.
        std::ifstream statusFile(entry.path().parent_path() / (entry.path().stem().string() + ".status"));
        int status = 0;
        // When an example has no .status file, the read fails, status stays 0, and the example
        // must succeed.
        statusFile >> status;
        calls += AgreedCalls(Sim(program, {"--explain", "--json"}), status);
    }
    // Requiring more than 20 calls keeps the test from passing when the examples explain almost
    // nothing.
    EXPECT_GT(calls, 20u);
}

// Random rungs of every recorded instruction, on literals and on data the
// rungs before them wrote, with the overflow select bit and the math
// register changed between scans.
std::string RandomProgram(std::mt19937 &random, int rungs, int scans)
{
    // Gives a value from 0 to n - 1.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto integer = [&]() -> std::string {
        static const int kEdges[] = {0, 1, -1, 2, 32767, -32768, 10000, 4095, 27648, -7};
        // One pick in three is an edge value from the table; the others are spread over
        // -32768..32767.
        return std::to_string(pick(3) == 0 ? kEdges[pick(10)] : pick(65536) - 32768);
    };
    auto single = [&]() -> std::string {
        // A quarter of the picks come from this table. The rest are a whole number in
        // -1000000..1000000 scaled by a power of two between 2^-20 and 2^19.
        static const char *const kEdges[] = {"0.5", "-0.0", "1e10", "-3e9", "0.1", "0.9", "2.5", "1e-30", "inf"};
        if (pick(4) == 0)
            return kEdges[pick(9)];
        char text[32];
        snprintf(text, sizeof text, "%.6e", std::ldexp(static_cast<double>(pick(2000001) - 1000000), pick(40) - 20));
        return text;
    };
    // Four equally likely sources: an integer literal, a single literal, word w0..w3, or single
    // s0..s1.
    auto number = [&]() -> std::string {
        switch (pick(4)) {
        case 0: return integer();
        case 1: return single();
        case 2: return "w" + std::to_string(pick(4));
        default: return "s" + std::to_string(pick(2));
        }
    };
    // Two picks in three give a word destination, the rest a single.
    auto dest = [&]() { return pick(3) ? "w" + std::to_string(pick(4)) : "s" + std::to_string(pick(2)); };
    // Most variables start non-zero, so rungs that read them before any rung writes them still get
    // varied values.
    std::string text = "word w0\nword w1 = 100\nword w2 = -3\nword w3 = 7\nsingle s0 = 2.5\nsingle s1 = -1e6\n"
                       "init\nmode RUN\n";
    for (int r = 0; r < rungs; ++r) {
        std::string rung;
        switch (pick(6)) {
        case 0: rung = "ABS " + number() + " " + dest(); break;
        case 1: rung = "MUL " + number() + " " + number() + " " + dest(); break;
        case 2: rung = "DIV " + number() + " " + number() + " " + dest(); break;
        // DDV gets only an integer literal or a word as its first operand, and always a word as
        // its second.
        case 3: rung = "DDV " + (pick(2) ? integer() : "w" + std::to_string(pick(4))) + " w" + std::to_string(pick(4)); break;
        case 4: rung = "SCL " + number() + " " + number() + " " + number() + " " + dest(); break;
        default:
            rung = "SCP " + number() + " " + number() + " " + number() + " " + number() + " " + number() + " " + dest();
        }
        text += "rung " + rung + "\n";
    }
    // Before every scan, the overflow select bit is set to 0 or 1 and the math register to a
    // random 32-bit value that may be negative.
    for (int s = 0; s < scans; ++s)
        text += "set overflow-select = " + std::to_string(pick(2)) + "\nset math-register = " +
                std::to_string(static_cast<int32_t>(random())) + "\nscan\n";
    return text;
}

TEST_F(Explained, AgreesWithTheModuleOnRandomRungs)
{
    // A fixed seed makes the same six programs on every run, so a failure can be repeated.
    std::mt19937 random(20261215);
    size_t calls = 0;
    for (int program = 0; program < 6; ++program)
        calls += AgreedCalls(Sim(RandomProgram(random, 400, 2), {"--explain", "--json"}));
    // With --explain every rung is explained in every scan: 6 programs x 400 rungs x 2 scans =
    // 4800 calls.
    EXPECT_EQ(calls, 6u * 400 * 2);
}

TEST_F(Explained, ReportIsWrittenBesideTheUsualOutput)
{
    const std::string program = "word a\ninit\nmode RUN\nrung SCP 32767 0 16383 0 32767 a\nrung MUL 6 7 a\nscan 2\n";
    const RunResult plain = Sim(program, {});
    const RunResult run = Sim(program, {"--report", dir + "/r.html"});
    EXPECT_EQ(run.status, 0);
    // Writing a report must not change what the run prints to stdout or stderr.
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, plain.err);
    std::ifstream in(dir + "/r.html");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(page.find("data-name=\"a\" data-kind=\"word\" data-x=\"1 2\" data-y=\"42 42\""), std::string::npos) << page;
    EXPECT_NE(page.find("<span id=\"line4\" class=\"marked\">"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);

    struct Case {
        std::vector<std::string> options;
        int status;
        std::string err;
    };
    // Option mistakes exit with 2 before running. A report that cannot be written exits with 1
    // after the run, which is why that case's stderr starts with the run's usual warnings.
    const Case kCases[] = {
        {{"--report="}, 2, "zek-sim: --report needs the name of the HTML file to write (zek-sim --help lists the options)\n"},
        {{"--report", dir + "/r.sim"}, 2, "zek-sim: the report's name must end in .html, as " + dir +
                                              "/r.sim does not (zek-sim --help lists the options)\n"},
        {{"--report", dir + "/none/r.html"}, 1, "zek-sim: cannot write the report " + dir + "/none/r.html: No such file or directory\n"},
        {{"--report", dir + "/r.html", "--list"}, 2, "zek-sim: --report and --list do not go together (zek-sim --help lists the options)\n"},
    };
    for (const Case &c : kCases) {
        const RunResult bad = Sim(program, c.options);
        EXPECT_EQ(bad.status, c.status) << c.options[0];
        EXPECT_EQ(bad.err, (c.status == 1 ? plain.err : "") + c.err);
    }
    // MULT does not parse, so the run stops with status 2 before any page is written.
    const RunResult broken = Sim("word a\nrung MULT a\n", {"--report", dir + "/b.html"});
    EXPECT_EQ(broken.status, 2);
    EXPECT_FALSE(std::ifstream(dir + "/b.html").good());
}

// The page from a run's JSON: marks that other checks put in "marks", an
// explained call that disagrees, and each value drawn against an input that
// the scans give in "inputs".
TEST(ReportPage, MarksLinesAndDrawsValuesAgainstAnInput)
{
    // The page is built directly from JSON written here, without running the simulator.
    zeksim::PageInput input;
    input.programName = "ramp.sim";
    input.programText = "word level\nword out\nrung SCP level 0 10 0 100 out\nscan 3\n";
    // out changes only in scans 2 and 3, so its series has x = 2 3. "out against level" pairs
    // those values with level's inputs 5 and 10 at the same scans. The V flag and the fault are
    // set only in scan 3.
    input.run = nlohmann::ordered_json::parse(R"({"moduleVersion": "9.9", "events": [
      {"event": "scan", "scan": 1, "toggled": [], "inputs": {"level": 0},
       "changes": [], "status": {"flags": "----", "fault": false, "mathRegister": {"value": 0}}, "warnings": []},
      {"event": "scan", "scan": 2, "toggled": [], "inputs": {"level": 5},
       "changes": [{"name": "out", "type": "word", "value": 50}],
       "status": {"flags": "---S", "fault": false, "mathRegister": {"value": 0}}, "warnings": [],
       "explanations": [{"rung": 1, "line": 3, "text": "SCP level 0 10 0 100 out",
                         "steps": [{"step": "value", "value": 49.5, "decides": true}],
                         "agrees": false, "difference": "the steps give 49, the module stored 50"}]},
      {"event": "scan", "scan": 3, "toggled": [], "inputs": {"level": 10},
       "changes": [{"name": "out", "type": "word", "value": 100}],
       "status": {"flags": "-V--", "fault": true, "mathRegister": {"value": -7}}, "warnings": []}],
      "warnings": [], "marks": [{"line": 1, "kind": "expectation", "message": "level: expected 3, got 0"}]})");
    const std::string page = zeksim::HtmlPage(input);
    for (const char *part : {
             "data-name=\"out\" data-kind=\"word\" data-x=\"2 3\" data-y=\"50 100\"",
             "data-name=\"out against level\" data-kind=\"word\" data-x=\"5 10\" data-y=\"50 100\"",
             "data-name=\"math register\" data-kind=\"math\" data-x=\"1 2 3\" data-y=\"0 0 -7\"",
             "data-name=\"V\" data-kind=\"flag\" data-x=\"1 2 3\" data-y=\"0 0 1\"",
             "data-name=\"fault\" data-kind=\"flag\" data-x=\"1 2 3\" data-y=\"0 0 1\"",
             "<span id=\"line1\" class=\"marked\">", "<span id=\"line3\" class=\"error\">",
             "data-line=\"1\" data-kind=\"expectation\"", "the steps give 49, the module stored 50",
             "<td>module version</td><td>9.9</td>",
             "<tr class=\"decides\"><td>value</td><td class=\"v\">49.5</td>"})
        EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
}

} // namespace
