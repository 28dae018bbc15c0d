/*
 * Two event sinks stand in a chain ahead of the report. Budgets watches scans that carry
 * instruction counts, keeping each rung's and the whole scan's largest count with the scan that
 * reached it, as well as the last scan's counts, and judges each cost expectation from them before
 * passing every event on to next_. VerdictSink tallies expectations, failures, warnings and
 * disagreeing explanations into the verdict that ExitStatus and Summary read. Begin must come
 * before Take, since whether counts exist is read from the header.
 */
#include "tools/sim/run/verdict.h"

#include "tools/sim/run/exit_status.h"

namespace zeksim {

void Budgets::Begin(const RunHeader &header)
{
    // Without counts, cost expectations pass on unchanged as the simulator produced them.
    counted_ = header.counted;
    next_->Begin(header);
}

void Budgets::Take(const Event &event)
{
    if (event.kind == EventKind::Scan && event.counted) {
        // Strictly greater, so a tie keeps the earlier scan: totals of 10 in scans 1 and 3 report
        // scan 1.
        if (event.costTotal > total_.count)
            total_ = {event.costTotal, event.number};
        if (rungs_.size() < event.costs.size())
            rungs_.resize(event.costs.size());
        for (size_t r = 0; r < event.costs.size(); ++r) {
            if (event.costs[r] > rungs_[r].count)
                rungs_[r] = {event.costs[r], event.number};
        }
        last_.number = event.number;
        last_.costs = event.costs;
        last_.costTotal = event.costTotal;
        anyScan_ = true;
    }
    // A cost expectation is judged against the scans seen so far, so it must arrive after the
    // scans it covers. The event is const, so a copy is changed.
    if (event.kind != EventKind::Expect || !event.expectation.isCost || !counted_) {
        next_->Take(event);
        return;
    }
    Event checked = event;
    Check(&checked.expectation);
    next_->Take(checked);
}

void Budgets::Check(ExpectationResult *result) const
{
    const size_t rung = static_cast<size_t>(result->costRung);
    Worst worst;
    // With costLast, only the last counted scan is used; a rung beyond its costs leaves worst at
    // its default.
    if (result->costLast && anyScan_) {
        if (rung == 0)
            worst = {last_.costTotal, last_.number};
        else if (rung <= last_.costs.size())
            worst = {last_.costs[rung - 1], last_.number};
    } else if (!result->costLast) {
        worst = rung == 0 ? total_ : rung <= rungs_.size() ? rungs_[rung - 1] : Worst{};
    }
    // A count below zero means nothing was recorded, and the result is marked unchecked with the
    // reason.
    if (worst.count < 0) {
        result->checked = false;
        result->found = "not checked: " + std::string(rung > 0 ? "rung " + std::to_string(rung) + " ran in no scan"
                                                               : "no scan ran");
        return;
    }
    result->checked = true;
    // The limit is inclusive: 748 instructions against a limit of 748 passes.
    result->passed = worst.count <= result->costLimit;
    result->found = InstructionCount(worst.count) + " in scan " + std::to_string(worst.scan);
}

int Verdict::ExitStatus() const
{
    // A disagreement outranks failed expectations and makes the run itself count as failed.
    if (!disagreements.empty())
        return kExitRunFailed;
    return failed.empty() ? kExitDone : kExitExpectationFailed;
}

std::string Verdict::Summary() const
{
    if (!disagreements.empty())
        return std::to_string(disagreements.size()) + " explained " +
               (disagreements.size() == 1 ? "call disagrees" : "calls disagree") + " with the module";
    if (failed.empty())
        return "passed";
    return std::to_string(failed.size()) + (failed.size() == 1 ? " expectation failed" : " expectations failed");
}

void VerdictSink::Take(const Event &event)
{
    if (event.kind == EventKind::Expect) {
        const ExpectationResult &result = event.expectation;
        if (result.isCost) {
            ++verdict_.costExpectations;
            // An unchecked cost expectation is counted here but never enters failed.
            verdict_.costUnchecked += result.checked ? 0 : 1;
        } else {
            ++verdict_.expectations;
        }
        if (result.checked && !result.passed)
            verdict_.failed.push_back(result);
        return;
    }
    if (event.kind != EventKind::Scan)
        return;
    // Scan warnings collect in event order; End appends the whole-program ones after them.
    verdict_.warnings.insert(verdict_.warnings.end(), event.warnings.begin(), event.warnings.end());
    for (const Explanation &explanation : event.explanations) {
        if (!explanation.agrees)
            verdict_.disagreements.push_back(explanation);
    }
}

void VerdictSink::End(const std::vector<Warning> &warnings)
{
    verdict_.warnings.insert(verdict_.warnings.end(), warnings.begin(), warnings.end());
}

} // namespace zeksim
