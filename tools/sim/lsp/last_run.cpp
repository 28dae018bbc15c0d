/*
 * Records a simulator run into a LastRun as its events arrive. Each event feeds the verdict, while
 * Scan events also overwrite the named data's values and update each reported rung's memory. End
 * copies the verdict into the run and marks it complete, so it comes after the last Take.
 */
#include "tools/sim/lsp/last_run.h"

namespace zeksim {

RungMemory &LastRunSink::Rung(int index)
{
    // Rungs are 1-based: the vector grows to `index` so that index - 1 is valid, and callers skip
    // indexes below 1.
    if (static_cast<size_t>(index) > run_->rungs.size())
        run_->rungs.resize(static_cast<size_t>(index));
    return run_->rungs[static_cast<size_t>(index - 1)];
}

void LastRunSink::Take(const Event &event)
{
    verdict_.Take(event);
    if (event.kind != EventKind::Scan)
        return;
    // This keeps the latest scan's number, which is the count of scans so far.
    run_->scans = event.number;
    for (const std::vector<Change> *list : {&event.given, &event.changes}) {
        for (const Change &change : *list)
            run_->values[change.name] = change;
    }
    for (const RungRecord &record : event.rungs) {
        if (record.index < 1)
            continue;
        RungMemory &rung = Rung(record.index);
        rung.text = record.text;
        rung.lastScan = event.number;
        rung.lastChanges = record.changes;
        // stored keeps the last scan that changed something, while lastChanges may be empty.
        if (!record.changes.empty()) {
            rung.storedScan = event.number;
            rung.stored = record.changes;
        }
    }
    for (const Explanation &explanation : event.explanations) {
        if (explanation.rung < 1)
            continue;
        RungMemory &rung = Rung(explanation.rung);
        rung.explained = true;
        rung.explanation = explanation;
    }
    if (event.counted) {
        // Costs are indexed from 0 in rung order, so element r belongs to rung r + 1.
        for (size_t r = 0; r < event.costs.size(); ++r) {
            RungMemory &rung = Rung(static_cast<int>(r) + 1);
            rung.counted = true;
            rung.cost = event.costs[r];
        }
    }
}

void LastRunSink::End(const std::vector<Warning> &warnings)
{
    verdict_.End(warnings);
    run_->verdict = verdict_.verdict();
    run_->complete = true;
}

} // namespace zeksim
