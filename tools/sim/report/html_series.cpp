// Series from a run's JSON: the changes of each scan, its status, the inputs.
#include "tools/sim/report/html_series.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "src/interface/instruction_rules.h"

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {

// Returns the series with this name, or appends an empty one of the given kind when there is none;
// an existing series keeps its kind, and the reference is good only until the next append to the
// list.
Series &Named(std::vector<Series> *list, const std::string &name, const std::string &kind)
{
    for (Series &series : *list) {
        if (series.name == name)
            return series;
    }
    list->push_back({name, kind, {}, {}});
    return list->back();
}

void Add(Series *series, int scan, double value)
{
    series->x.push_back(scan);
    series->y.push_back(value);
}

// A single's value is a JSON number when it is finite; otherwise it is the text "inf", "-inf" or
// "nan". The infinities map to infinities, and any other text maps to NaN.
double ValueOf(const Json &change)
{
    const Json &value = change["value"];
    if (value.is_number())
        return value.get<double>();
    const std::string text = value.get<std::string>();
    return text == "inf" ? 1.0 / 0.0 : text == "-inf" ? -1.0 / 0.0 : 0.0 / 0.0;
}

} // namespace

// Rebuilds the series from a run's JSON, where only scan events count. Each change adds a point at
// its scan, and each status word splits into bit series. Toggled bits and ramped inputs add
// points, and the flags and the math register get a point at every scan.
RunSeries SeriesOf(const Json &run)
{
    RunSeries out;
    out.mathRegister = {"math register", "math", {}, {}};
    static const char *const kFlagNames[] = {"C", "V", "Z", "S"};
    for (const char *name : kFlagNames)
        out.flags.push_back({name, "flag", {}, {}});
    out.flags.push_back({"fault", "flag", {}, {}});
    if (!run.contains("events"))
        return out;
    for (const Json &event : run["events"]) {
        if (event["event"] != "scan")
            continue;
        const int scan = event["scan"].get<int>();
        // lastScan ends as the number of the last scan event in the list's order.
        out.lastScan = scan;
        for (const Json &change : event["changes"]) {
            const std::string name = change["name"];
            // A status word gives no numeric point; each of its four bits becomes a series named
            // like T1.done, 1 when the bit is listed. E.g. statusBits ["done"] adds T1.done=1, and
            // a later change without it adds T1.done=0.
            if (change.contains("statusBits")) {
                for (const char *bit : {"enable", "done", "error", "found"}) {
                    bool on = false;
                    for (const Json &set : change["statusBits"])
                        on = on || set == bit;
                    // A bit gets its series once it is first set.
                    const std::string bitName = name + "." + bit;
                    const bool seen = std::any_of(out.values.begin(), out.values.end(),
                                                  [&](const Series &s) { return s.name == bitName; });
                    if (on || seen)
                        Add(&Named(&out.values, bitName, "bit"), scan, on ? 1 : 0);
                }
                continue;
            }
            Add(&Named(&out.values, name, change["type"]), scan, ValueOf(change));
        }
        const Json inputs = event.contains("inputs") ? event["inputs"] : Json::object();
        for (const Json &toggled : event["toggled"]) {
            const std::string text = toggled;
            // The name is everything before the last '=' and the value is what follows; e.g.
            // "X.3=1" gives the name X.3 and the value 1.
            const size_t equals = text.rfind('=');
            const std::string name = text.substr(0, equals);
            if (inputs.contains(name)) // a ramped input: its value, below
                continue;
            Add(&Named(&out.values, name, "bit"), scan, text.substr(equals + 1) == "1" ? 1 : 0);
        }
        for (const auto &[name, value] : inputs.items())
            Add(&Named(&out.values, name, "input"), scan, value.get<double>());
        const Json &status = event["status"];
        const std::string letters = status["flags"];
        // Each character of the flags text maps to a flag series in kFlagNames order. Any
        // character but '-' counts as set, and flags beyond the text's length get no point.
        for (size_t k = 0; k < 4 && k < letters.size(); ++k)
            Add(&out.flags[k], scan, letters[k] != '-' ? 1 : 0);
        Add(&out.flags[4], scan, status["fault"].get<bool>() ? 1 : 0);
        Add(&out.mathRegister, scan, status["mathRegister"]["value"].get<double>());
        // Ramped inputs are also kept as (scan, value) pairs, so HeldAt can plot other series
        // against them.
        if (event.contains("inputs")) {
            for (const auto &[name, value] : event["inputs"].items())
                out.inputs[name].push_back({scan, value.get<double>()});
        }
    }
    return out;
}

