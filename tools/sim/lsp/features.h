// What the server answers about a document: each function takes the
// request's params and returns its result (null when there is nothing).
#ifndef ZEK_SIM_LSP_FEATURES_H
#define ZEK_SIM_LSP_FEATURES_H

#include "tools/sim/lsp/document.h"

namespace zeksim {

// The diagnostics of publishDiagnostics: the reader's mistakes, and from a
// run of the present text its mistakes, warnings and failed expectations.
LspJson Diagnostics(const Document &document);

LspJson Hover(const Document &document, const LspJson &params);
LspJson Definition(const Document &document, const LspJson &params);
LspJson References(const Document &document, const LspJson &params);
LspJson DocumentSymbols(const Document &document);
LspJson Completion(const Document &document);
LspJson InlayHints(const Document &document, const LspJson &params);

// The value of one datum after the last run, "1234 (0x04D2)", "1.5 (bits
// 0x3FC00000)"; "" when the run has none.
std::string ChangeValue(const Change &change);

} // namespace zeksim

#endif
