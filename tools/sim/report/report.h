// What the simulator shows: the events of a run as aligned text for a person,
// or as JSON for programs.  Neither names the target, so the outputs of all
// deliverables can be compared as they are.
#ifndef ZEK_SIM_REPORT_H
#define ZEK_SIM_REPORT_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/report/views.h"
#include "tools/sim/run/simulator.h"
#include "tools/flag_letters.h"

namespace zeksim {

// A whole run at once, through the views below (for tests and small runs).
std::string TextReport(const std::vector<Event> &events, size_t nameWidth);
// `moduleVersion` is the module file's version, "" when it carries none.
// `warnings` are those of the whole program (rungs that never run).
std::string JsonReport(const std::vector<Event> &events, const std::string &moduleVersion,
                       const std::vector<Warning> &warnings = {});

// One event as the text shows it, its statement padded to `leftWidth`
// columns and data names to `nameWidth`; as the JSON's "events" hold it.
std::string EventText(const Event &event, size_t leftWidth, size_t nameWidth);
nlohmann::ordered_json EventJson(const Event &event);
// The columns the events' statements and scan headers take.
size_t LeftWidth(const std::vector<Event> &events);
nlohmann::ordered_json JsonExpectations(const std::vector<ExpectationResult> &results);

// Warnings as a run's JSON gives them: rung, line, kind, message.
nlohmann::ordered_json JsonWarnings(const std::vector<Warning> &warnings);
// An expectation's result as the text report shows it: "ok", "FAILED:
// expected X, found Y", or why it was not checked.
std::string ExpectationOutcome(const ExpectationResult &result);

// The first line of the text output: "module version: 1.1.0" (or "no version").
std::string VersionLine(const std::string &moduleVersion);
// Each line of the text with `indent` before it.
std::string Indented(const std::string &text, const std::string &indent);

// "-V-S": carry, overflow, zero, sign; a letter where the flag is set.
using zektools::FlagLetters;

} // namespace zeksim

#endif