// For each input point, walks series.x (in scan order) to the last change at or before that scan
// and pairs the input's value with the series' value there. E.g. changes at scans 2 and 5 and
// inputs at scans 1, 3 and 6 give points for scan 3 (the value from 2) and scan 6 (from 5), and
// scan 1 is skipped.
Series HeldAt(const Series &series, const std::vector<std::pair<int, double>> &input, const std::string &inputName)
{
    Series held{series.name + " against " + inputName, series.kind, {}, {}};
    for (const auto &[scan, x] : input) {
        size_t k = 0;
        while (k < series.x.size() && series.x[k] <= scan)
            ++k;
        if (k == 0)
            continue;
        held.x.push_back(x);
        held.y.push_back(series.y[k - 1]);
    }
    return held;
}

} // namespace zeksim

namespace zeksim {

namespace {

// Reinterprets the 32 bits as an IEEE single, without any numeric conversion.
float SingleOfBits(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Rounds a single to the shortest decimal that SingleText gives, so chart values match the JSON;
// the non-finite texts are converted directly instead of being parsed.
double SingleValue(float value)
{
    const std::string text = SingleText(value);
    if (text == "nan" || text == "inf" || text == "-inf")
        return static_cast<double>(value);
    return strtod(text.c_str(), nullptr);
}

} // namespace

// One series as it grows: the points of the buckets done, and the bucket
// being filled (its first, least, greatest and last point).
struct SeriesBuilder::Track {
    std::string name, kind;
    double value = 0;
    bool shown = false;        // the run changed it: drawn
    std::string word;          // a toggled bit: its word's name ("" for a status item)
    int bit = -1;
    Series series;
    int64_t bucket = -1;
    std::vector<std::pair<double, double>> open; // first, least, greatest, last

    // Scans fall into buckets of `size` consecutive scans from scan 1; e.g. with size 3, scans 1-3
    // are bucket 0 and 4-6 are bucket 1. Entering a new bucket closes the old one, and the first
    // point of a bucket fills all four slots.
    void Add(int64_t size, int scan, double y)
    {
        const int64_t at = (scan - 1) / size;
        if (at != bucket)
            Close();
        bucket = at;
        const std::pair<double, double> point{scan, y};
        if (open.empty()) {
            open = {point, point, point, point};
            return;
        }
        // A NaN is neither least nor greatest: it is kept as the last.
        if (y < open[1].second || open[1].second != open[1].second)
            open[1] = point;
        if (y > open[2].second || open[2].second != open[2].second)
            open[2] = point;
        open[3] = point;
    }

