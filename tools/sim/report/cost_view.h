// The counts of a counted record as `--cost` shows them.
#ifndef ZEK_SIM_COST_VIEW_H
#define ZEK_SIM_COST_VIEW_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/read/program.h"
#include "tools/sim/run/record.h"

namespace zeksim {

// The counts of a counted record: a line per scan, a line per rung, the
// worst rung; text or JSON at the end.  Keeps each scan's counts (a few
// numbers a scan), which its table shows.
class CostView : public RecordSink {
public:
    explicit CostView(const Program &program) : program_(program) {}
    void Begin(const RunHeader &header) override { header_ = header; }
    void Take(const Event &event) override;
    nlohmann::ordered_json ToJson() const;
    std::string Text() const;

private:
    const Program &program_;
    RunHeader header_;
    std::vector<int> scans_;        // scan numbers
    std::vector<size_t> firsts_;    // where each scan's counts start in counts_
    std::vector<long> counts_;
    std::vector<long> totals_;
    std::vector<Warning> warnings_; // those the counted scans showed first
};

} // namespace zeksim

#endif
