// The fixture every case runs in: a host for this build's target with the
// deliverable freshly loaded, so that each case starts from the module's
// initial state.
#ifndef ZEK_TESTS_SUPPORT_H
#define ZEK_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "src/interface/host_interface.h"
#include "interface_values.h"

namespace zektest {

using zekhost::Binding;
using zekhost::ModuleHost;

// The target and deliverable this suite was built for.
const zekhost::Target &SuiteTarget();
const std::string &SuiteModulePath();

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool IsWindows() const { return host->target().binding == Binding::Windows; }

    // A message as this binding writes it.
    std::string Message(const std::string &text) const { return host->Message(text); }

    // Hands over the services, sends Init (options) and enters RUN, so that
    // the math status block is held; clears the records.
    void StartRunning(int32_t options = 0);

    std::unique_ptr<ModuleHost> host;
};

} // namespace zektest

#endif
