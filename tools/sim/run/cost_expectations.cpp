// `expect cost` on an ARM target: the program is counted first, and the
// target's simulator then runs it with the counts, so that its report checks
// each cost expectation against the scan it follows.
#include "tools/sim/run/cost_expectations.h"

#include "tools/sim/run/exit_status.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace zeksim {

namespace {

using Json = nlohmann::json;

} // namespace

int MeasureCosts(const CostRequest &request, CostTable *table)
{
    CostRun run;
    const int status = CountCost(request, {}, &run);
    *table = run.table;
    return status;
}

std::string CostTableText(const CostTable &table)
{
    return Json({{"counts", table.counts}, {"totals", table.totals}}).dump() + "\n";
}

bool ReadCostTable(const std::string &path, CostTable *table)
{
    FILE *file = fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    const Json read = Json::parse(text, nullptr, false);
    if (!read.is_object() || !read.contains("counts") || !read.contains("totals"))
        return false;
    try {
        read.at("counts").get_to(table->counts);
        read.at("totals").get_to(table->totals);
    } catch (const Json::exception &) {
        return false;
    }
    return table->counts.size() == table->totals.size();
}

int RunWithCosts(const CostRequest &request, const std::vector<std::string> &passOn)
{
    CostTable table;
    if (const int status = MeasureCosts(request, &table); status != kExitDone)
        return status;
    // The table goes to the target's simulator as an unnamed file it inherits.
    FILE *file = tmpfile();
    const std::string text = CostTableText(table);
    if (file == nullptr || fwrite(text.data(), 1, text.size(), file) != text.size() || fflush(file) != 0) {
        fprintf(stderr, "zek-sim: cannot keep the counts: %s\n", strerror(errno));
        return kExitRunFailed;
    }
    LaunchSettings launch = request.launch;
    launch.passOn = passOn;
    launch.passOn.push_back("--cost-table=/dev/fd/" + std::to_string(fileno(file)));
    std::vector<std::string> command;
    std::string why;
    if (!TargetCommand(request.target, launch, request.program, &command, &why)) {
        fprintf(stderr, "zek-sim: cannot run on %s: %s\n", request.target.c_str(), why.c_str());
        return kExitRunFailed;
    }
    ExecCommand(command, launch.input);
    fprintf(stderr, "zek-sim: cannot start %s: %s\n", command[0].c_str(), strerror(errno));
    return kExitRunFailed;
}

} // namespace zeksim
