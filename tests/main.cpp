/*
 * Builds the suite's target and module path once, from ZEK_TEST_TARGET and ZEK_TEST_MODULE.
 * ModuleTest loads a fresh host for each test and drops it afterwards. StartRunning starts the
 * host, switches it to run mode and clears its records. main prints the target and module before
 * running every test.
 */
#include "support.h"

#include <stdio.h>

namespace zektest {

const zekhost::Target &SuiteTarget()
{
    static zekhost::Target target = [] {
        zekhost::Target found{};
        if (!zekhost::TargetNamed(ZEK_TEST_TARGET, &found)) {
            fprintf(stderr, "unknown target %s\n", ZEK_TEST_TARGET);
            // No test can run without a known target, so the whole run stops.
            abort();
        }
        return found;
    }();
    return target;
}

const std::string &SuiteModulePath()
{
    static const std::string path = ZEK_TEST_MODULE;
    return path;
}

void ModuleTest::SetUp()
{
    host = std::make_unique<ModuleHost>(SuiteTarget());
    std::string error;
    ASSERT_TRUE(host->Load(SuiteModulePath(), &error)) << error;
}

void ModuleTest::TearDown()
{
    host.reset();
}

void ModuleTest::StartRunning(int32_t options)
{
    host->Start(options);
    // Mode 4 is run mode. Records cleared here keep start-up messages out of each test's checks.
    ASSERT_EQ(host->SetMode(4), 0);
    host->ClearRecords();
}

} // namespace zektest

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    printf("target %s, module %s\n", zektest::SuiteTarget().name.c_str(),
           zektest::SuiteModulePath().c_str());
    return RUN_ALL_TESTS();
}
