// The page's coverage table: beside the program, a row per rung with the
// outcomes its run reached and those it never did, each linked to its line.
#include "tools/sim/report/html_page.h"
#include "tools/sim/report/markup.h"

namespace zeksim {

std::string CoverageTable(const nlohmann::ordered_json &coverage)
{
    if (!coverage.is_object() || !coverage.contains("rungs"))
        return "";
    std::string out = "<h2>Coverage: " + coverage["reached"].dump() + " of " + coverage["of"].dump() +
                      " outcomes reached</h2>\n<table class=\"coverage\" id=\"coverage\">\n"
                      "<tr><th>line</th><th>rung</th><th>reached</th><th>never</th><th>input</th></tr>\n";
    for (const auto &rung : coverage["rungs"]) {
        std::string never, input;
        for (const auto &name : rung["never"])
            never += (never.empty() ? "" : ", ") + name.get<std::string>();
        const long calls = rung["calls"].get<long>();
        if (calls == 0)
            input = "never run";
        else if (rung["falseInput"].get<long>() == 0)
            input = "never false";
        else if (rung["trueInput"].get<long>() == 0)
            input = "never true";
        else
            input = "true and false";
        if (rung["didNothing"].get<long>() > 0)
            input += "; did nothing in " + rung["didNothing"].dump() + " (no math status)";
        const bool full = calls > 0 && rung["reached"] == rung["of"];
        const std::string line = rung["line"].dump();
        out += "<tr data-line=\"" + line + "\" data-reached=\"" + rung["reached"].dump() + "\" data-of=\"" +
               rung["of"].dump() + "\"><td><a href=\"#line" + line + "\">" + line + "</a></td><td>" +
               rung["rung"].dump() + " " + Escaped(rung["mnemonic"].get<std::string>()) + "</td><td class=\"" +
               (full ? "full" : "part") + "\">" + rung["reached"].dump() + " of " + rung["of"].dump() +
               "</td><td>" + Escaped(never) + "</td><td>" + Escaped(input) + "</td></tr>\n";
    }
    return out + "</table>\n";
}

} // namespace zeksim
