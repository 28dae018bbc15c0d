// What the editor shows of a program's last run, kept from its record as it
// comes: each datum's value after the last scan, and for each rung what it
// stored last, the steps behind it and its count.  The verdict (warnings,
// failed expectations) is the record's own (verdict.h), computed alongside.
#ifndef ZEK_SIM_LSP_LAST_RUN_H
#define ZEK_SIM_LSP_LAST_RUN_H

#include <map>
#include <string>
#include <vector>

#include "tools/sim/run/record.h"
#include "tools/sim/run/verdict.h"

namespace zeksim {

struct RungMemory {
    std::string text;                 // the rung as written when it ran
    int lastScan = 0;                 // the last scan that ran it (0: none)
    std::vector<Change> lastChanges;  // what it changed in that scan
    int storedScan = 0;               // the last scan in which it changed anything
    std::vector<Change> stored;       // what it changed then
    bool explained = false;
    Explanation explanation;          // the steps behind its last explained call
    bool counted = false;
    long cost = 0;                    // its instructions in the last scan that ran it
};

struct LastRun {
    bool complete = false;            // the whole record came
    RunHeader header;
    int scans = 0;                    // the run's last scan
    std::map<std::string, Change> values; // by name: "speed", "steps[3]", "seq.status"
    std::vector<RungMemory> rungs;    // rung r at r-1
    Verdict verdict;
};

// Fills a LastRun from the record.
class LastRunSink : public RecordSink {
public:
    explicit LastRunSink(LastRun *run) : run_(run) {}
    void Begin(const RunHeader &header) override { run_->header = header; }
    void Take(const Event &event) override;
    void End(const std::vector<Warning> &warnings) override;

private:
    RungMemory &Rung(int index);

    LastRun *run_;
    VerdictSink verdict_;
};

} // namespace zeksim

#endif