    void Close()
    {
        // Sorting by scan puts the four kept points in time order. Slots that share a scan hold
        // the same point (e.g. a bucket of one scan), so each is written once.
        std::sort(open.begin(), open.end());
        for (size_t k = 0; k < open.size(); ++k) {
            if (k > 0 && open[k].first == open[k - 1].first)
                continue;
            series.x.push_back(open[k].first);
            series.y.push_back(open[k].second);
        }
        open.clear();
    }
};

// Sums the counts of the program's scan steps; other steps add nothing.
int64_t ScansOf(const Program &program)
{
    int64_t scans = 0;
    for (const Step &step : program.steps) {
        if (step.kind == StepKind::Scan)
            scans += step.number;
    }
    return scans;
}

// The bucket size is the scan count divided by a quarter of kMostPoints, rounded up and at least
// 1, since each bucket keeps up to four points. E.g. 10000 scans over 1000 give buckets of 10
// scans, so at most 4000 points; 0 scans gives 1.
SeriesBuilder::SeriesBuilder(int64_t scans)
    : bucket_(std::max<int64_t>(1, (scans + static_cast<int64_t>(kMostPoints / 4) - 1) /
                                       static_cast<int64_t>(kMostPoints / 4)))
{
    // These six tracks are made first so Take can reach them by index: 0-3 are the flags C, V, Z
    // and S, 4 is the fault bit and 5 is the math register.
    for (const char *name : {"C", "V", "Z", "S", "fault"})
        Tracked(name, "flag", 1);
    Tracked("math register", "math", 1);
}

SeriesBuilder::~SeriesBuilder() = default;

// Returns the existing track of that name with its kind unchanged, or appends a new one. Appending
// can move tracks_, so a reference from an earlier call must not be used after another call.
SeriesBuilder::Track &SeriesBuilder::Tracked(const std::string &name, const std::string &kind, int scan)
{
    const auto found = byName_.find(name);
    if (found != byName_.end())
        return tracks_[found->second];
    byName_[name] = tracks_.size();
    tracks_.push_back({});
    Track &track = tracks_.back();
    track.name = name;
    track.kind = kind;
    track.series = {name, kind, {}, {}};
    // Zero until now: every datum that is not starts the first scan's `given`.
    for (int before = 1; before < scan; ++before)
        track.Add(bucket_, before, 0);
    return track;
}

// Only sets a track's current value; Take records the point at the end of the scan. The bits of a
// status word come from the words of its note.
void SeriesBuilder::Set(const Change &change, int scan)
{
    if (change.isStatusWord) {
        for (const char *bit : {"enable", "done", "error", "found"}) {
            const std::string bitName = change.name + "." + bit;
            // Padding both the note and the bit with spaces matches whole words only; e.g. the
            // note "done error" turns on done and error.
            const bool on = (" " + change.note + " ").find(std::string(" ") + bit + " ") != std::string::npos;
            const bool known = byName_.count(bitName) != 0;
            // A bit gets its series once it is first set.
            if (on || known)
                Tracked(bitName, "bit", scan).value = on ? 1 : 0;
        }
        return;
    }
    // A track already made for a ramped input comes back with kind "input", so the change is
    // ignored and the track keeps the ramp's value.
    Track &track = Tracked(change.name, change.isSingle ? "single" : "word", scan);
    if (track.kind == "input")
        return; // the ramp's value, below
    // A single as the JSON gives it: the shortest decimal that reads back.
    track.value = change.isSingle ? SingleValue(SingleOfBits(change.bits))
                                  : static_cast<double>(static_cast<int16_t>(change.word));
}

// For each scan, ramped inputs, given values, toggles and changes update the tracks' current
// values, and the flags and math register are read from the status. Then every track, shown or
// not, records one point, so an untouched track repeats its last value.
void SeriesBuilder::Take(const Event &event)
{
    if (event.kind != EventKind::Scan)
        return;
    const int scan = event.number;
    lastScan_ = scan;
    for (const RampInput &input : event.inputs) {
        Track &track = Tracked(input.name, "input", scan);
        track.kind = track.series.kind = "input";
        track.value = input.value;
        track.shown = true;
    }
    for (const Change &change : event.given) {
        Set(change, scan);
        // A value given before the first scan is where the run starts.
        if (scan > 1 && !change.isStatusWord)
            Tracked(change.name, "", scan).shown = true;
    }
    for (const std::string &toggled : event.toggled) {
        // A toggle reads like W.3=1. When the part before the last dot names a known track, the
        // bit's value is derived from that word on every scan, below.
        const std::string name = toggled.substr(0, toggled.rfind('='));
        Track &track = Tracked(name, "bit", scan);
        track.shown = true;
        const size_t dot = name.rfind('.');
        track.word = byName_.count(name.substr(0, dot)) ? name.substr(0, dot) : "";
        track.bit = atoi(name.c_str() + dot + 1);
        track.value = toggled.back() == '1' ? 1 : 0;
    }
    for (const Change &change : event.changes) {
        Set(change, scan);
        if (!change.isStatusWord)
            Tracked(change.name, "", scan).shown = true;
        else
            for (Track &track : tracks_)
                track.shown = track.shown || track.name.rfind(change.name + ".", 0) == 0;
    }
    const StatusView &status = event.status;
    const uint16_t flagBits[] = {kFlagCarry, kFlagOverflow, kFlagZero, kFlagSign};
    for (size_t k = 0; k < 4; ++k)
        tracks_[k].value = (status.flags & flagBits[k]) ? 1 : 0;
    tracks_[4].value = status.fault ? 1 : 0;
    // The two 16-bit halves are read as one signed 32-bit value; e.g. high 0xFFFF and low 0xFFFE
    // give -2.
    tracks_[5].value = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(status.high) << 16 | status.low));
    for (Track &track : tracks_) {
        // A bit of a known word follows the word's current value, so a later change to the word
        // also moves the bit; e.g. a word of -1 (0xFFFF) makes every bit 1.
        if (!track.word.empty()) {
            const Track &word = tracks_[byName_[track.word]];
            track.value = (static_cast<uint16_t>(static_cast<int16_t>(word.value)) >> track.bit) & 1;
        }
        track.Add(bucket_, scan, track.value);
    }
}

// Works on a copy of each track, so closing the open bucket leaves the builder able to take more
// scans. Flag and math tracks are always output, other tracks only when shown, and input tracks
// also fill `inputs`.
RunSeries SeriesBuilder::Result() const
{
    RunSeries out;
    out.lastScan = lastScan_;
    for (const Track &source : tracks_) {
        Track track = source;
        track.Close();
        if (track.kind == "flag")
            out.flags.push_back(track.series);
        else if (track.kind == "math")
            out.mathRegister = track.series;
        else if (track.shown)
            out.values.push_back(track.series);
        if (track.kind == "input") {
            auto &points = out.inputs[track.name];
            for (size_t k = 0; k < track.series.x.size(); ++k)
                points.push_back({static_cast<int>(track.series.x[k]), track.series.y[k]});
        }
    }
    return out;
}

} // namespace zeksim
