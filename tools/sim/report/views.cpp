/*
 * Writes a run's text and JSON as the events arrive, and sizes the text's columns from the program
 * before the run starts. ProgramLeftWidth and DataNameWidth give the widths TextView pads each
 * event to, so results line up from the first scan without looking ahead. JsonView writes its
 * document in pieces: Begin opens the object and the "events" array, each Take appends one event
 * and keeps only its expectation result, and End closes the array and adds warnings, expectations
 * and any extras. The JSON is well formed only if Begin comes first and End last.
 */
#include "tools/sim/report/views.h"

#include <stdio.h>

#include <algorithm>

#include "tools/sim/report/report.h"

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {


// A value dumped as it sits `depth` levels inside the document.
std::string Nested(const Json &value, int depth)
{
    // Every line after the first gets `depth` spaces, so the value sits under its parent; the
    // caller places the first line. With depth 2, {"a":1} becomes "{\n   \"a\": 1\n  }".
    const std::string indent(static_cast<size_t>(depth), ' ');
    // Indent 1 matches the one-space indent of the document's own lines; invalid UTF-8 is replaced
    // rather than making dump throw.
    std::string text = value.dump(1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out;
}

// "scan N" and its inputs, as wide as the text shows them: the widest header
// of a scan statement's scans.
size_t ScanHeaderWidth(const Program &program, const Step &step, int firstScan)
{
    // The toggles add the same columns to every scan's header: 2 + name + 2 each, so a toggle of
    // "X" adds 5.
    size_t toggles = 0;
    for (const Assignment &toggle : step.assignments)
        toggles += 2 + toggle.target.text.size() + 2;
    size_t widest = 0;
    for (int32_t n = 0; n < step.number; ++n) {
        // "scan " is 5 columns plus the scan number's digits: scan 10 gives 7 before toggles and
        // ramps.
        size_t width = 5 + std::to_string(firstScan + n).size() + toggles;
        for (const Ramp &ramp : step.ramps)
            width += 2 + ramp.target.text.size() + 1 + RampAt(ramp, RampsSingle(program, ramp), n, step.number).text.size();
        widest = std::max(widest, width);
        // Setting n to number - 2 makes the loop's ++n land on the last scan; with a single scan
        // the condition is false and the loop ends.
        if (step.ramps.empty() && n + 1 < step.number)
            n = step.number - 2; // only the number grows: the last is the widest
    }
    return widest;
}

} // namespace

Output StandardOutput()
{
    return [](const std::string &text) { fwrite(text.data(), 1, text.size(), stdout); };
}

size_t ProgramLeftWidth(const Program &program, bool forceTrace)
{
    size_t width = kMinLeftWidth;
    bool trace = forceTrace;
    int scans = 0;
    for (const Step &step : program.steps) {
        switch (step.kind) {
        case StepKind::Trace:
            // Tracing follows the Trace steps in program order, and forceTrace keeps it on
            // throughout.
            trace = forceTrace || step.flag;
            break;
        case StepKind::Init:
        case StepKind::Mode:
        case StepKind::Deinstall:
            // The 2 is the gap between the statement and the results.
            width = std::max(width, step.text.size() + 2);
            break;
        case StepKind::Scan:
            // A scan statement with no scans adds no header and does not move the numbering on.
            if (step.number <= 0)
                break;
            // Scan numbers carry on across statements: after a statement of 3 scans, the next one
            // starts at scan 4.
            width = std::max(width, ScanHeaderWidth(program, step, scans + 1) + 2);
            scans += step.number;
            for (int r = 0; trace && r < step.rungCount; ++r) {
                // "  rung R (off) TEXT": "(off) " when its condition is false.  A
                // bit's is known only as the scan runs: a row of an off rung
                // wider than the rest takes its own width.
                const Rung &rung = program.rungs[static_cast<size_t>(r)];
                const bool canBeOff = rung.condition.isLiteral && !rung.condition.value;
                // 7 is "  rung " and the last 2 the gap: rung 12 with text "ADD" and a true
                // condition needs 7+2+1+3+2 = 15, which stays under kMinLeftWidth.
                width = std::max(width, 7 + std::to_string(r + 1).size() + 1 + (canBeOff ? 6 : 0) +
                                            rung.text.size() + 2);
            }
            break;
        case StepKind::Set:
        case StepKind::Expect:
        case StepKind::Every:
            break;
        }
    }
    return width;
}

size_t DataNameWidth(const Program &program)
{
    size_t width = 10;
    for (const Declaration &d : program.data) {
        switch (d.kind) {
        case DataKind::Word:
        case DataKind::Single:
            width = std::max(width, d.name.size());
            break;
        case DataKind::File:
            // A file is shown with its last index, words - 1: a 100-word file "F" needs 1+2+2 = 5
            // columns. A file of no words is measured as index 0.
            width = std::max(width, d.name.size() + 2 + std::to_string(d.words > 0 ? d.words - 1 : 0).size());
            break;
        case DataKind::Control:
            width = std::max(width, d.name.size() + 9); // ".position"
            break;
        }
    }
    return width;
}

void TextView::Begin(const RunHeader &header)
{
    if (versionLine_)
        out_(VersionLine(header.moduleVersion));
}

void VersionLineView::Begin(const RunHeader &header)
{
    out_(VersionLine(header.moduleVersion));
}

void TextView::Take(const Event &event)
{
    out_(EventText(event, leftWidth_, nameWidth_));
}

void JsonView::Begin(const RunHeader &header)
{
    // An empty module version is written as JSON null.
    const Json version = header.moduleVersion.empty() ? Json(nullptr) : Json(header.moduleVersion);
    // The object and the array stay open, for Take and End to continue.
    out_("{\n \"moduleVersion\": " + version.dump() + ",\n \"events\": [");
}

void JsonView::Take(const Event &event)
{
    // Expectation results are kept so that End can repeat them under "expectations".
    if (event.kind == EventKind::Expect)
        expectations_.push_back(event.expectation);
    // The first event has no comma before it; depth 2 matches the indent of the array's items.
    out_((anyEvent_ ? ",\n  " : "\n  ") + Nested(EventJson(event), 2));
    anyEvent_ = true;
}

void JsonView::End(const std::vector<Warning> &warnings)
{
    // With no events the array closes on the same line, as "[]".
    std::string tail = anyEvent_ ? "\n ],\n" : "],\n";
    Json rest = {{"warnings", JsonWarnings(warnings)}, {"expectations", JsonExpectations(expectations_)}};
    // Extras can add or change members after "warnings" and "expectations"; ordered_json keeps the
    // order they were inserted in.
    if (extras_)
        extras_(&rest);
    size_t k = 0;
    for (const auto &[name, value] : rest.items())
        tail += " " + Json(name).dump() + ": " + Nested(value, 1) + (++k < rest.size() ? ",\n" : "\n");
    out_(tail + "}\n");
}

} // namespace zeksim
