// Series from a run's JSON: the changes of each scan, its status, the inputs.
#include "tools/sim/report/html_series.h"

#include <algorithm>

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {

Series &Named(std::vector<Series> *list, const std::string &name, const std::string &kind)
{
    for (Series &series : *list) {
        if (series.name == name)
            return series;
    }
    list->push_back({name, kind, {}, {}});
    return list->back();
}

void Add(Series *series, int scan, double value)
{
    series->x.push_back(scan);
    series->y.push_back(value);
}

double ValueOf(const Json &change)
{
    const Json &value = change["value"];
    if (value.is_number())
        return value.get<double>();
    const std::string text = value.get<std::string>();
    return text == "inf" ? 1.0 / 0.0 : text == "-inf" ? -1.0 / 0.0 : 0.0 / 0.0;
}

} // namespace

RunSeries SeriesOf(const Json &run)
{
    RunSeries out;
    out.mathRegister = {"math register", "math", {}, {}};
    static const char *const kFlagNames[] = {"C", "V", "Z", "S"};
    for (const char *name : kFlagNames)
        out.flags.push_back({name, "flag", {}, {}});
    out.flags.push_back({"fault", "flag", {}, {}});
    if (!run.contains("events"))
        return out;
    for (const Json &event : run["events"]) {
        if (event["event"] != "scan")
            continue;
        const int scan = event["scan"].get<int>();
        out.lastScan = scan;
        for (const Json &change : event["changes"]) {
            const std::string name = change["name"];
            if (change.contains("statusBits")) {
                for (const char *bit : {"enable", "done", "error", "found"}) {
                    bool on = false;
                    for (const Json &set : change["statusBits"])
                        on = on || set == bit;
                    // A bit gets its series once it is first set.
                    const std::string bitName = name + "." + bit;
                    const bool seen = std::any_of(out.values.begin(), out.values.end(),
                                                  [&](const Series &s) { return s.name == bitName; });
                    if (on || seen)
                        Add(&Named(&out.values, bitName, "bit"), scan, on ? 1 : 0);
                }
                continue;
            }
            Add(&Named(&out.values, name, change["type"]), scan, ValueOf(change));
        }
        const Json inputs = event.contains("inputs") ? event["inputs"] : Json::object();
        for (const Json &toggled : event["toggled"]) {
            const std::string text = toggled;
            const size_t equals = text.rfind('=');
            const std::string name = text.substr(0, equals);
            if (inputs.contains(name)) // a ramped input: its value, below
                continue;
            Add(&Named(&out.values, name, "bit"), scan, text.substr(equals + 1) == "1" ? 1 : 0);
        }
        for (const auto &[name, value] : inputs.items())
            Add(&Named(&out.values, name, "input"), scan, value.get<double>());
        const Json &status = event["status"];
        const std::string letters = status["flags"];
        for (size_t k = 0; k < 4 && k < letters.size(); ++k)
            Add(&out.flags[k], scan, letters[k] != '-' ? 1 : 0);
        Add(&out.flags[4], scan, status["fault"].get<bool>() ? 1 : 0);
        Add(&out.mathRegister, scan, status["mathRegister"]["value"].get<double>());
        if (event.contains("inputs")) {
            for (const auto &[name, value] : event["inputs"].items())
                out.inputs[name].push_back({scan, value.get<double>()});
        }
    }
    return out;
}

Series HeldAt(const Series &series, const std::vector<std::pair<int, double>> &input, const std::string &inputName)
{
    Series held{series.name + " against " + inputName, series.kind, {}, {}};
    for (const auto &[scan, x] : input) {
        size_t k = 0;
        while (k < series.x.size() && series.x[k] <= scan)
            ++k;
        if (k == 0)
            continue;
        held.x.push_back(x);
        held.y.push_back(series.y[k - 1]);
    }
    return held;
}

} // namespace zeksim
