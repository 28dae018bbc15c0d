// What the tools' command lines share: --help and --version, and a parse
// error reported as a usage error.
#ifndef ZEK_TOOLS_COMMAND_LINE_H
#define ZEK_TOOLS_COMMAND_LINE_H

#include <stdio.h>

#include <string>

#include <CLI/CLI.hpp>

namespace zektools {

// Parses the command line into the options `app` was given; `app` carries
// the tool's name (CLI::App(description, name)).  Returns -1 when
// the tool goes on; else its exit status: 0 after printing `usage` (--help)
// or "NAME VERSION" (--version), or what `usageError` returns for a line
// that does not parse.
template <class UsageError>
int ParseCommandLine(CLI::App &app, int argc, char **argv, const char *usage, UsageError usageError)
{
    bool help = false, version = false;
    app.set_help_flag();
    app.add_flag("--help,-h", help);
    app.add_flag("--version", version);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        return usageError(error.what());
    }
    if (help) {
        fputs(usage, stdout);
        return 0;
    }
    if (version) {
        printf("%s %s\n", app.get_name().c_str(), ZEK_VERSION);
        return 0;
    }
    return -1;
}

} // namespace zektools

#endif
