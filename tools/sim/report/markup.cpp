/*
 * Replaces each of the five characters that are special in HTML and XML with its entity and copies
 * every other byte unchanged; e.g. a<b becomes a&lt;b.
 */
#include "tools/sim/report/markup.h"

namespace zeksim {

std::string Escaped(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace zeksim
