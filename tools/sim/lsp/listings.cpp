// The lists the server gives of a document: its symbols, what completes a
// word, and the values beside its rungs.
#include "src/interface/host_interface.h"
#include "tools/sim/lsp/features.h"
#include "tools/sim/run/simulator.h"

namespace zeksim {

namespace {

// LSP's SymbolKind and CompletionItemKind numbers.
enum SymbolKind { kSymbolFunction = 12, kSymbolVariable = 13, kSymbolArray = 18, kSymbolStruct = 23, kSymbolEvent = 24 };
enum CompletionKind { kItemFunction = 3, kItemVariable = 6, kItemKeyword = 14, kItemEnumMember = 20 };

struct Mnemonic {
    const char *name;
    const char *description;
};

#define ZEK_MNEMONIC_ROW(mnemonic, description, operandList, descriptors, rules) {#mnemonic, description},
constexpr Mnemonic kMnemonics[] = {ZEK_INSTRUCTIONS(ZEK_MNEMONIC_ROW)};
#undef ZEK_MNEMONIC_ROW

LspJson Symbol(const Document &document, const std::string &name, const std::string &detail, int kind, int line,
               int column, size_t length)
{
    const size_t start = column > 0 ? static_cast<size_t>(column - 1) : 0;
    const LspJson selection = {{"start", Position(document, line - 1, start)},
                               {"end", Position(document, line - 1, start + length)}};
    // The range is the whole line from character 0, so it encloses the selection, as the protocol
    // requires of a symbol's selectionRange.
    LspJson range = LineRange(document, line);
    range["start"]["character"] = 0;
    return {{"name", name}, {"detail", detail}, {"kind", kind}, {"range", range}, {"selectionRange", selection}};
}

// "FAULT, REM_PROG, ... or REM_RUN" as its words.
std::vector<std::string> ModeNames()
{
    // The appended space flushes the last word. Commas and spaces both end a word, and empty words
    // and "or" are dropped, so "FAULT, REM_PROG or REM_RUN" gives FAULT, REM_PROG and REM_RUN.
    std::vector<std::string> names;
    std::string word;
    for (const char c : ModeList() + " ") {
        if (c == ',' || c == ' ') {
            if (!word.empty() && word != "or")
                names.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return names;
}

} // namespace

// Lists data declarations, then rungs, then expectations, each in program order. A rung is named
// "rung k: text" with k counted from 1, and its selection is its mnemonic.
LspJson DocumentSymbols(const Document &document)
{
    LspJson list = LspJson::array();
    for (const Declaration &d : document.program.data) {
        // File data shows as an array, Control data as a struct, and every other kind as a
        // variable.
        const int kind = d.kind == DataKind::File ? kSymbolArray : d.kind == DataKind::Control ? kSymbolStruct : kSymbolVariable;
        list.push_back(Symbol(document, d.name, KindName(d.kind), kind, d.line, d.column, d.name.size()));
    }
    for (size_t k = 0; k < document.program.rungs.size(); ++k) {
        const Rung &rung = document.program.rungs[k];
        list.push_back(Symbol(document, "rung " + std::to_string(k + 1) + ": " + rung.text, rung.mnemonic,
                              kSymbolFunction, rung.line, rung.column, rung.mnemonic.size()));
    }
    for (const Step &step : document.program.steps) {
        // Expectations get column 0 and length 0, an empty selection at the line's start; other
        // steps are not listed.
        if (step.kind == StepKind::Expect)
            list.push_back(Symbol(document, step.text, "expectation", kSymbolEvent, step.line, 0, 0));
    }
    return list;
}

// The same list for every position: names, mnemonics, reserved words, then modes. isIncomplete
// false lets the client filter it as the user types without asking again.
LspJson Completion(const Document &document)
{
    LspJson items = LspJson::array();
    for (const Declaration &d : document.program.data)
        items.push_back({{"label", d.name}, {"kind", kItemVariable}, {"detail", KindName(d.kind)}});
    for (const Mnemonic &mnemonic : kMnemonics)
        items.push_back({{"label", mnemonic.name}, {"kind", kItemFunction}, {"detail", mnemonic.description}});
    for (const std::string &word : ReservedWords())
        items.push_back({{"label", word}, {"kind", kItemKeyword}});
    for (const std::string &mode : ModeNames())
        items.push_back({{"label", mode}, {"kind", kItemEnumMember}, {"detail", "mode"}});
    return {{"isIncomplete", false}, {"items", items}};
}

LspJson InlayHints(const Document &document, const LspJson &params)
{
    LspJson hints = LspJson::array();
    // No hints without a run, or when the last run failed or reported the program's problems.
    if (!document.hasRun || !document.runFailure.empty() || !document.runProblems.empty())
        return hints;
    // Without a range every line qualifies. The range's end line is included, since only lines
    // past `last` are skipped.
    int first = 0, last = static_cast<int>(document.lines.size()) - 1;
    if (params.contains("range")) {
        first = params["range"]["start"]["line"].get<int>();
        last = params["range"]["end"]["line"].get<int>();
    }
    // Program rung k pairs with run rung k, and pairing stops at the shorter list.
    for (size_t k = 0; k < document.program.rungs.size() && k < document.run.rungs.size(); ++k) {
        const Rung &rung = document.program.rungs[k];
        const RungMemory &memory = document.run.rungs[k];
        // Only a rung the last scan ran, and only beside the same rung.
        if (rung.line - 1 < first || rung.line - 1 > last || memory.text != rung.text ||
            memory.lastScan != document.run.scans || memory.lastScan == 0)
            continue;
        // The label reads "a = 1, b = 2" for two changes, or "unchanged" when the rung ran but
        // stored nothing.
        std::string label;
        for (const Change &change : memory.lastChanges)
            label += (label.empty() ? "" : ", ") + change.name + " = " + ChangeValue(change);
        if (label.empty())
            label = "unchanged";
        // The hint goes after the code's last non-blank before any '#'. In "  XIC a   # note" the
        // '#' is at 10, the last non-blank before it is 'a' at 6, so end is 7. An all-blank line
        // gives the line's length.
        const std::string &text = document.lines[static_cast<size_t>(rung.line - 1)];
        size_t end = text.find('#');
        end = text.find_last_not_of(" \t", end == std::string::npos ? std::string::npos : end - 1);
        end = end == std::string::npos ? text.size() : end + 1;
        hints.push_back({{"position", Position(document, rung.line - 1, end)},
                         {"label", "=> " + label},
                         {"tooltip", "what rung " + std::to_string(k + 1) + " stored in scan " +
                                         std::to_string(memory.lastScan) + " of the last run"},
                         {"paddingLeft", true}});
    }
    return hints;
}

} // namespace zeksim
