// A program's problems as a run reports them: text for a person, or one JSON
// document; at most kMostProblemsListed of them, then how many more.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "tools/sim/read/program.h"

namespace zeksim {

namespace {

// In line order (a problem of the whole program first), the first ones kept.
size_t SortAndCut(std::vector<Problem> *problems, size_t notKept)
{
    std::stable_sort(problems->begin(), problems->end(),
                     [](const Problem &a, const Problem &b) { return a.line < b.line; });
    const size_t more = problems->size() > kMostProblemsListed ? problems->size() - kMostProblemsListed : 0;
    problems->resize(problems->size() - more);
    return more + notKept;
}

} // namespace

std::string ProblemsText(const std::string &path, std::vector<Problem> problems, size_t notKept)
{
    const size_t more = SortAndCut(&problems, notKept);
    std::string text;
    for (const Problem &problem : problems)
        text += FormatProblem(path, problem) + "\n";
    if (more > 0)
        text += Printable(path, false) + ": " + std::to_string(more) + " more error" + (more == 1 ? "" : "s") +
                " not listed (the first " + std::to_string(kMostProblemsListed) + " are)\n";
    return text;
}

std::string ProblemsJson(const std::string &path, std::vector<Problem> problems, size_t notKept)
{
    using Json = nlohmann::ordered_json;
    const size_t more = SortAndCut(&problems, notKept);
    Json errors = Json::array();
    for (const Problem &problem : problems)
        errors.push_back({{"file", path},
                          {"line", problem.line > 0 ? Json(problem.line) : Json(nullptr)},
                          {"column", problem.column > 0 ? Json(problem.column) : Json(nullptr)},
                          {"message", problem.message}});
    const Json document = {{"errors", errors}, {"moreErrors", more}};
    return document.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace zeksim
