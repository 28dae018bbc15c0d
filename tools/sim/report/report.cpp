/*
 * Turns a run's events into two report forms: text rows aligned to a left column, and JSON
 * objects, one per event, plus lists of warnings and expectations. Helpers format status words,
 * changes and messages for the text. JsonChanges and JsonStatus build the JSON pieces that
 * EventJson puts together. TextReport and JsonReport feed a whole list of events through TextView
 * and JsonView; the JSON view is opened by Begin with the module version and closed by End with
 * the warnings.
 */
#include "tools/sim/report/report.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {


// Pads to the width with spaces, or appends one space when the text already fills it, so columns
// never run together; e.g. at width 4, "ab" gives "ab  " and "abcd" gives "abcd ".
std::string Padded(const std::string &text, size_t width)
{
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 256-byte buffer; vsnprintf cuts longer output to 255 characters.
std::string Format(const char *format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

float SingleOf(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Joins the halves as high:low and reads them as signed; e.g. 0x0001:0x0000 is 65536.
int32_t MathValue(const StatusView &status)
{
    return static_cast<int32_t>(static_cast<uint32_t>(status.high) << 16 | status.low);
}

std::string StatusText(const StatusView &status)
{
    return Format("flags %s  math 0x%04X:0x%04X = %11d  fault %d", FlagLetters(status.flags).c_str(),
                  status.high, status.low, MathValue(status), status.fault ? 1 : 0);
}

// Puts a backslash before quotes and backslashes and writes newlines as \n, so a message prints on
// one row inside double quotes.
std::string Quoted(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

// One row per change, with the name padded to nameWidth. A single shows its decimal text. A status
// word or a word with a note shows only hex and the note, since its bits are not a quantity. A
// plain word shows signed decimal and hex.
void ChangeRows(const std::vector<Change> &changes, size_t nameWidth, const std::string &indent,
                std::string *out)
{
    for (const Change &change : changes) {
        std::string row = indent + change.name;
        row += std::string(nameWidth > change.name.size() ? nameWidth - change.name.size() : 0, ' ');
        if (change.isSingle) {
            row += Format("%15s", SingleText(SingleOf(change.bits)).c_str());
        } else if (!change.note.empty() || change.isStatusWord) {
            // A control element's status is bits, not a number.
            row += Format("%15s  0x%04X", "", change.word);
            if (!change.note.empty())
                row += "  " + change.note;
        } else {
            row += Format("%15d  0x%04X", static_cast<int16_t>(change.word), change.word);
            if (!change.note.empty())
                row += "  " + change.note;
        }
        *out += row + "\n";
    }
}

void MessageRows(const std::vector<std::string> &messages, const std::string &indent, std::string *out)
{
    for (const std::string &message : messages)
        *out += indent + "message " + Quoted(message) + "\n";
}


// Status words also list their bit names, split from the note at spaces; e.g. the note "enable
// done" gives ["enable", "done"].
Json JsonChanges(const std::vector<Change> &changes)
{
    Json list = Json::array();
    for (const Change &change : changes) {
        Json item = {{"name", change.name}};
        if (change.isSingle) {
            const std::string text = SingleText(SingleOf(change.bits));
            // Non-finite singles stay as text, since JSON has no number for them.
            const bool finite = text != "nan" && text != "inf" && text != "-inf";
            item["type"] = "single";
            // The shortest decimal that reads back as the same single.
            item["value"] = finite ? Json(strtod(text.c_str(), nullptr)) : Json(text);
            item["bits"] = Format("0x%08X", change.bits);
        } else {
            item["type"] = "word";
            // The word is stored as signed, so 0xFFFF becomes -1, and the raw bits are kept in
            // "hex".
            item["value"] = static_cast<int16_t>(change.word);
            item["hex"] = Format("0x%04X", change.word);
            if (change.isStatusWord) {
                Json names = Json::array();
                std::string rest = change.note;
                while (!rest.empty()) {
                    const size_t blank = rest.find(' ');
                    names.push_back(rest.substr(0, blank));
                    rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
                }
                item["statusBits"] = names;
            }
        }
        list.push_back(item);
    }
    return list;
}

Json JsonStatus(const StatusView &status)
{
    return {{"flags", FlagLetters(status.flags)},
            {"flagsWord", Format("0x%04X", status.flags)},
            {"mathRegister",
             {{"high", Format("0x%04X", status.high)}, {"low", Format("0x%04X", status.low)},
              {"value", MathValue(status)}}},
            {"fault", status.fault}};
}

} // namespace

Json JsonWarnings(const std::vector<Warning> &warnings)
{
    Json list = Json::array();
    for (const Warning &warning : warnings)
        list.push_back({{"rung", warning.rung}, {"line", warning.line}, {"kind", warning.kind},
                        {"message", warning.message}});
    return list;
}

// An unchecked expectation shows only its found text, a pass shows ok with any note, and a failure
// shows the expected and found values.
std::string ExpectationOutcome(const ExpectationResult &result)
{
    if (!result.checked)
        return result.found;
    if (result.passed)
        return result.note.empty() ? "ok" : "ok: " + result.note;
    return "FAILED: expected " + result.expected + ", found " + result.found;
}

// Prefixes each non-empty line with the indent and ends every line, the last included, with a
// newline; e.g. "a\n\nb" with four spaces gives "    a\n\n    b\n".
std::string Indented(const std::string &text, const std::string &indent)
{
    std::string out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out += (end > start ? indent : "") + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return out;
}

std::string VersionLine(const std::string &moduleVersion)
{
    return "module version: " + (moduleVersion.empty() ? std::string("no version") : moduleVersion) + "\n";
}

namespace {

std::string ScanHeader(const Event &event)
{
    std::string header = Format("scan %d", event.number);
    for (const RampInput &input : event.inputs)
        header += "  " + input.name + "=" + input.text;
    for (const std::string &toggled : event.toggled)
        header += "  " + toggled;
    return header;
}

std::string RungLeft(const RungRecord &rung)
{
    return Format("  rung %d ", rung.index) + (rung.enable ? "" : "(off) ") + rung.text;
}

} // namespace

// The left column fits the widest scan header, rung label or other event text plus two spaces, and
// is never less than kMinLeftWidth. Set and expect texts are not measured, and Padded still puts
// one space after a longer expect text.
size_t LeftWidth(const std::vector<Event> &events)
{
    size_t width = kMinLeftWidth;
    for (const Event &event : events) {
        if (event.kind == EventKind::Scan) {
            width = std::max(width, ScanHeader(event).size() + 2);
            for (const RungRecord &rung : event.rungs)
                width = std::max(width, RungLeft(rung).size() + 2);
        } else if (event.kind != EventKind::Set && event.kind != EventKind::Expect) {
            width = std::max(width, event.text.size() + 2);
        }
    }
    return width;
}

std::string EventText(const Event &event, size_t leftWidth, size_t nameWidth)
{
    std::string out;
    switch (event.kind) {
    case EventKind::Init:
    case EventKind::Mode:
    case EventKind::Deinstall: {
        std::string row = Padded(event.text, leftWidth) + Format("result %d", event.result);
        if (event.messages.empty()) {
            out += row + "\n";
            break;
        }
        // Messages start 13 columns past the left width, and continuation rows are blank up to
        // that column so that all the messages line up.
        row = Padded(row, leftWidth + 13);
        for (size_t k = 0; k < event.messages.size(); ++k)
            out += (k ? std::string(leftWidth + 13, ' ') : row) + Quoted(event.messages[k]) + "\n";
        break;
    }
    case EventKind::Set:
        out += event.text + "\n";
        break;
    case EventKind::Expect:
        out += Padded(event.text, leftWidth) + ExpectationOutcome(event.expectation) + "\n";
        // A counterexample, ready to run (--counterexample writes it).
        if (!event.expectation.counterexample.empty())
            out += "  counterexample:\n" + Indented(event.expectation.counterexample, "    ");
        break;
    case EventKind::Scan: {
        out += Padded(ScanHeader(event), leftWidth) + StatusText(event.status) + "\n";
        // A traced scan shows each rung's status, changes and messages; an untraced scan shows
        // only the scan's net changes.
        if (event.traced) {
            for (const RungRecord &rung : event.rungs) {
                out += Padded(RungLeft(rung), leftWidth) + StatusText(rung.status) + "\n";
                ChangeRows(rung.changes, nameWidth, "    ", &out);
                MessageRows(rung.messages, "    ", &out);
            }
        } else {
            ChangeRows(event.changes, nameWidth, "  ", &out);
        }
        MessageRows(event.messages, "  ", &out);
        ExplanationRows(event.explanations, &out);
        break;
    }
    }
    return out;
}

Json EventJson(const Event &event)
{
    // Every item carries its source line; the fields that follow depend on the event kind.
    Json item = {{"line", event.line}};
    switch (event.kind) {
    case EventKind::Init:
        item["event"] = "init";
        item["options"] = event.number;
        item["result"] = event.result;
        item["messages"] = event.messages;
        break;
    case EventKind::Mode:
        item["event"] = "mode";
        item["from"] = ModeName(event.fromMode);
        item["to"] = ModeName(event.number);
        item["result"] = event.result;
        item["messages"] = event.messages;
        break;
    case EventKind::Deinstall:
        item["event"] = "deinstall";
        item["result"] = event.result;
        item["messages"] = event.messages;
        break;
    case EventKind::Set:
        item["event"] = "set";
        item["text"] = event.text;
        break;
    case EventKind::Expect:
        item["event"] = "expect";
        item["text"] = event.text;
        item["checked"] = event.expectation.checked;
        // passed is null when the expectation was not checked, so a reader can tell an unchecked
        // expectation from a failed one.
        item["passed"] = event.expectation.checked ? Json(event.expectation.passed) : Json(nullptr);
        break;
    case EventKind::Scan:
        item["event"] = "scan";
        item["scan"] = event.number;
        item["toggled"] = event.toggled;
        if (!event.inputs.empty()) {
            Json inputs = Json::object();
            for (const RampInput &input : event.inputs)
                inputs[input.name] = input.isSingle ? Json(input.value) : Json(static_cast<int64_t>(input.value));
            item["inputs"] = inputs;
        }
        if (!event.given.empty())
            item["given"] = JsonChanges(event.given);
        item["changes"] = JsonChanges(event.changes);
        item["status"] = JsonStatus(event.status);
        item["messages"] = event.messages;
        item["warnings"] = JsonWarnings(event.warnings);
        if (!event.explanations.empty())
            item["explanations"] = JsonExplanations(event.explanations);
        // cost and rungs appear only when the run counted costs or traced rungs.
        if (event.counted)
            item["cost"] = {{"rungs", event.costs}, {"total", event.costTotal}};
        if (event.traced) {
            Json rungs = Json::array();
            for (const RungRecord &rung : event.rungs)
                rungs.push_back({{"rung", rung.index}, {"line", rung.line}, {"text", rung.text},
                                 {"enable", rung.enable}, {"changes", JsonChanges(rung.changes)},
                                 {"status", JsonStatus(rung.status)}, {"messages", rung.messages}});
            item["rungs"] = rungs;
        }
        break;
    }
    return item;
}

Json JsonExpectations(const std::vector<ExpectationResult> &results)
{
    Json list = Json::array();
    for (const ExpectationResult &result : results) {
        // Every result gets the same core keys, with passed null when it was not checked; note,
        // counterexample and budget are added only when they are present.
        Json item = {{"line", result.line}, {"text", result.text}, {"scan", result.scan},
                     {"checked", result.checked},
                     {"passed", result.checked ? Json(result.passed) : Json(nullptr)},
                     {"expected", result.expected}, {"found", result.found}};
        // A budget as a number, for the page's cost charts: the rung it
        // bounds (0: the whole scan) and whether it is the last scan's alone.
        if (!result.note.empty())
            item["note"] = result.note;
        if (!result.counterexample.empty())
            item["counterexample"] = result.counterexample;
        if (result.isCost)
            item["budget"] = {{"limit", result.costLimit}, {"rung", result.costRung}, {"last", result.costLast}};
        list.push_back(item);
    }
    return list;
}

std::string TextReport(const std::vector<Event> &events, size_t nameWidth)
{
    std::string out;
    // The left column is measured over all the events first, so every row of the report lines up.
    TextView view([&](const std::string &text) { out += text; }, LeftWidth(events), nameWidth);
    for (const Event &event : events)
        view.Take(event);
    return out;
}

// Runs the events through a JsonView in the order of a live run: Begin with a header that holds
// only the module version, then each event, then End with the warnings. The view's output is
// collected into one string.
std::string JsonReport(const std::vector<Event> &events, const std::string &moduleVersion,
                       const std::vector<Warning> &warnings)
{
    std::string out;
    JsonView view([&](const std::string &text) { out += text; });
    RunHeader header;
    header.moduleVersion = moduleVersion;
    view.Begin(header);
    for (const Event &event : events)
        view.Take(event);
    view.End(warnings);
    return out;
}

} // namespace zeksim
