/*
 * Behaviour coverage per rung. CoverageOf lists each rung's expected outcomes from
 * zekref::OutcomesOf, chosen by its mnemonic and whether its Dest is a single, with zero counts.
 * CoverageView fills these counts from each event's calls. AddCoverage sums runs of the same
 * program. The text, JSON and reading-back functions all work on the same RungCoverage records.
 * Slot keeps counts aligned with outcomes and appends any outcome that was not foreseen.
 */
#include "tools/sim/run/coverage.h"

#include <algorithm>

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {


// Dest is the last operand. A literal decides by its own isSingle, and a reference decides by its
// declaration's kind. A rung with no operands counts as not single.
bool DestIsSingle(const Program &program, const Rung &rung)
{
    if (rung.operands.empty())
        return false;
    const OperandSpec &dest = rung.operands.back();
    if (dest.isLiteral)
        return dest.literal.isSingle;
    return program.data[static_cast<size_t>(dest.ref.decl)].kind == DataKind::Single;
}

// For example, "1 call", "2 calls" or "0 calls".
std::string Plural(long count, const char *what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// The position of `outcome` among the rung's, added when its Dest did not
// foretell it (so that nothing reached is ever dropped).
size_t Slot(RungCoverage *rung, zekref::Outcome outcome)
{
    const auto at = std::find(rung->outcomes.begin(), rung->outcomes.end(), outcome);
    if (at != rung->outcomes.end())
        return static_cast<size_t>(at - rung->outcomes.begin());
    rung->outcomes.push_back(outcome);
    rung->counts.push_back(0);
    return rung->outcomes.size() - 1;
}

} // namespace

// Counts outcomes reached at least once, not calls. For example, counts {3, 0, 1} gives 2.
int RungCoverage::Reached() const
{
    return static_cast<int>(std::count_if(counts.begin(), counts.end(), [](long n) { return n > 0; }));
}

std::vector<RungCoverage> CoverageOf(const Program &program)
{
    std::vector<RungCoverage> rungs;
    for (size_t k = 0; k < program.rungs.size(); ++k) {
        const Rung &rung = program.rungs[k];
        RungCoverage item;
        item.rung = static_cast<int>(k) + 1;
        item.line = rung.line;
        item.mnemonic = rung.mnemonic;
        item.destIsSingle = DestIsSingle(program, rung);
        item.outcomes = zekref::OutcomesOf(rung.mnemonic, item.destIsSingle);
        // The rule that counts has the same length as outcomes starts here, and Slot keeps it.
        item.counts.assign(item.outcomes.size(), 0);
        rungs.push_back(item);
    }
    return rungs;
}

void AddCoverage(const std::vector<RungCoverage> &from, std::vector<RungCoverage> *into)
{
    // Rungs are paired by position, and rungs past the shorter list are ignored. Outcomes are
    // matched by value through Slot, so a different order or an extra outcome in `from` is still
    // added.
    for (size_t k = 0; k < from.size() && k < into->size(); ++k) {
        RungCoverage &to = (*into)[k];
        to.trueInput += from[k].trueInput;
        to.falseInput += from[k].falseInput;
        to.didNothing += from[k].didNothing;
        for (size_t n = 0; n < from[k].outcomes.size(); ++n)
            to.counts[Slot(&to, from[k].outcomes[n])] += from[k].counts[n];
    }
}

void CoverageView::Take(const Event &event)
{
    for (const CallOutcome &call : event.calls) {
        // A call whose rung number is outside 1..size is skipped.
        if (call.rung < 1 || static_cast<size_t>(call.rung) > rungs_.size())
            continue;
        RungCoverage &rung = rungs_[static_cast<size_t>(call.rung - 1)];
        // Every call counts toward exactly one input, so Calls() is the number of calls.
        ++(call.enable ? rung.trueInput : rung.falseInput);
        // A call with no outcome counts as doing nothing only when its input was true. With a
        // false input, it counts only as an input.
        if (call.outcome != zekref::Outcome::kNone)
            ++rung.counts[Slot(&rung, call.outcome)];
        else if (call.enable)
            ++rung.didNothing;
    }
}

std::string NeverReached(const RungCoverage &rung)
{
    std::string never;
    for (size_t k = 0; k < rung.outcomes.size(); ++k) {
        if (rung.counts[k] == 0)
            never += std::string(never.empty() ? "" : ", ") + zekref::OutcomeShortName(rung.outcomes[k]);
    }
    return never;
}

std::string CoverageLine(const RungCoverage &rung)
{
    std::string line = "rung " + std::to_string(rung.rung) + " " + rung.mnemonic + ", line " +
                       std::to_string(rung.line) + ": ";
    // A rung never run reports only that, without the outcome or input notes.
    if (rung.Calls() == 0)
        return line + "never run";
    // For example, "4 of 7": outcomes reached out of those listed, including any that Slot
    // appended.
    line += std::to_string(rung.Reached()) + " of " + std::to_string(rung.outcomes.size());
    const std::string never = NeverReached(rung);
    if (!never.empty())
        line += "; never: " + never;
    if (rung.falseInput == 0)
        line += "; input never false";
    if (rung.trueInput == 0)
        line += "; input never true";
    if (rung.didNothing > 0)
        line += "; did nothing in " + Plural(rung.didNothing, "call") + " (no math status)";
    return line;
}

std::string CoverageText(const std::vector<RungCoverage> &rungs)
{
    int reached = 0, of = 0;
    for (const RungCoverage &rung : rungs) {
        reached += rung.Reached();
        of += static_cast<int>(rung.outcomes.size());
    }
    std::string text = "coverage: " + std::to_string(reached) + " of " + std::to_string(of) + " outcomes reached\n";
    for (const RungCoverage &rung : rungs)
        text += "  " + CoverageLine(rung) + "\n";
    return text;
}

Json CoverageJson(const std::vector<RungCoverage> &rungs)
{
    int reached = 0, of = 0;
    Json list = Json::array();
    for (const RungCoverage &rung : rungs) {
        reached += rung.Reached();
        of += static_cast<int>(rung.outcomes.size());
        Json outcomes = Json::array(), never = Json::array();
        for (size_t k = 0; k < rung.outcomes.size(); ++k) {
            outcomes.push_back({{"name", zekref::OutcomeShortName(rung.outcomes[k])},
                                {"outcome", zekref::OutcomeName(rung.outcomes[k])},
                                {"count", rung.counts[k]}});
            if (rung.counts[k] == 0)
                never.push_back(zekref::OutcomeShortName(rung.outcomes[k]));
        }
        // Dest is named only when the mnemonic's outcome list depends on it. Otherwise it is "",
        // which CoverageFromJson reads back as not single.
        const bool number = zekref::OutcomesOf(rung.mnemonic, !rung.destIsSingle) !=
                            zekref::OutcomesOf(rung.mnemonic, rung.destIsSingle);
        list.push_back({{"rung", rung.rung}, {"line", rung.line}, {"mnemonic", rung.mnemonic},
                        {"dest", number ? (rung.destIsSingle ? "single" : "word") : ""},
                        {"calls", rung.Calls()}, {"trueInput", rung.trueInput}, {"falseInput", rung.falseInput},
                        {"didNothing", rung.didNothing}, {"reached", rung.Reached()},
                        {"of", rung.outcomes.size()}, {"outcomes", outcomes}, {"never", never},
                        {"text", CoverageLine(rung)}});
    }
    return {{"reached", reached}, {"of", of}, {"rungs", list}};
}

// The list is cleared first, so on failure it keeps only the rungs read before the bad one. A
// missing key or wrong type throws, and that throw becomes false, as does an unknown outcome name.
// Reached, calls and of are not read, because they are derived from the counts.
bool CoverageFromJson(const nlohmann::json &json, std::vector<RungCoverage> *rungs)
{
    rungs->clear();
    try {
        for (const nlohmann::json &item : json.at("rungs")) {
            RungCoverage rung;
            rung.rung = item.at("rung");
            rung.line = item.at("line");
            rung.mnemonic = item.at("mnemonic");
            rung.destIsSingle = item.at("dest") == "single";
            rung.trueInput = item.at("trueInput");
            rung.falseInput = item.at("falseInput");
            rung.didNothing = item.at("didNothing");
            for (const nlohmann::json &outcome : item.at("outcomes")) {
                zekref::Outcome named;
                if (!zekref::OutcomeNamed(outcome.at("outcome").get<std::string>(), &named))
                    return false;
                rung.outcomes.push_back(named);
                rung.counts.push_back(outcome.at("count"));
            }
            rungs->push_back(rung);
        }
    } catch (const nlohmann::json::exception &) {
        return false;
    }
    return true;
}

} // namespace zeksim
