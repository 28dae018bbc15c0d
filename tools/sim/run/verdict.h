// What a run comes to, computed once from its record: the budgets checked
// against the counts, then the exit status and the failed expectations
// that every view shows alike.
#ifndef ZEK_SIM_VERDICT_H
#define ZEK_SIM_VERDICT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/sim/run/record.h"

namespace zeksim {

// Checks each `expect cost` against the counts of the scans before it (a
// counted record), then hands the events on.  A budget holds when every
// scan so far cost at most its limit (`last`: the last scan alone); a
// failure names the scan and the count.  Without counts it stays unchecked.
class Budgets : public RecordSink {
public:
    explicit Budgets(RecordSink *next) : next_(next) {}
    void Begin(const RunHeader &header) override;
    void Take(const Event &event) override;
    void End(const std::vector<Warning> &warnings) override { next_->End(warnings); }

private:
    struct Worst {
        long count = -1;
        int scan = 0;
    };
    void Check(ExpectationResult *result) const;

    RecordSink *next_;
    bool counted_ = false;
    Worst total_;                 // the most expensive scan so far
    std::vector<Worst> rungs_;    // each rung's most expensive scan so far
    bool anyScan_ = false;
    Event last_;                  // the last counted scan
};

// The verdict of a run.
struct Verdict {
    int expectations = 0;          // value expectations
    int costExpectations = 0;      // cost expectations, checked or not
    int costUnchecked = 0;         // cost expectations without counts
    std::vector<ExpectationResult> failed;
    std::vector<Warning> warnings; // in the order they showed
    std::vector<Explanation> disagreements; // explained steps the module contradicts
    // 0 done, 1 the module and the explained steps disagree, 4 an
    // expectation failed (exit_status.h).
    int ExitStatus() const;
    // "passed", "2 expectations failed", ...: the page's and the runner's line.
    std::string Summary() const;
};

class VerdictSink : public RecordSink {
public:
    void Take(const Event &event) override;
    void End(const std::vector<Warning> &warnings) override;
    const Verdict &verdict() const { return verdict_; }

private:
    Verdict verdict_;
};

} // namespace zeksim

#endif
