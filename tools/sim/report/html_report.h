// zek-sim --report FILE.html: runs the rest of the command line again with
// --json (and, with --cost, once more without it for the trends), and writes
// the page from what the runs printed.
#ifndef ZEK_SIM_HTML_REPORT_H
#define ZEK_SIM_HTML_REPORT_H

namespace zeksim {

// The exit status of the runs, with the page written; -1 when the command
// line asks for no report.
int HtmlReportCommand(int argc, char **argv);

} // namespace zeksim

#endif
