// Every row of the module's table has its table of cases: the suites named
// below are registered and hold cases.  A new row fails here until its case
// table exists and is named in kCaseSuites.
#include <map>
#include <string>

#include "../support.h"

namespace zektest {
namespace {

// Mnemonic -> the suites of its case table (parameterised suites by their
// instantiated name).
const std::map<std::string, std::vector<std::string>> kCaseSuites = {
    {"ABS", {"Abs/AbsCases"}},   {"DCD", {"Dcd/DcdCases"}},   {"DDV", {"Ddv/DdvCases"}},
    {"DIV", {"Div/DivCases"}},   {"ENC", {"Enc/EncCases"}},   {"MUL", {"Mul/MulCases"}},
    {"SCL", {"Scl/SclCases"}},   {"SCP", {"Scp/ScpCases"}},   {"SQCW", {"Sqc/SqcScenarios"}},
    {"SQCF", {"Sqc/SqcScenarios"}}, {"SWP", {"Swp/SwpCases"}},
};

int CasesOfSuite(const std::string &name)
{
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        if (unit.GetTestSuite(i)->name() == name)
            return unit.GetTestSuite(i)->total_test_count();
    }
    return 0;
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

} // namespace
} // namespace zektest
