// The steps behind a stored value: for the arithmetic instructions, the
// reference model computes each call again from the operands the module got,
// records its steps, and is checked against what the module stored.  The
// same record gives the warnings where a word store silently keeps the low
// 16 bits of a larger result.
#ifndef ZEK_SIM_EXPLAIN_H
#define ZEK_SIM_EXPLAIN_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "reference.h"

namespace zeksim {

struct Explanation {
    int rung = 0;   // 1-based
    int line = 0;
    int scan = 0;
    std::string text; // the rung as written
    std::vector<zekref::StepNote> steps;
    zekref::Outcome outcome = zekref::Outcome::kNone; // what decided the result
    std::string note;     // what the steps show beyond their values
    bool agrees = true;   // the reference stored what the module stored
    std::string difference;
};

// The shortest decimal that reads back as the same double: "45.5", "1e+10".
std::string DoubleText(double value);

// Indented rows of each explanation, for the text report.
void ExplanationRows(const std::vector<Explanation> &explanations, std::string *out);
nlohmann::ordered_json JsonExplanations(const std::vector<Explanation> &explanations);

// "zek-sim: error: ..." lines for explanations that disagree with the module.
std::string ExplanationErrors(const std::string &path, const std::vector<Explanation> &explanations);

} // namespace zeksim

#endif
