/*
 * Renders a run's events either as column-aligned text or as hand-built JSON. TextReport first
 * measures every left-hand text with LeftWidth, so the status and result columns line up across
 * the whole run. It then writes each event: traced scans get a row per rung with that rung's
 * status, changes and messages, and untraced scans list only the scan's changes. JsonReport writes
 * one object per event, always starting with the source line, and escapes every string through
 * JsonString. Format, SingleOf and MathValue are shared by both outputs.
 */
#include "report.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace zeksim {

namespace {

// Statements and scan headers take at least this many columns before the
// results; more when a statement or rung is longer.
constexpr size_t kMinLeftWidth = 34;

// Always leaves at least one blank: "abc" padded to 2 gives "abc " and padded to 5 gives "abc  ".
std::string Padded(const std::string &text, size_t width)
{
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts any result longer than 255 characters to fit the buffer.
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
    // Copies the raw 32 bits into a float, so the IEEE bit pattern is read without a pointer cast.
    memcpy(&value, &bits, sizeof value);
    return value;
}

int32_t MathValue(const StatusView &status)
{
    // The high word fills the top 16 bits: high 0xFFFF and low 0xFFFE give 0xFFFFFFFE, which reads
    // as -2.
    return static_cast<int32_t>(static_cast<uint32_t>(status.high) << 16 | status.low);
}

std::string StatusText(const StatusView &status)
{
    return Format("flags %s  math 0x%04X:0x%04X = %11d  fault %d", FlagLetters(status.flags).c_str(),
                  status.high, status.low, MathValue(status), status.fault ? 1 : 0);
}

std::string Quoted(const std::string &text)
{
    std::string quoted = "\"";
    // Only quotes, backslashes and newlines are escaped. Other control characters pass through
    // unchanged.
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

void ChangeRows(const std::vector<Change> &changes, size_t nameWidth, const std::string &indent,
                std::string *out)
{
    for (const Change &change : changes) {
        std::string row = indent + change.name;
        // A name longer than nameWidth is not cut, so only that row is shifted right.
        row += std::string(nameWidth > change.name.size() ? nameWidth - change.name.size() : 0, ' ');
        // A single prints as float text. A word with a note or a status word gets a blank number
        // field and only its hex. Any other word prints signed, so 0xFFFF shows as -1 0xFFFF.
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

std::string JsonString(const std::string &text)
{
    std::string json = "\"";
    for (char c : text) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '\t': json += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                json += Format("\\u%04x", static_cast<unsigned char>(c));
            else
                json += c;
        }
    }
    return json + "\"";
}

std::string JsonMessages(const std::vector<std::string> &messages)
{
    std::string json = "[";
    for (size_t k = 0; k < messages.size(); ++k)
        json += (k ? ", " : "") + JsonString(messages[k]);
    return json + "]";
}

std::string JsonChanges(const std::vector<Change> &changes, const std::string &indent)
{
    if (changes.empty())
        return "[]";
    std::string json = "[\n";
    for (size_t k = 0; k < changes.size(); ++k) {
        const Change &change = changes[k];
        json += indent + "  {\"name\": " + JsonString(change.name);
        if (change.isSingle) {
            const float value = SingleOf(change.bits);
            const std::string text = SingleText(value);
            // JSON numbers cannot be nan or infinite, so those three spellings from SingleText are
            // written as strings instead.
            const bool finite = text != "nan" && text != "inf" && text != "-inf";
            json += ", \"type\": \"single\", \"value\": " + (finite ? text : JsonString(text)) +
                    Format(", \"bits\": \"0x%08X\"}", change.bits);
        } else {
            json += Format(", \"type\": \"word\", \"value\": %d, \"hex\": \"0x%04X\"",
                           static_cast<int16_t>(change.word), change.word);
            if (!change.note.empty())
                json += ", \"bits\": " + JsonString(change.note);
            json += "}";
        }
        // A comma follows every element except the last one.
        json += k + 1 < changes.size() ? ",\n" : "\n";
    }
    return json + indent + "]";
}

std::string JsonStatus(const StatusView &status)
{
    return Format("{\"flags\": \"%s\", \"flagsWord\": \"0x%04X\", \"mathRegister\": "
                  "{\"high\": \"0x%04X\", \"low\": \"0x%04X\", \"value\": %d}, \"fault\": %s}",
                  FlagLetters(status.flags).c_str(), status.flags, status.high, status.low,
                  MathValue(status), status.fault ? "true" : "false");
}

} // namespace

std::string FlagLetters(uint16_t flags)
{
    // Bit 0 is C, bit 1 is V, bit 2 is Z and bit 3 is S. Higher bits are ignored, so flags 0x6
    // give "-VZ-".
    std::string letters = "----";
    const char names[] = "CVZS";
    for (int bit = 0; bit < 4; ++bit) {
        if (flags & (1u << bit))
            letters[static_cast<size_t>(bit)] = names[bit];
    }
    return letters;
}

namespace {

std::string ScanHeader(const Event &event)
{
    std::string header = Format("scan %d", event.number);
    for (const std::string &toggled : event.toggled)
        header += "  " + toggled;
    return header;
}

std::string RungLeft(const RungRecord &rung)
{
    return Format("  rung %d ", rung.index) + (rung.enable ? "" : "(off) ") + rung.text;
}

// The width is the largest of kMinLeftWidth and each left text plus 2. Set events are skipped
// because they print as a bare line with no right-hand column.
size_t LeftWidth(const std::vector<Event> &events)
{
    size_t width = kMinLeftWidth;
    for (const Event &event : events) {
        if (event.kind == EventKind::Scan) {
            width = std::max(width, ScanHeader(event).size() + 2);
            for (const RungRecord &rung : event.rungs)
                width = std::max(width, RungLeft(rung).size() + 2);
        } else if (event.kind != EventKind::Set) {
            width = std::max(width, event.text.size() + 2);
        }
    }
    return width;
}

} // namespace

std::string TextReport(const std::vector<Event> &events, size_t nameWidth)
{
    std::string out;
    const size_t leftWidth = LeftWidth(events);
    for (const Event &event : events) {
        switch (event.kind) {
        case EventKind::Init:
        case EventKind::Mode:
        case EventKind::Deinstall: {
            std::string row = Padded(event.text, leftWidth) + Format("result %d", event.result);
            if (event.messages.empty()) {
                out += row + "\n";
                break;
            }
            // With messages, the first one follows "result N" at column leftWidth+13. Each further
            // message goes on its own row, indented to that same column, so they stack.
            row = Padded(row, leftWidth + 13);
            for (size_t k = 0; k < event.messages.size(); ++k)
                out += (k ? std::string(leftWidth + 13, ' ') : row) + Quoted(event.messages[k]) + "\n";
            break;
        }
        case EventKind::Set:
            out += event.text + "\n";
            break;
        case EventKind::Scan: {
            out += Padded(ScanHeader(event), leftWidth) + StatusText(event.status) + "\n";
            // A traced scan shows changes rung by rung, while an untraced one shows the scan's
            // overall changes. The scan's own messages are printed in both cases.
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
            break;
        }
        }
    }
    return out;
}

std::string JsonReport(const std::vector<Event> &events)
{
    std::string json = "{\"events\": [\n";
    for (size_t e = 0; e < events.size(); ++e) {
        const Event &event = events[e];
        json += Format("  {\"line\": %d, ", event.line);
        switch (event.kind) {
        case EventKind::Init:
            json += Format("\"event\": \"init\", \"options\": %d, \"result\": %d, \"messages\": ",
                           event.number, event.result) + JsonMessages(event.messages) + "}";
            break;
        case EventKind::Mode:
            // A mode event names both the mode it left and the mode it asked for, converting both
            // through ModeName.
            json += "\"event\": \"mode\", \"from\": " + JsonString(ModeName(event.fromMode)) +
                    ", \"to\": " + JsonString(ModeName(event.number)) +
                    Format(", \"result\": %d, \"messages\": ", event.result) + JsonMessages(event.messages) + "}";
            break;
        case EventKind::Deinstall:
            json += Format("\"event\": \"deinstall\", \"result\": %d, \"messages\": ", event.result) +
                    JsonMessages(event.messages) + "}";
            break;
        case EventKind::Set:
            json += "\"event\": \"set\", \"text\": " + JsonString(event.text) + "}";
            break;
        case EventKind::Scan: {
            json += Format("\"event\": \"scan\", \"scan\": %d, \"toggled\": ", event.number) +
                    JsonMessages(event.toggled) + ",\n   \"changes\": " + JsonChanges(event.changes, "   ") +
                    ",\n   \"status\": " + JsonStatus(event.status) +
                    ", \"messages\": " + JsonMessages(event.messages);
            // The per-rung array is written only for traced scans, so untraced scan objects have
            // no "rungs" key.
            if (event.traced) {
                json += ",\n   \"rungs\": [";
                for (size_t r = 0; r < event.rungs.size(); ++r) {
                    const RungRecord &rung = event.rungs[r];
                    json += Format("%s\n    {\"rung\": %d, \"line\": %d, \"text\": ", r ? "," : "", rung.index, rung.line) +
                            JsonString(rung.text) + ", \"enable\": " + (rung.enable ? "true" : "false") +
                            ",\n     \"changes\": " + JsonChanges(rung.changes, "     ") +
                            ",\n     \"status\": " + JsonStatus(rung.status) +
                            ", \"messages\": " + JsonMessages(rung.messages) + "}";
                }
                json += "]";
            }
            json += "}";
            break;
        }
        }
        // Events are separated by commas, with none after the last, so the array stays valid JSON.
        json += e + 1 < events.size() ? ",\n" : "\n";
    }
    return json + "]}\n";
}

} // namespace zeksim
