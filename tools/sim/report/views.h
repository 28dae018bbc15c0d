// The text and the JSON of a run, written as the record comes: neither keeps
// the scans, so their memory does not grow with the run.
#ifndef ZEK_SIM_VIEWS_H
#define ZEK_SIM_VIEWS_H

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/read/program.h"
#include "tools/sim/run/record.h"

namespace zeksim {

// Where a view writes: standard output, or a string.
using Output = std::function<void(const std::string &text)>;
Output StandardOutput();

// Statements and scan headers take at least this many columns before the
// results; more when a statement or rung is longer.
constexpr size_t kMinLeftWidth = 34;

// The columns the program's statements and scan headers can take, computed
// before the run: the text's column of results is the same for every scan.
size_t ProgramLeftWidth(const Program &program, bool forceTrace);
// The widest name of a datum the program declares (at least 10), for the
// text's column of names.
size_t DataNameWidth(const Program &program);

class TextView : public RecordSink {
public:
    // `versionLine`: Begin writes "module version: ..." first.
    TextView(Output out, size_t leftWidth, size_t nameWidth, bool versionLine = false)
        : out_(std::move(out)), leftWidth_(leftWidth), nameWidth_(nameWidth), versionLine_(versionLine)
    {
    }
    void Begin(const RunHeader &header) override;
    void Take(const Event &event) override;

private:
    Output out_;
    size_t leftWidth_, nameWidth_;
    bool versionLine_;
};

// Only the text's first line, "module version: ...".
class VersionLineView : public RecordSink {
public:
    explicit VersionLineView(Output out) : out_(std::move(out)) {}
    void Begin(const RunHeader &header) override;
    void Take(const Event &) override {}

private:
    Output out_;
};

// One JSON document: {"moduleVersion", "events": [...], "warnings",
// "expectations"}, then whatever `extras` adds at the end.
class JsonView : public RecordSink {
public:
    using Extras = std::function<void(nlohmann::ordered_json *tail)>;
    explicit JsonView(Output out, Extras extras = {}) : out_(std::move(out)), extras_(std::move(extras)) {}
    void Begin(const RunHeader &header) override;
    void Take(const Event &event) override;
    void End(const std::vector<Warning> &warnings) override;

private:
    Output out_;
    Extras extras_;
    bool anyEvent_ = false;
    std::vector<ExpectationResult> expectations_;
};

} // namespace zeksim

#endif
