/*
 * Checks that Init after the hand-over returns 0 and sends exactly one message, "Init OK".
 */
#include "../support.h"

namespace zektest {
namespace {

TEST_F(ModuleTest, InitSendsItsMessage)
{
    host->HandOver();
    EXPECT_EQ(host->Init(0), 0);
    // ASSERT, not EXPECT, so the test stops before messages[0] can index an empty vector.
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], Message("ZEK     : Init OK"));
}

} // namespace
} // namespace zektest
