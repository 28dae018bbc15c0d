/*
 * Builds the server's diagnostics, hovers, definitions and references from a Document. Each
 * request finds the token under the cursor with FindToken, looks its base name up among the
 * declarations and the rung on its line, and renders from the parsed program and the LastRun
 * recorded in the document. How much run data is shown depends on the run: Diagnostics reports run
 * results only when the run's text equals the present text, a datum hover needs a run without
 * failure or mistakes, and a rung hover compares each rung's text with the run's memory of it.
 */
#include "tools/sim/lsp/features.h"

#include <stdio.h>
#include <string.h>

#include "src/interface/host_interface.h"
#include "tools/sim/run/simulator.h"

namespace zeksim {

namespace {

std::string Hex(unsigned value, int digits)
{
    char text[16];
    // Gives "0x" and the uppercase hex value zero-padded to at least `digits`; Hex(1234, 4) gives
    // "0x04D2".
    snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

float SingleOfBits(uint32_t bits)
{
    float value;
    // Copying the bytes reads the 32 bits as a float without converting the value.
    memcpy(&value, &bits, sizeof value);
    return value;
}

// What zek-sim prints after "path:line: " (and "warning: "): the
// diagnostic has its place already.
std::string AfterPlace(const std::string &printed, const std::string &path, int line)
{
    std::string text = printed;
    const std::string place = path + ":" + std::to_string(line) + ": ";
    if (text.compare(0, place.size(), place) == 0)
        text.erase(0, place.size());
    if (text.compare(0, 9, "warning: ") == 0)
        text.erase(0, 9);
    return text;
}

LspJson Diagnostic(const LspJson &range, int severity, const std::string &message, const std::string &code = "")
{
    // Severity follows LSP numbering, where callers pass 1 for errors and 2 for warnings; code is
    // left out when empty.
    LspJson diagnostic = {{"range", range}, {"severity", severity}, {"source", "zek-sim"}, {"message", message}};
    if (!code.empty())
        diagnostic["code"] = code;
    return diagnostic;
}

LspJson Location(const Document &document, int line, int column, size_t length)
{
    // The column is 1-based bytes, with 0 or less meaning the line's start; length is also in
    // bytes.
    const size_t start = column > 0 ? static_cast<size_t>(column - 1) : 0;
    return {{"uri", document.uri},
            {"range", {{"start", Position(document, line - 1, start)},
                       {"end", Position(document, line - 1, start + length)}}}};
}

// The value of a datum's words after the last run: what the run recorded,
// else the value it was declared with (a datum no scan changed).
std::string WordValue(const Document &document, const Declaration &d, const std::string &name, int element)
{
    // Values are looked up by the full element name, such as "steps[3]" or "ctl.length".
    const auto found = document.run.values.find(name);
    if (found != document.run.values.end())
        return ChangeValue(found->second);
    Change initial;
    initial.name = name;
    // An element beyond the declared initial words counts as 0.
    initial.word = d.initial.size() > static_cast<size_t>(element) ? d.initial[static_cast<size_t>(element)] : 0;
    return ChangeValue(initial);
}

std::string DatumHover(const Document &document, const Declaration &d)
{
    std::string text = "```\n" + std::string(KindName(d.kind)) + " " + d.name;
    if (d.kind == DataKind::File)
        text += "[" + std::to_string(d.words) + "]";
    text += " at " + Hex(d.offset, 4) + "\n```\n";
    // Unlike Diagnostics, this does not compare the run's text with the present text; it only
    // excludes a run that failed or found mistakes.
    const bool current = document.hasRun && document.runFailure.empty() && document.runProblems.empty();
    if (!current) {
        text += "\nNo run yet: save the file, or run it, to see its value.";
        return text;
    }
    text += "\nThe last run on " + document.runTarget + ", " + WhenChecked(document.run.scans) + ":\n\n";
    if (d.kind == DataKind::Single) {
        const auto found = document.run.values.find(d.name);
        Change change;
        change.isSingle = true;
        // The 32 bits come from the run, or else from the initial words, with initial[1] as the
        // high half and initial[0] as the low one.
        change.bits = found != document.run.values.end() ? found->second.bits
                                                         : static_cast<uint32_t>(d.initial[1]) << 16 | d.initial[0];
        text += "`" + d.name + "` = " + ChangeValue(change) + "\n";
    } else if (d.kind == DataKind::Word) {
        text += "`" + d.name + "` = " + WordValue(document, d, d.name, 0) + "\n";
    } else if (d.kind == DataKind::Control) {
        const char *fields[] = {"status", "length", "position"};
        for (int k = 0; k < 3; ++k) {
            const std::string name = d.name + "." + fields[k];
            const auto found = document.run.values.find(name);
            // Status is shown in hex with any note the run gave it, while length and position are
            // words at elements 1 and 2.
            const std::string value = k == 0 ? Hex(found != document.run.values.end() ? found->second.word : d.initial[0], 4) +
                                                   (found != document.run.values.end() && !found->second.note.empty()
                                                        ? "  " + found->second.note : std::string())
                                             : WordValue(document, d, name, k);
            text += "- `" + name + "` = " + value + "\n";
        }
    } else {
        // A long file shows its first elements.
        const int shown = d.words < 16 ? d.words : 16;
        for (int k = 0; k < shown; ++k) {
            const std::string name = d.name + "[" + std::to_string(k) + "]";
            text += "- `" + name + "` = " + WordValue(document, d, name, k) + "\n";
        }
        if (shown < d.words)
            text += "- ... (" + std::to_string(d.words - shown) + " more)\n";
    }
    return text;
}

std::string ChangesText(const std::vector<Change> &changes)
{
    std::string text;
    for (const Change &change : changes)
        text += (text.empty() ? "" : ", ") + change.name + " = " + ChangeValue(change);
    return text;
}

// The last run's memory of a rung, when the run was made of the same rung.
const RungMemory *MemoryOf(const Document &document, int rung)
{
    // The rung must exist in the run's memory. Comparing its text then rejects a rung edited since
    // the run.
    if (!document.hasRun || rung < 0 || static_cast<size_t>(rung) >= document.run.rungs.size())
        return nullptr;
    const RungMemory &memory = document.run.rungs[static_cast<size_t>(rung)];
    return memory.text == document.program.rungs[static_cast<size_t>(rung)].text ? &memory : nullptr;
}

std::string RungHover(const Document &document, int rung)
{
    const Rung &r = document.program.rungs[static_cast<size_t>(rung)];
    std::string text = "```\nrung " + std::to_string(rung + 1) + ": " + r.text + "\n```\n";
    const RungMemory *memory = MemoryOf(document, rung);
    if (memory == nullptr) {
        text += "\nNo run of this rung yet: save the file, or run it.";
        return text;
    }
    // There are three cases: the rung stored values in some scan, it ran without storing anything,
    // or no scan ran it (lastScan 0).
    if (memory->storedScan > 0)
        text += "\nLast stored, in scan " + std::to_string(memory->storedScan) + ": " + ChangesText(memory->stored) + "\n";
    else if (memory->lastScan > 0)
        text += "\nIt changed nothing in the last run.\n";
    else
        text += "\nNo scan of the last run ran it.\n";
    if (memory->explained) {
        std::string rows;
        ExplanationRows({memory->explanation}, &rows);
        text += "\nThe steps behind its last stored value (scan " + std::to_string(memory->explanation.scan) +
                "):\n```\n" + rows + "```\n";
    }
    // The cost is the one from the last scan the rung ran in, on the run's target.
    if (memory->counted)
        text += "\n" + InstructionCount(memory->cost) + " in scan " + std::to_string(memory->lastScan) + " (" +
                document.runTarget + ")\n";
    return text;
}

} // namespace

std::string ChangeValue(const Change &change)
{
    // A word is shown as signed 16-bit, so 0xFFFF gives "-1 (0xFFFF)"; a single shows its float
    // text and its eight hex digits of bits.
    if (change.isSingle)
        return SingleText(SingleOfBits(change.bits)) + " (bits " + Hex(change.bits, 8) + ")";
    return std::to_string(static_cast<int16_t>(change.word)) + " (" + Hex(change.word, 4) + ")";
}

LspJson Diagnostics(const Document &document)
{
    LspJson list = LspJson::array();
    const bool current = document.RunIsCurrent();
    // A current run that found mistakes of its own has them replace the reader's problems, and
    // nothing else from that run is listed.
    const bool tableChecked = current && !document.runProblems.empty();
    for (const Problem &problem : tableChecked ? document.runProblems : document.problems)
        list.push_back(Diagnostic(WordRange(document, problem.line, problem.column), 1, problem.message));
    // A run of an earlier text, or one that found mistakes, adds nothing more.
    if (!current || tableChecked)
        return list;
    if (!document.runFailure.empty()) {
        list.push_back(Diagnostic(LineRange(document, 1), 1, "no run on " + document.runTarget + ": " + document.runFailure));
        return list;
    }
    // Warnings are severity 2 with their kind as code, while failed expectations and disagreements
    // are errors.
    for (const Warning &warning : document.run.verdict.warnings)
        list.push_back(Diagnostic(LineRange(document, warning.line), 2,
                                  AfterPlace(FormatWarning(document.path, warning), document.path, warning.line),
                                  warning.kind));
    for (const ExpectationResult &failure : document.run.verdict.failed)
        list.push_back(Diagnostic(LineRange(document, failure.line), 1,
                                  AfterPlace(FormatFailure(document.path, failure), document.path, failure.line)));
    for (const Explanation &disagreement : document.run.verdict.disagreements)
        list.push_back(Diagnostic(LineRange(document, disagreement.line), 1,
                                  "the steps disagree with what the module stored: " + disagreement.difference));
    return list;
}

LspJson Hover(const Document &document, const LspJson &params)
{
    TokenAt at;
    if (!FindToken(document, params.at("position"), &at))
        return nullptr;
    const int decl = DeclarationNamed(document.program, at.base);
    std::string text;
    const int rung = RungOnLine(document.program, at.line);
    // A declaration's name gets the datum hover unless the token sits at its rung's column, where
    // the mnemonic is; any other token on a rung line gets the rung hover.
    if (decl >= 0 && (rung < 0 || at.token.column != document.program.rungs[static_cast<size_t>(rung)].column))
        text = DatumHover(document, document.program.data[static_cast<size_t>(decl)]);
    else if (rung >= 0)
        text = RungHover(document, rung);
    else
        return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}};
}

