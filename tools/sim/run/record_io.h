// The record as a target's simulator hands it to zek-sim: one JSON object
// per line, each holding all of what it records, so that the record read
// back is the record made (`zek-sim --record`, internal).
//   {"begin": {"moduleVersion", "module", "span": [low, high, before, after]}}
//                               (a counted record: also "counted", "emulator")
//   {"event": {...}}            one per event, in order (a counted scan: "costs")
//   {"end": {"warnings": [...]}}
#ifndef ZEK_SIM_RECORD_IO_H
#define ZEK_SIM_RECORD_IO_H

#include <string>

#include "tools/sim/run/call_count.h"
#include "tools/sim/run/record.h"

namespace zeksim {

// Writes the record to standard output, a line per entry, flushed after
// each scan so that a reader sees it as it comes.
class RecordWriter : public RecordSink {
public:
    explicit RecordWriter(const CountedSpan &span) : span_(span) {}
    void Begin(const RunHeader &header) override;
    void Take(const Event &event) override;
    void End(const std::vector<Warning> &warnings) override;

private:
    CountedSpan span_;
};

// Reads the lines back into a sink; Feed takes the output as it comes.
class RecordReader {
public:
    // `target`: the target the record's header names.
    RecordReader(RecordSink *sink, std::string target) : sink_(sink), target_(std::move(target)) {}
    // False once a line does not read as an entry (error() says which).
    bool Feed(const char *bytes, size_t size);
    // True when the record began and ended.
    bool Complete() const { return ended_; }
    const std::string &error() const { return error_; }
    const CountedSpan &span() const { return span_; }

private:
    bool Line(const std::string &line);

    RecordSink *sink_;
    std::string target_;
    std::string pending_;
    bool begun_ = false, ended_ = false;
    std::string error_;
    CountedSpan span_{};
};

} // namespace zeksim

#endif
