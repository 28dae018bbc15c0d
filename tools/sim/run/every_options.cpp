/*
 * Reads the check's command-line numbers: each given text must be plain decimal within its own
 * range, is stored, and is passed on unchanged as a flag and value pair. The first bad text stops
 * the reading with a message naming its range.
 */
#include "tools/sim/run/every.h"

#include <errno.h>
#include <stdlib.h>

namespace zeksim {

namespace {

// A whole number in least..most, in decimal.
bool ParseCount(const std::string &text, uint64_t least, uint64_t most, uint64_t *value)
{
    // Digits only and at most 20 of them, so signs, spaces and "0x" are refused. strtoull then
    // sets ERANGE past UINT64_MAX, as for "18446744073709551616".
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const unsigned long long parsed = strtoull(text.c_str(), nullptr, 10);
    *value = parsed;
    return errno == 0 && parsed >= least && parsed <= most;
}

} // namespace

bool ReadEverySettings(const std::string &threads, const std::string &seed, const std::string &samples,
                       EverySettings *settings, std::vector<std::string> *passOn, std::string *problem)
{
    // Read through a uint64_t so it fits the shared table; at most 256, it narrows safely into int
    // afterwards.
    uint64_t threadCount = static_cast<uint64_t>(settings->threads);
    const struct {
        const char *name;
        const std::string &text;
        uint64_t least, most;
        uint64_t *value;
    } numbers[] = {{"-j", threads, 1, 256, &threadCount},
                   {"--seed", seed, 0, UINT64_MAX, &settings->seed},
                   {"--samples", samples, 1, kMostSamples, &settings->samples}};
    for (const auto &number : numbers) {
        if (number.text.empty())
            continue;
        if (!ParseCount(number.text, number.least, number.most, number.value)) {
            *problem = std::string(number.name) + " needs a whole number " + std::to_string(number.least) + ".." +
                       std::to_string(number.most) + ", got '" + number.text + "'";
            return false;
        }
        // Pairs go in table order, as "-j", "4", then "--samples", "500".
        passOn->push_back(number.name);
        passOn->push_back(number.text);
    }
    settings->threads = static_cast<int>(threadCount);
    return true;
}

} // namespace zeksim
