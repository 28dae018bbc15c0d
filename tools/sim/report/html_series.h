// The series the report draws, read from a run's JSON output.
#ifndef ZEK_SIM_HTML_SERIES_H
#define ZEK_SIM_HTML_SERIES_H

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/read/program.h"
#include "tools/sim/report/html_charts.h"
#include "tools/sim/run/record.h"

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

// The most points a series keeps: a longer run is reduced to buckets of
// scans, each keeping its first, least, greatest and last value, so that
// every spike survives (the exact values stay in the JSON).
constexpr size_t kMostPoints = 4000;

// The series of a run as its record comes: every datum the run changes,
// each input as set, ramp and toggle made it, the flags and the math
// register, each with a point for every scan (scan 1 and unchanged scans
// included) up to kMostPoints.  `scans`: how many the program runs in all.
class SeriesBuilder : public RecordSink {
public:
    explicit SeriesBuilder(int64_t scans);
    ~SeriesBuilder() override;
    void Take(const Event &event) override;
    RunSeries Result() const;

private:
    struct Track;
    Track &Tracked(const std::string &name, const std::string &kind, int scan);
    void Set(const Change &change, int scan);

    int64_t bucket_;
    int lastScan_ = 0;
    std::vector<Track> tracks_;
    std::map<std::string, size_t> byName_;
};

// The scans a program runs in all.
int64_t ScansOf(const Program &program);

// A series' value at each of the given scans, held from its last change;
// scans before its first change are left out.
Series HeldAt(const Series &series, const std::vector<std::pair<int, double>> &input, const std::string &inputName);

} // namespace zeksim

#endif
