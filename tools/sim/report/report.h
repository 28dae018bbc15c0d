// What the simulator shows: the events of a run as aligned text for a person,
// or as JSON for programs.  Neither names the target, so the outputs of all
// deliverables can be compared as they are.
#ifndef ZEK_SIM_REPORT_H
#define ZEK_SIM_REPORT_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/run/simulator.h"
#include "tools/flag_letters.h"

namespace zeksim {

std::string TextReport(const std::vector<Event> &events, size_t nameWidth);
// `moduleVersion` is the module file's version, "" when it carries none.
// `warnings` are those of the whole program (rungs that never run).
std::string JsonReport(const std::vector<Event> &events, const std::string &moduleVersion,
                       const std::vector<Warning> &warnings = {});

// Warnings as a run's JSON gives them: rung, line, kind, message.
nlohmann::ordered_json JsonWarnings(const std::vector<Warning> &warnings);
// An expectation's result as the text report shows it: "ok", "FAILED:
// expected X, found Y", or why it was not checked.
std::string ExpectationOutcome(const ExpectationResult &result);

// The first line of the text output: "module version: 1.1.0" (or "no version").
std::string VersionLine(const std::string &moduleVersion);

// "-V-S": carry, overflow, zero, sign; a letter where the flag is set.
using zektools::FlagLetters;

} // namespace zeksim

#endif
