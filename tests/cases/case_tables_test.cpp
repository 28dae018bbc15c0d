// Every row of the module's table has its table of cases: the suites named
// below are registered and hold cases.  A new row fails here until its case
// table exists and is named in kCaseSuites.  And every case of those suites
// is a seed of the fuzzers (fuzz/case_seeds.cpp), one for one.
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "../support.h"
#include "fuzz/case_seeds.h"
#include "tables/arith.h"

namespace zektest {
namespace {

// Mnemonic -> the suites of its case table (parameterised suites by their
// instantiated name).
const std::map<std::string, std::vector<std::string>> kCaseSuites = {
    {"ABS", {"Abs/AbsCases"}},
    {"DCD", {"Dcd/DcdCases", "DcdEnc/IgnoredCalls"}},
    {"DDV", {"Ddv/DdvCases"}},
    {"DIV", {"Div/DivCases"}},
    {"ENC", {"Enc/EncCases", "DcdEnc/IgnoredCalls"}},
    {"MUL", {"Mul/MulCases"}},
    {"SCL", {"Scl/SclCases", "Scl/SclCalls"}},
    {"SCP", {"Scp/ScpCases", "Scp/ScpCalls"}},
    {"SQCW", {"Sqc/SqcScenarios"}},
    {"SQCF", {"Sqc/SqcScenarios"}},
    {"SWP", {"Swp/SwpCases"}},
};

const ::testing::TestSuite *SuiteNamed(const std::string &name)
{
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        if (unit.GetTestSuite(i)->name() == name)
            return unit.GetTestSuite(i);
    }
    return nullptr;
}

// The suites whose runner runs each case under every preset of tables/arith.h.
const std::set<std::string> kUnderEachPreset = {"Abs/AbsCases", "Ddv/DdvCases", "Div/DivCases", "Mul/MulCases"};

int CasesOfSuite(const std::string &name)
{
    const ::testing::TestSuite *suite = SuiteNamed(name);
    return suite == nullptr ? 0 : suite->total_test_count();
}

// The case names of a parameterised suite: "Test/Case" -> "Case".
std::multiset<std::string> CaseNamesOfSuite(const std::string &name)
{
    std::multiset<std::string> names;
    if (const ::testing::TestSuite *suite = SuiteNamed(name)) {
        for (int i = 0; i < suite->total_test_count(); ++i) {
            const std::string test = suite->GetTestInfo(i)->name();
            names.insert(test.substr(test.find('/') + 1));
        }
    }
    return names;
}

std::string Lowercase(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

TEST_F(ModuleTest, EveryTableRowHasItsCaseTable)
{
    ASSERT_FALSE(host->Rows().empty());
    for (const zekhost::TableRow &row : host->Rows()) {
        const auto suites = kCaseSuites.find(row.mnemonic);
        if (suites == kCaseSuites.end()) {
            ADD_FAILURE() << "table row " << row.mnemonic << " has no case table (tests/cases/, named in "
                          << "case_tables_test.cpp)";
            continue;
        }
        for (const std::string &suite : suites->second)
            EXPECT_GT(CasesOfSuite(suite), 0) << row.mnemonic << ": the suite " << suite << " holds no case";
    }
}

// The seeds of each row's suites name the suite's cases, each as often as
// the suite runs it with other status words (the arithmetic runner's two
// presets); a row's own fuzzer has seeds; no seed names a case the suite
// does not have.
TEST_F(ModuleTest, EveryCaseOfTheTablesIsASeedOfTheFuzzers)
{
    const std::vector<zekfuzz::Seed> seeds = zekfuzz::SeedsFromCases();
    std::map<std::string, std::multiset<std::string>> seeded; // suite -> case names
    std::map<std::string, size_t> perFuzzer;
    for (const zekfuzz::Seed &seed : seeds) {
        ++perFuzzer[seed.fuzzer];
        if (!seed.suite.empty() && seed.fuzzer != "fuzz-sequence")
            seeded[seed.suite].insert(seed.caseName);
    }
    std::set<std::string> suites;
    for (const zekhost::TableRow &row : host->Rows()) {
        EXPECT_GT(perFuzzer["fuzz-" + Lowercase(row.mnemonic)], 0u) << "table row " << row.mnemonic << " has no seed";
        const auto named = kCaseSuites.find(row.mnemonic);
        if (named != kCaseSuites.end())
            suites.insert(named->second.begin(), named->second.end());
    }
    for (const std::string &suite : suites) {
        const std::multiset<std::string> cases = CaseNamesOfSuite(suite);
        const std::multiset<std::string> &seedCases = seeded[suite];
        for (const std::string &name : cases) {
            const size_t runs = kUnderEachPreset.count(suite) ? std::size(arith::kPresets) : 1;
            EXPECT_EQ(seedCases.count(name), runs) << suite << "/" << name << ": not every run of it is a seed";
        }
        for (const std::string &name : seedCases)
            EXPECT_EQ(cases.count(name), 1u) << "a seed of " << suite << " names " << name << ", which it does not run";
    }
    for (const auto &[suite, names] : seeded)
        EXPECT_TRUE(suites.count(suite)) << "seeds name the suite " << suite << ", which no table row names";
}

} // namespace
} // namespace zektest