LspJson Definition(const Document &document, const LspJson &params)
{
    TokenAt at;
    if (!FindToken(document, params.at("position"), &at))
        return nullptr;
    const int decl = DeclarationNamed(document.program, at.base);
    if (decl < 0)
        return nullptr;
    const Declaration &d = document.program.data[static_cast<size_t>(decl)];
    // The location covers just the name within its declaration line.
    return Location(document, d.line, d.column, d.name.size());
}

LspJson References(const Document &document, const LspJson &params)
{
    TokenAt at;
    if (!FindToken(document, params.at("position"), &at) || DeclarationNamed(document.program, at.base) < 0)
        return nullptr;
    // With a context, includeDeclaration defaults to true; with no context at all, the declaration
    // is left out.
    const bool withDeclaration = params.contains("context") && params["context"].value("includeDeclaration", true);
    const Declaration &d = document.program.data[static_cast<size_t>(DeclarationNamed(document.program, at.base))];
    LspJson list = LspJson::array();
    // Every line is tokenized again and tokens match by base, so "steps", "steps[3]" and "steps.x"
    // all count as uses of "steps".
    for (size_t k = 0; k < document.lines.size(); ++k) {
        const int line = static_cast<int>(k) + 1;
        const int rung = RungOnLine(document.program, line);
        for (const Token &token : Tokenize(document.lines[k])) {
            if (token.text.substr(0, token.text.find_first_of("[.")) != at.base)
                continue;
            // A rung's mnemonic is no name, whatever its letters.
            if (rung >= 0 && token.column == document.program.rungs[static_cast<size_t>(rung)].column)
                continue;
            // The declaration is recognised by its line and column.
            if (!withDeclaration && line == d.line && token.column == d.column)
                continue;
            // The range covers only the base name, not an index or field after it.
            list.push_back(Location(document, line, token.column, at.base.size()));
        }
    }
    return list;
}

} // namespace zeksim
