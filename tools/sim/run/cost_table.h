// The counts of a cost run, read by whatever checks them: counts[s][r] is
// what rung r+1 cost in scan s+1 (a scan runs the rungs written above it,
// so early scans may have fewer), totals[s] the sum of scan s+1.
#ifndef ZEK_SIM_COST_TABLE_H
#define ZEK_SIM_COST_TABLE_H

#include <vector>

namespace zeksim {

struct CostTable {
    std::vector<std::vector<long>> counts;
    std::vector<long> totals;
};

} // namespace zeksim

#endif
