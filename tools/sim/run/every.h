// The check over every input: a program with `for every` runs once for each
// combination of the named inputs (or a seeded sample of them, boundaries
// first), from a module put back as loaded and data as declared, and every
// expectation must hold in each run.  Then one run goes into the record as
// usual: the counterexample's (the failing combination nearest to zero), or
// the first combination's, with the check's result where `for every` stands.
#ifndef ZEK_SIM_EVERY_H
#define ZEK_SIM_EVERY_H

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "tools/sim/read/program.h"
#include "tools/sim/run/record.h"

namespace zeksim {

struct EverySettings {
    int threads = 1;            // -j: runs at once, each on its own copy of the module
    uint64_t seed = 1;          // --seed: which sample
    uint64_t samples = 1000000; // --samples: combinations tried when not all are
};

// Combinations tried exhaustively up to this many (and this many scans in all).
constexpr uint64_t kMostExhaustive = uint64_t{1} << 24;
constexpr uint64_t kMostCheckedScans = uint64_t{1} << 24;
// The most --samples.
constexpr uint64_t kMostSamples = uint64_t{1} << 32;

// -j, --seed and --samples as the command line gives them ("" when not
// given) into `settings`, each given one also onto `passOn` for a target's
// simulator; false with `problem` when one is not a whole number in its
// range (every_options.cpp).
bool ReadEverySettings(const std::string &threads, const std::string &seed, const std::string &samples,
                       EverySettings *settings, std::vector<std::string> *passOn, std::string *problem);

// A host with its own copy of the module, ready as the first one was
// (services handed over); null with `error` filled when it cannot load.
using HostMaker = std::function<std::unique_ptr<zekhost::ModuleHost>(std::string *error)>;

// Runs the check on `host` (and hosts made for the other threads), then the
// run shown, into `sink` (its Begin already called).  False with `error`
// when a thread's module could not be loaded.
bool RunEvery(const Program &program, zekhost::ModuleHost &host, const HostMaker &makeHost,
              const EverySettings &settings, bool trace, RecordSink *sink, std::string *error);

// The values the check tries, in order (every.cpp; exposed for tests).
struct EveryPlan {
    std::vector<EveryInput> inputs;
    bool exhaustive = true;
    uint64_t count = 0;            // combinations tried
    double total = 0;              // combinations there are
    std::vector<std::vector<int64_t>> boundaries; // sampled: tried first
    uint64_t seed = 1;
    std::vector<int64_t> At(uint64_t index) const;
};
EveryPlan PlanEvery(const Program &program, const EverySettings &settings);

// "4,096", or "2^32" for a large power of two.
std::string CountText(double count);

} // namespace zeksim

#endif
