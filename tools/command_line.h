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
// that does not parse.  An option given an empty value, and an unknown
// option (among the extras of an app that allows them, before "--"), are
// errors, with --help and --version too.
template <class UsageError>
int ParseCommandLine(CLI::App &app, int argc, char **argv, const char *usage, UsageError usageError)
{
    bool help = false, version = false;
    app.set_help_flag();
    app.add_flag("--help,-h", help);
    app.add_flag("--version", version);
    // "--name=" would take the next word as its value.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string word = argv[i];
        if (word.size() > 3 && word.compare(0, 2, "--") == 0 && word.find('=') == word.size() - 1)
            return usageError(word.substr(0, word.size() - 1) + " needs a value, got an empty one");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        return usageError(error.what());
    }
    for (const CLI::Option *option : app.get_options()) {
        if (!option->nonpositional() || option->get_items_expected_min() == 0)
            continue;
        for (const std::string &value : option->results()) {
            if (value.empty())
                return usageError(option->get_name() + " needs a value, got an empty one");
        }
    }
    for (const std::string &extra : app.remaining()) {
        if (extra == "--")
            break;
        if (extra.size() > 1 && extra[0] == '-')
            return usageError("unknown option " + extra);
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
