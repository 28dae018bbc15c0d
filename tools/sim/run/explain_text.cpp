// How the steps behind a stored value are shown: rows of text, or JSON.
#include "tools/sim/run/explain.h"

#include <stdio.h>
#include <stdlib.h>

namespace zeksim {

using Json = nlohmann::ordered_json;

// Returns "nan", "inf" or "-inf" for the special values, a plain integer for whole values inside
// the int32 range, and otherwise the fewest significant digits (1 to 17) whose strtod reads back
// equal: 45.5 fails as "5e+01" and "46" and passes as "45.5"; 1e10 is outside int32 and passes at
// once as "1e+10".
std::string DoubleText(double value)
{
    if (value != value)
        return "nan";
    if (value == 1.0 / 0.0 || value == -1.0 / 0.0)
        return value > 0 ? "inf" : "-inf";
    char text[40];
    // Both bounds are strict, so the cast to int32_t is only reached for values inside its range.
    if (value < 2147483648.0 && value > -2147483648.0 && value == static_cast<double>(static_cast<int32_t>(value))) {
        snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    for (int precision = 1; precision <= 17; ++precision) {
        // Seventeen significant digits are always enough to read a double back unchanged, so the
        // loop always leaves text holding a value.
        snprintf(text, sizeof text, "%.*g", precision, value);
        if (strtod(text, nullptr) == value)
            break;
    }
    return text;
}

namespace {

// Integer steps print through long long, so they never appear in exponent form.
std::string StepValue(const zekref::StepNote &step)
{
    if (step.isInteger)
        return std::to_string(static_cast<long long>(step.value));
    return DoubleText(step.value);
}

} // namespace

void ExplanationRows(const std::vector<Explanation> &explanations, std::string *out)
{
    for (const Explanation &e : explanations) {
        *out += "  explain rung " + std::to_string(e.rung) + " (line " + std::to_string(e.line) + "): " + e.text + "\n";
        for (const zekref::StepNote &step : e.steps) {
            char row[160];
            // Fixed columns line the rows up, and "=>" marks the step that decided the result.
            snprintf(row, sizeof row, "    %s %-28s %24s", step.decides ? "=>" : "  ", step.name.c_str(),
                     StepValue(step).c_str());
            *out += row + (step.remark.empty() ? std::string() : "  " + step.remark) + "\n";
        }
        if (!e.note.empty())
            *out += "       " + e.note + "\n";
        if (!e.agrees)
            *out += "       ERROR: " + e.difference + "\n";
    }
}

Json JsonExplanations(const std::vector<Explanation> &explanations)
{
    Json list = Json::array();
    for (const Explanation &e : explanations) {
        Json steps = Json::array();
        for (const zekref::StepNote &step : e.steps) {
            Json item = {{"step", step.name}};
            if (step.isInteger)
                item["value"] = static_cast<long long>(step.value);
            else if (step.value == step.value && step.value - step.value == 0)
                item["value"] = step.value;
            else
                item["value"] = DoubleText(step.value);
            if (!step.remark.empty())
                item["remark"] = step.remark;
            if (step.decides)
                item["decides"] = true;
            steps.push_back(item);
        }
        Json item = {{"rung", e.rung}, {"line", e.line}, {"text", e.text}, {"steps", steps}};
        if (e.outcome != zekref::Outcome::kNone)
            item["outcome"] = zekref::OutcomeName(e.outcome);
        if (!e.note.empty())
            item["note"] = e.note;
        item["agrees"] = e.agrees;
        if (!e.agrees)
            item["difference"] = e.difference;
        list.push_back(item);
    }
    return list;
}

std::string ExplanationErrors(const std::string &path, const std::vector<Explanation> &explanations)
{
    std::string text;
    for (const Explanation &e : explanations) {
        // Only disagreeing explanations produce a line, so an empty result means every explained
        // call agreed.
        if (!e.agrees)
            text += "zek-sim: error: " + path + ":" + std::to_string(e.line) + ": rung " + std::to_string(e.rung) +
                    ", scan " + std::to_string(e.scan) + ": the explained steps disagree with the module: " +
                    e.difference + "\n";
    }
    return text;
}

} // namespace zeksim
