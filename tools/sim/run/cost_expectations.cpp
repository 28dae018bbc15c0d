// `expect cost` on an ARM target: the program is counted first, and the
// target's simulator then runs it with the counts, so that its report checks
// each cost expectation against the scan it follows.
#include "tools/sim/run/cost_expectations.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace zeksim {

namespace {

using Json = nlohmann::json;

std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    path[length] = '\0';
    return path;
}

// The count table of a --cost report: its "scans" (scan, rungs, total).
bool TableFromCostReport(const Json &report, CostTable *table)
{
    if (!report.is_object() || !report.contains("scans") || !report["scans"].is_array())
        return false;
    for (const Json &scan : report["scans"]) {
        ScanCost cost;
        cost.scan = scan.value("scan", 0);
        cost.total = scan.value("total", 0L);
        for (const Json &count : scan.value("rungs", Json::array()))
            cost.rungs.push_back(count.get<long>());
        table->push_back(cost);
    }
    return true;
}

} // namespace

// The adapter to the counting run: today the --cost report of this same
// executable, read as JSON.
int MeasureCosts(const CostRequest &request, CostTable *table, std::string *errors)
{
    std::vector<std::string> command = {SelfPath(), "--target", request.target, "--cost", "--json"};
    if (!request.launch.dist.empty())
        command.insert(command.end(), {"--dist", request.launch.dist});
    if (!request.launch.module.empty())
        command.insert(command.end(), {"--module", request.launch.module});
    command.insert(command.end(), {"--", request.program});
    const RunResult run = RunCommand(command, request.launch.input);
    *errors = run.err;
    if (run.status != 0)
        return run.status == 2 ? 2 : 1;
    if (!TableFromCostReport(Json::parse(run.out, nullptr, false), table)) {
        *errors += "zek-sim: the counting run gave no table of counts\n";
        return 1;
    }
    return 0;
}

std::string CostTableText(const CostTable &table)
{
    Json scans = Json::array();
    for (const ScanCost &scan : table)
        scans.push_back({{"scan", scan.scan}, {"rungs", scan.rungs}, {"total", scan.total}});
    return Json({{"scans", scans}}).dump() + "\n";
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
    return TableFromCostReport(Json::parse(text, nullptr, false), table);
}

int RunWithCosts(const CostRequest &request, const std::vector<std::string> &passOn)
{
    CostTable table;
    std::string errors;
    if (const int status = MeasureCosts(request, &table, &errors); status != 0) {
        fputs(errors.c_str(), stderr);
        if (status != 2)
            fprintf(stderr, "zek-sim: cannot count the instructions of the program on %s\n",
                    request.target.c_str());
        return status;
    }
    // The table goes to the target's simulator as an unnamed file it inherits.
    FILE *file = tmpfile();
    const std::string text = CostTableText(table);
    if (file == nullptr || fwrite(text.data(), 1, text.size(), file) != text.size() || fflush(file) != 0) {
        fprintf(stderr, "zek-sim: cannot keep the counts: %s\n", strerror(errno));
        return 1;
    }
    LaunchSettings launch = request.launch;
    launch.passOn = passOn;
    launch.passOn.push_back("--cost-table=/dev/fd/" + std::to_string(fileno(file)));
    std::vector<std::string> command;
    std::string why;
    if (!TargetCommand(request.target, launch, request.program, &command, &why)) {
        fprintf(stderr, "zek-sim: cannot run on %s: %s\n", request.target.c_str(), why.c_str());
        return 1;
    }
    ExecCommand(command, launch.input);
    fprintf(stderr, "zek-sim: cannot start %s: %s\n", command[0].c_str(), strerror(errno));
    return 1;
}

} // namespace zeksim
