// A program open in the editor: its text as the client last sent it, what
// the reader made of it, and its last run.  Positions are the client's:
// 0-based lines, columns in UTF-16 code units.
#ifndef ZEK_SIM_LSP_DOCUMENT_H
#define ZEK_SIM_LSP_DOCUMENT_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim/lsp/last_run.h"
#include "tools/sim/read/program.h"
#include "tools/sim/read/tokens.h"

namespace zeksim {

using LspJson = nlohmann::json;

struct Document {
    std::string uri;
    std::string path;          // the file the uri names, for messages
    int version = 0;
    std::string text;
    std::vector<std::string> lines; // without their ends
    Program program;           // what the reader made of `text`
    std::vector<Problem> problems;

    // The last run that ended, and what it was a run of.
    bool hasRun = false;
    std::string runText;
    std::string runTarget;
    LastRun run;               // when the run gave a record
    std::vector<Problem> runProblems; // or the program's mistakes it found
    std::string runFailure;    // or why it could not be made
    // Whether the last run is one of the present text.
    bool RunIsCurrent() const { return hasRun && runText == text; }
};

// Takes a new text: its lines and the reader's view of it.
void SetText(Document *document, const std::string &text);

// The file a file:// uri names ("" for another scheme).
std::string PathOfUri(const std::string &uri);

// The target a program's first line names ("# zek-sim: --target arm-eabi4"),
// or "".
std::string TargetOfFirstLine(const Document &document);

// A client position (0-based line, UTF-16 column) as a 0-based byte offset
// in its line, and back.
size_t ByteOffset(const std::string &line, int character);
int Utf16Column(const std::string &line, size_t byteOffset);

LspJson Position(const Document &document, int line0, size_t byte);
// From `column` (1-based bytes) of `line` (1-based) to the end of the word there.
LspJson WordRange(const Document &document, int line, int column);
// A whole line, without its leading blanks.
LspJson LineRange(const Document &document, int line);

// The token under a client position, or null.
struct TokenAt {
    int line = 0;     // 1-based
    Token token;
    std::string base; // the name it begins with: "steps" of "steps[3]"
};
bool FindToken(const Document &document, const LspJson &position, TokenAt *found);

// The declaration named `name`, or -1.
int DeclarationNamed(const Program &program, const std::string &name);
// The rung written on `line` (1-based), or -1.
int RungOnLine(const Program &program, int line);

} // namespace zeksim

#endif
