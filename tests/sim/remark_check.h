// Checks one explained call (as --explain --json gives it) against its own
// values: every remark's claim is recomputed from the numbers of the steps
// beside it, independently of the wording's source.
#ifndef ZEK_TESTS_SIM_REMARK_CHECK_H
#define ZEK_TESTS_SIM_REMARK_CHECK_H

#include <string>

#include <nlohmann/json.hpp>

namespace zeksimtest {

// "" when every remark holds; otherwise what contradicts its values.
std::string RemarkContradiction(const nlohmann::json &explanation);

} // namespace zeksimtest

#endif
