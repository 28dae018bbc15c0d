// The series the report draws, read from a run's JSON output.
#ifndef ZEK_SIM_HTML_SERIES_H
#define ZEK_SIM_HTML_SERIES_H

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/report/html_charts.h"

namespace zeksim {

struct RunSeries {
    int lastScan = 0;
    std::vector<Series> values;   // each word, single and bit a scan changed: (scan, value) where it changed
    std::vector<Series> flags;    // C, V, Z, S and the fault bit: (scan, 0 or 1) for every scan
    Series mathRegister;          // (scan, value) for every scan
    // A ramped input's value at each scan it was given (the scan events'
    // "inputs" object, name to value), by the input's name.
    std::map<std::string, std::vector<std::pair<int, double>>> inputs;
};

RunSeries SeriesOf(const nlohmann::ordered_json &run);

// A series' value at each of the given scans, held from its last change;
// scans before its first change are left out.
Series HeldAt(const Series &series, const std::vector<std::pair<int, double>> &input, const std::string &inputName);

} // namespace zeksim

#endif
