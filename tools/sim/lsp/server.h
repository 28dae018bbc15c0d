// `zek-sim lsp`: a language server for programs on standard input and
// output (the Language Server Protocol, version 3.17).
#ifndef ZEK_SIM_LSP_SERVER_H
#define ZEK_SIM_LSP_SERVER_H

namespace zeksim {

// The command line after "zek-sim": "lsp [--target T] [--dist DIR]".
// Returns the exit status: 0 after shutdown and exit (or the client's end of
// input after shutdown), 1 when the client went without shutdown, 2 for a
// bad command line.
int RunLanguageServer(int argc, char **argv);

} // namespace zeksim

#endif
