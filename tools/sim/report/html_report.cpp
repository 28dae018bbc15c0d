// The report's runs: this executable again, with the same options and --json.
#include "tools/sim/report/html_report.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/sim/report/html_page.h"
#include "tools/sim/run/launcher.h"

namespace zeksim {

using Json = nlohmann::ordered_json;

namespace {

struct ReportArguments {
    std::string file;
    std::vector<std::string> rest; // the command line without --report
    std::string program;
    std::string target;
    LaunchSettings launch;
    bool compare = false;
    bool cost = false;
    bool list = false;
};

// The options that take a value, besides --report.
bool TakesValue(const std::string &option)
{
    return option == "--target" || option == "--module" || option == "--dist";
}

bool Split(int argc, char **argv, ReportArguments *out)
{
    bool found = false, ended = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (!ended && (arg == "--report" || arg.rfind("--report=", 0) == 0)) {
            found = true;
            if (arg == "--report" && k + 1 < argc)
                out->file = argv[++k];
            else if (arg != "--report")
                out->file = arg.substr(9);
            continue;
        }
        out->rest.push_back(arg);
        const size_t equals = arg.find('=');
        const std::string option = arg.substr(0, equals);
        if (!ended && TakesValue(option) && (equals != std::string::npos || k + 1 < argc)) {
            std::string value = equals != std::string::npos ? arg.substr(equals + 1) : argv[++k];
            if (equals == std::string::npos)
                out->rest.push_back(value);
            if (option == "--target")
                out->target = value;
            else if (option == "--module")
                out->launch.module = value;
            else
                out->launch.dist = value;
        } else if (!ended && arg == "--") {
            ended = true;
        } else if (ended || arg == "-" || arg[0] != '-') {
            out->program = arg;
        } else {
            out->compare = out->compare || arg == "--compare";
            out->cost = out->cost || arg == "--cost";
            out->list = out->list || arg == "--list";
        }
    }
    return found;
}

std::string Today()
{
    char text[32];
    const time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

RunResult RunSelf(const std::vector<std::string> &arguments, int input)
{
    std::vector<std::string> command{"/proc/self/exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command, input);
}

// This executable with `arguments` and --json, its output parsed (null when
// it failed).
Json RunJson(std::vector<std::string> arguments, int input)
{
    arguments.insert(arguments.begin(), "--json");
    const RunResult run = RunSelf(arguments, input);
    const Json parsed = Json::parse(run.out, nullptr, false);
    if (run.status != 0 && run.status != 3)
        fputs(run.err.c_str(), stderr);
    return parsed.is_discarded() ? Json(nullptr) : parsed;
}

// The program's text for the page; from standard input, also a copy that
// each run reads (`input`).
bool ProgramText(const std::string &program, std::string *text, int *input)
{
    if (program != "-") {
        std::ifstream file(program);
        text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    }
    text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    FILE *copy = tmpfile();
    if (copy == nullptr || fwrite(text->data(), 1, text->size(), copy) != text->size() || fflush(copy) != 0) {
        fprintf(stderr, "zek-sim: cannot keep the program from standard input: %s\n", strerror(errno));
        return false;
    }
    *input = fileno(copy);
    return true;
}

} // namespace

int HtmlReportCommand(int argc, char **argv)
{
    ReportArguments args;
    if (!Split(argc, argv, &args))
        return -1;
    if (args.file.empty()) {
        fprintf(stderr, "zek-sim: --report needs the name of the HTML file to write "
                        "(zek-sim --help lists the options)\n");
        return 2;
    }
    const std::string suffix = ".html";
    if (args.file.size() <= suffix.size() || args.file.compare(args.file.size() - suffix.size(), suffix.size(), suffix) != 0) {
        // Never a program file taken for the page's name and overwritten.
        fprintf(stderr, "zek-sim: the report's name must end in .html, as %s does not "
                        "(zek-sim --help lists the options)\n", args.file.c_str());
        return 2;
    }
    if (args.list) {
        fprintf(stderr, "zek-sim: --report and --list do not go together (zek-sim --help lists the options)\n");
        return 2;
    }
    PageInput page;
    page.programName = args.program == "-" ? "<stdin>" : Basename(args.program);
    int input = -1;
    if (!ProgramText(args.program, &page.programText, &input))
        return 1;

    // The run as it would be without --report, shown as usual; then its
    // JSON for the page, and with --cost the scans' own JSON for the trends.
    const RunResult shown = RunSelf(args.rest, input);
    fwrite(shown.out.data(), 1, shown.out.size(), stdout);
    fputs(shown.err.c_str(), stderr);
    fflush(stdout);
    if (shown.status != 0 && shown.status != 3)
        return shown.status < 0 ? 1 : shown.status;
    std::vector<std::string> plain;
    for (const std::string &arg : args.rest) {
        if (arg != "--cost")
            plain.push_back(arg);
    }
    page.run = RunJson(plain, input);
    if (args.cost)
        page.cost = RunJson(args.rest, input);
    if (page.run.is_null() || (args.cost && page.cost.is_null())) {
        fprintf(stderr, "zek-sim: the runs for the report gave no JSON: no report written\n");
        return 1;
    }
    std::string why;
    if (args.compare) {
        page.target = "compared:";
        for (const std::string &target : AllTargets())
            page.target += " " + target;
        page.moduleFile = "each target's deliverable";
    } else {
        page.target = args.target.empty() ? ZEK_DEFAULT_TARGET : args.target;
        page.moduleFile = Basename(ModulePath(page.target, args.launch, &why));
    }
    page.date = Today();
    const std::string html = HtmlPage(page);
    FILE *out = fopen(args.file.c_str(), "wb");
    if (out == nullptr || fwrite(html.data(), 1, html.size(), out) != html.size() || fclose(out) != 0) {
        fprintf(stderr, "zek-sim: cannot write the report %s: %s\n", args.file.c_str(), strerror(errno));
        return 1;
    }
    return shown.status;
}

} // namespace zeksim
