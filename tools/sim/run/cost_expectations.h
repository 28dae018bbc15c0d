// Cost expectations (`expect cost`) checked on an ARM target: the program is
// counted, then run by the target's simulator with the table of counts.
#ifndef ZEK_SIM_COST_EXPECTATIONS_H
#define ZEK_SIM_COST_EXPECTATIONS_H

#include <string>
#include <vector>

#include "tools/sim/run/cost.h"
#include "tools/sim/run/simulator.h"

namespace zeksim {

// The counts of every rung in every scan of the program on the request's
// target (CountCost).  Returns kExitDone, or the exit status of the failed
// count, whose messages it printed.
int MeasureCosts(const CostRequest &request, CostTable *table);

// The table as the target's simulator reads it (--cost-table FILE).
std::string CostTableText(const CostTable &table);
bool ReadCostTable(const std::string &path, CostTable *table);

// Counts the program, then hands it with the counts to the target's
// simulator (with the options `passOn`); returns only on failure.
int RunWithCosts(const CostRequest &request, const std::vector<std::string> &passOn);

} // namespace zeksim

#endif
