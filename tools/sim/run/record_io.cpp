/*
 * Writes a run's record to standard output as one JSON object per line and reads such lines back
 * into the same RunHeader, Event and Warning values for a RecordSink. RecordWriter writes a
 * "begin" line, one "event" line per event and an "end" line; RecordReader::Feed gathers bytes,
 * splits them at newlines and passes each whole line to Line, which accepts one begin, then
 * events, then one end, and forwards each to its sink. Most nested values are positional arrays,
 * so every writer below and its reader must keep the same field order.
 */
#include "tools/sim/run/record_io.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace zeksim {

namespace {

using ParsedJson = nlohmann::json;

// A double exactly, NaN and the infinities as text.
ParsedJson Exact(double value)
{
    // JSON numbers cannot hold NaN or the infinities, so they travel as text; ExactValue turns the
    // text back with strtod.
    if (isnan(value))
        return "nan";
    if (isinf(value))
        return value > 0 ? "inf" : "-inf";
    return value;
}

double ExactValue(const ParsedJson &json)
{
    // strtod reads "nan", "inf" and "-inf" back as the values Exact wrote.
    if (json.is_string())
        return strtod(json.get<std::string>().c_str(), nullptr);
    return json.get<double>();
}

ParsedJson Changes(const std::vector<Change> &changes)
{
    ParsedJson list = ParsedJson::array();
    for (const Change &c : changes)
        list.push_back({c.name, c.isSingle, c.word, c.bits, c.isStatusWord, c.note});
    return list;
}

std::vector<Change> ChangesOf(const ParsedJson &list)
{
    std::vector<Change> changes;
    for (const ParsedJson &c : list)
        changes.push_back({c[0], c[1], c[2], c[3], c[4], c[5]});
    return changes;
}

ParsedJson Status(const StatusView &s)
{
    // The order flags, high, low, fault is the one StatusOf reads back.
    return {s.flags, s.high, s.low, s.fault};
}

StatusView StatusOf(const ParsedJson &s)
{
    return {s[0], s[1], s[2], s[3]};
}

ParsedJson Warnings(const std::vector<Warning> &warnings)
{
    ParsedJson list = ParsedJson::array();
    // The order rung, line, scan, kind, message matches WarningsOf.
    for (const Warning &w : warnings)
        list.push_back({w.rung, w.line, w.scan, w.kind, w.message});
    return list;
}

std::vector<Warning> WarningsOf(const ParsedJson &list)
{
    std::vector<Warning> warnings;
    for (const ParsedJson &w : list)
        warnings.push_back({w[0], w[1], w[2], w[3], w[4]});
    return warnings;
}

ParsedJson Explanations(const std::vector<Explanation> &explanations)
{
    ParsedJson list = ParsedJson::array();
    for (const Explanation &e : explanations) {
        ParsedJson steps = ParsedJson::array();
        for (const zekref::StepNote &step : e.steps)
            steps.push_back({step.name, Exact(step.value), step.isInteger, step.remark, step.decides});
        // Eight positions, rung to difference, which ExplanationsOf reads by index.
        list.push_back({e.rung, e.line, e.scan, e.text, steps, e.note, e.agrees, e.difference});
    }
    return list;
}

std::vector<Explanation> ExplanationsOf(const ParsedJson &list)
{
    std::vector<Explanation> explanations;
    for (const ParsedJson &e : list) {
        Explanation explanation;
        explanation.rung = e[0];
        explanation.line = e[1];
        explanation.scan = e[2];
        explanation.text = e[3];
        for (const ParsedJson &step : e[4])
            explanation.steps.push_back({step[0], ExactValue(step[1]), step[2], step[3], step[4]});
        explanation.note = e[5];
        explanation.agrees = e[6];
        explanation.difference = e[7];
        explanations.push_back(explanation);
    }
    return explanations;
}

// Each call's outcome by name, so that a record reads back the same
// whichever build wrote it.
ParsedJson Calls(const std::vector<CallOutcome> &calls)
{
    ParsedJson list = ParsedJson::array();
    for (const CallOutcome &c : calls)
        list.push_back({c.rung, c.enable, zekref::OutcomeName(c.outcome)});
    return list;
}

std::vector<CallOutcome> CallsOf(const ParsedJson &list)
{
    std::vector<CallOutcome> calls;
    for (const ParsedJson &c : list) {
        CallOutcome call{c[0], c[1], zekref::Outcome::kNone};
        // An empty name keeps kNone; an unknown name throws, and Line turns that into the reader's
        // error.
        if (!c[2].get<std::string>().empty() && !zekref::OutcomeNamed(c[2], &call.outcome))
            throw std::runtime_error("unknown outcome " + c[2].get<std::string>());
        calls.push_back(call);
    }
    return calls;
}

ParsedJson Expectation(const ExpectationResult &r)
{
    // Thirteen positions, and ExpectationOf reads back each one by its index.
    return {r.line, r.text, r.scan, r.isCost, r.costRung, r.costLimit, r.costLast,
            r.checked, r.passed, r.expected, r.found, r.note, r.counterexample};
}

ExpectationResult ExpectationOf(const ParsedJson &r)
{
    ExpectationResult result;
    result.line = r[0];
    result.text = r[1];
    result.scan = r[2];
    result.isCost = r[3];
    result.costRung = r[4];
    result.costLimit = r[5];
    result.costLast = r[6];
    result.checked = r[7];
    result.passed = r[8];
    result.expected = r[9];
    result.found = r[10];
    result.note = r[11];
    result.counterexample = r[12];
    return result;
}

ParsedJson EventLine(const Event &event)
{
    // The kind travels as the enum's integer, and EventOf casts it straight back, so the writer
    // and the reader need the same numbering.
    ParsedJson item = {{"kind", static_cast<int>(event.kind)}, {"line", event.line}, {"text", event.text},
                 {"number", event.number}};
    switch (event.kind) {
    case EventKind::Mode:
        // Mode adds its "from" field and then shares the result and the messages with Init and
        // Deinstall.
        item["from"] = event.fromMode;
        [[fallthrough]];
    case EventKind::Init:
    case EventKind::Deinstall:
        item["result"] = event.result;
        item["messages"] = event.messages;
        break;
    case EventKind::Set:
        // A Set event carries only the four common fields.
        break;
    case EventKind::Expect:
        item["expectation"] = Expectation(event.expectation);
        break;
    case EventKind::Scan: {
        ParsedJson inputs = ParsedJson::array();
        for (const RampInput &input : event.inputs)
            inputs.push_back({input.name, input.isSingle, Exact(input.value), input.text});
        ParsedJson rungs = ParsedJson::array();
        for (const RungRecord &rung : event.rungs)
            rungs.push_back({rung.index, rung.line, rung.text, rung.enable, Changes(rung.changes),
                             Status(rung.status), rung.messages});
        item.update({{"messages", event.messages}, {"toggled", event.toggled}, {"inputs", inputs},
                     {"given", Changes(event.given)}, {"changes", Changes(event.changes)},
                     {"status", Status(event.status)},
                     {"traced", event.traced}, {"rungsRun", event.rungsRun}, {"rungs", rungs},
                     {"warnings", Warnings(event.warnings)},
                     {"explanations", Explanations(event.explanations)}, {"calls", Calls(event.calls)}});
        // costs are written only for a counted event; EventOf takes its presence as the counted
        // mark.
        if (event.counted)
            item["costs"] = event.costs; // a counted record handed on
        break;
    }
    }
    return item;
}

Event EventOf(const ParsedJson &item)
{
    Event event;
    event.kind = static_cast<EventKind>(item.at("kind").get<int>());
    event.line = item.at("line");
    event.text = item.at("text");
    event.number = item.at("number");
    switch (event.kind) {
    case EventKind::Mode:
        event.fromMode = item.at("from");
        [[fallthrough]];
    case EventKind::Init:
    case EventKind::Deinstall:
        event.result = item.at("result");
        event.messages = item.at("messages").get<std::vector<std::string>>();
        break;
    case EventKind::Set:
        break;
    case EventKind::Expect:
        event.expectation = ExpectationOf(item.at("expectation"));
        break;
    case EventKind::Scan:
        event.messages = item.at("messages").get<std::vector<std::string>>();
        event.toggled = item.at("toggled").get<std::vector<std::string>>();
        for (const ParsedJson &input : item.at("inputs"))
            event.inputs.push_back({input[0], input[1], ExactValue(input[2]), input[3]});
        event.given = ChangesOf(item.at("given"));
        event.changes = ChangesOf(item.at("changes"));
        event.status = StatusOf(item.at("status"));
        event.traced = item.at("traced");
        event.rungsRun = item.at("rungsRun");
        for (const ParsedJson &rung : item.at("rungs"))
            event.rungs.push_back({rung[0], rung[1], rung[2], rung[3], ChangesOf(rung[4]), StatusOf(rung[5]),
                                   rung[6].get<std::vector<std::string>>()});
        event.warnings = WarningsOf(item.at("warnings"));
        event.explanations = ExplanationsOf(item.at("explanations"));
        event.calls = CallsOf(item.at("calls"));
        if (item.contains("costs")) {
            event.counted = true;
            event.costs = item["costs"].get<std::vector<long>>();
            // costTotal is not written out; it is rebuilt as the sum of the costs read back.
            for (const long cost : event.costs)
                event.costTotal += cost;
        }
        break;
    }
    return event;
}

void Put(const ParsedJson &line)
{
    // A compact dump plus "\n" keeps each object on one line; the replace handler swaps invalid
    // UTF-8 for a replacement character instead of throwing.
    const std::string text = line.dump(-1, ' ', false, ParsedJson::error_handler_t::replace) + "\n";
    fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

void RecordWriter::Begin(const RunHeader &header)
{
    ParsedJson begin = {{"moduleVersion", header.moduleVersion}, {"module", header.module},
                  {"span", {span_.low, span_.high, span_.before, span_.after}}};
    if (header.counted)
        begin.update({{"counted", true}, {"emulator", header.emulator}});
    Put({{"begin", begin}});
    // Begin and End flush, so a reader sees the header and the end as soon as they are written;
    // event lines are not flushed one by one.
    fflush(stdout);
}

void RecordWriter::Take(const Event &event)
{
    Put({{"event", EventLine(event)}});
}

void RecordWriter::End(const std::vector<Warning> &warnings)
{
    Put({{"end", {{"warnings", Warnings(warnings)}}}});
    fflush(stdout);
}

bool RecordReader::Feed(const char *bytes, size_t size)
{
    // After the first failure each later Feed is refused, so the error reported stays the first
    // one.
    if (!error_.empty())
        return false;
    pending_.append(bytes, size);
    size_t start = 0;
    // Each complete line is handled in turn; the text after the last newline stays in pending_
    // until more bytes arrive.
    for (size_t newline; (newline = pending_.find('\n', start)) != std::string::npos; start = newline + 1) {
        if (!Line(pending_.substr(start, newline - start))) {
            // On failure the unread text is dropped along with the failed line.
            pending_.clear();
            return false;
        }
    }
    pending_.erase(0, start);
    return true;
}

bool RecordReader::Line(const std::string &line)
{
    // With exceptions turned off, text that is not JSON gives a value that is no object, so it
    // falls through to the error below along with its first 80 characters.
    const ParsedJson entry = ParsedJson::parse(line, nullptr, false);
    try {
        // A second begin, an event or end before begin, and anything after end all fall through to
        // the error.
        if (entry.is_object() && entry.contains("begin") && !begun_) {
            const ParsedJson &begin = entry["begin"];
            const ParsedJson &span = begin.at("span");
            span_ = {span[0], span[1], span[2], span[3]};
            begun_ = true;
            RunHeader header;
            header.moduleVersion = begin.at("moduleVersion");
            header.module = begin.at("module");
            // The target comes from the reader itself, not from the line.
            header.target = target_;
            // counted and emulator have defaults because RecordWriter writes them only for counted
            // runs.
            header.counted = begin.value("counted", false);
            header.emulator = begin.value("emulator", "");
            sink_->Begin(header);
            return true;
        }
        if (entry.is_object() && entry.contains("event") && begun_ && !ended_) {
            sink_->Take(EventOf(entry["event"]));
            return true;
        }
        if (entry.is_object() && entry.contains("end") && begun_ && !ended_) {
            ended_ = true;
            sink_->End(WarningsOf(entry["end"].at("warnings")));
            return true;
        }
    } catch (const std::exception &exception) {
        error_ = std::string("a record line does not read: ") + exception.what();
        return false;
    }
    error_ = "a record line does not read: " + line.substr(0, 80);
    return false;
}

} // namespace zeksim
