// One record of a run: the program's events as the run makes them, handed
// one at a time to whatever reads the record (the verdict, the text, the
// JSON, the page, the counts), so that nothing keeps every scan unless it
// chooses to.  A run in this process and a run in a target's simulator
// (record_stream.h) give the same record.
#ifndef ZEK_SIM_RECORD_H
#define ZEK_SIM_RECORD_H

#include <string>
#include <vector>

#include "tools/sim/run/simulator.h"

namespace zeksim {

// What is known of a run before its first event.
struct RunHeader {
    std::string moduleVersion; // "" when the module file carries none
    std::string module;        // the module file's name
    std::string target;        // the target it ran on
    bool counted = false;      // each scan's events carry the rungs' counts
    std::string emulator;      // counted: the emulator command that counted
};

// A reader of the record.  Begin, then every event in order, then End with
// the warnings of the whole program (rungs that never run).
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void Begin(const RunHeader &) {}
    virtual void Take(const Event &event) = 0;
    virtual void End(const std::vector<Warning> &) {}
};

// Hands the record to several readers, in the order given.
class RecordFanOut : public RecordSink {
public:
    explicit RecordFanOut(std::vector<RecordSink *> sinks) : sinks_(std::move(sinks)) {}
    void Begin(const RunHeader &header) override
    {
        for (RecordSink *sink : sinks_)
            sink->Begin(header);
    }
    void Take(const Event &event) override
    {
        for (RecordSink *sink : sinks_)
            sink->Take(event);
    }
    void End(const std::vector<Warning> &warnings) override
    {
        for (RecordSink *sink : sinks_)
            sink->End(warnings);
    }

private:
    std::vector<RecordSink *> sinks_;
};

// Keeps every event (for tests and small runs).
class RecordKeeper : public RecordSink {
public:
    void Begin(const RunHeader &header) override { header_ = header; }
    void Take(const Event &event) override { events_.push_back(event); }
    void End(const std::vector<Warning> &warnings) override { neverRun_ = warnings; }
    const RunHeader &header() const { return header_; }
    const std::vector<Event> &events() const { return events_; }
    const std::vector<Warning> &neverRun() const { return neverRun_; }

private:
    RunHeader header_;
    std::vector<Event> events_;
    std::vector<Warning> neverRun_;
};

} // namespace zeksim

#endif
