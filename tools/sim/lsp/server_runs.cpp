// The server's settings, its answer to initialize, the runs it starts and
// their end; and the command line of `zek-sim lsp`.
#include <poll.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>

#include <CLI/CLI.hpp>

#include "host/targets.h"
#include "tools/command_line.h"
#include "tools/sim/lsp/features.h"
#include "tools/sim/lsp/server.h"
#include "tools/sim/lsp/server_core.h"
#include "tools/sim/run/exit_status.h"
#include "tools/sim/run/record_io.h"
#include "tools/sim/run/record_stream.h"

namespace zeksim {

// Initialization options are read as settings. A target given there becomes initTarget_, and
// settingsTarget_ is cleared so later configuration outranks it. Inlay refresh is requested only
// when the client declares support. Sync kind 1 is full text, which didChange relies on.
LspJson Server::Initialize(const LspJson &params)
{
    if (params.contains("initializationOptions"))
        Configure(params["initializationOptions"]);
    const LspJson capabilities = params.value("capabilities", LspJson::object());
    // A missing capability path yields false, so refresh stays off.
    const LspJson refresh = capabilities.is_object() ? capabilities.value(LspJson::json_pointer("/workspace/inlayHint/refreshSupport"), LspJson(false)) : LspJson(false);
    inlayRefresh_ = refresh.is_boolean() && refresh.get<bool>();
    initTarget_ = settingsTarget_;
    settingsTarget_.clear();
    return {{"capabilities",
             {{"positionEncoding", "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", true}}}}},
              {"hoverProvider", true},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"documentSymbolProvider", true},
              {"completionProvider", {{"triggerCharacters", LspJson::array()}}},
              {"inlayHintProvider", true},
              {"executeCommandProvider", {{"commands", {kRunCommand}}}}}},
            {"serverInfo", {{"name", "zek-sim"}, {"version", ZEK_VERSION}}}};
}

// Settings as a client sends them: {"zek": {...}} (the VS Code
// extension's section), {"zekSim": {...}}, {"zek-sim": {...}}
// or the keys themselves; "target" and "dist".
void Server::Configure(const LspJson &settings)
{
    if (!settings.is_object())
        return;
    LspJson keys = settings;
    // When several sections are present, the last of zek, zekSim and zek-sim wins; with none, the
    // settings object itself is read.
    for (const char *section : {"zek", "zekSim", "zek-sim"}) {
        if (settings.contains(section) && settings[section].is_object())
            keys = settings[section];
    }
    // A key of the wrong type is ignored and leaves the earlier value; "dist" changes launch_ for
    // every later run.
    if (keys.contains("target") && keys["target"].is_string())
        settingsTarget_ = keys["target"];
    if (keys.contains("dist") && keys["dist"].is_string())
        launch_.dist = keys["dist"];
    if (keys.contains("count") && keys["count"].is_boolean())
        count_ = keys["count"];
}

Document *Server::Find(const LspJson &params)
{
    // A textDocument without a string uri throws, which Take turns into InvalidParams for
    // requests.
    if (!params.is_object() || !params.contains("textDocument"))
        return nullptr;
    const auto found = documents_.find(params["textDocument"].at("uri").get<std::string>());
    return found == documents_.end() ? nullptr : &found->second;
}

void Server::Publish(const Document &document)
{
    // The version lets the client discard diagnostics for an older text.
    Send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", document.uri}, {"version", document.version}, {"diagnostics", Diagnostics(document)}}}});
}

// Whether a run on `target` is counted: as zek-sim counts, on an ARM
// target's simulator when the program has budgets (`expect cost`), or
// every run there when the settings ask ("count": true).
bool Server::Counted(const std::string &target, const Program &program) const
{
    const zekhost::Target *known = zekhost::TargetOf(target);
    // Counting needs a known target, an ARM one, a simulator outside this process, and either the
    // count setting or cost expectations in the program.
    return known != nullptr && IsArmTarget(*known) && !RunsInProcess(target) &&
           (count_ || HasCostExpectations(program));
}

// The target of a run: the file's first line, else the settings, else the
// command line, else this build's own.
void Server::RequestRun(Document *document)
{
    // A run of this same document is stopped first, failing its waiters, so the worker is idle and
    // the newer text starts at once. Otherwise a busy worker queues the document once, keeping any
    // earlier place.
    if (worker_.Busy() && runUri_ == document->uri)
        Forget(document->uri, kContentModified, "a newer run took its place");
    if (!worker_.Busy())
        return StartRun(document);
    if (!Queued(document->uri))
        queue_.push_back(document->uri);
}

bool Server::Queued(const std::string &uri) const
{
    return std::find(queue_.begin(), queue_.end(), uri) != queue_.end();
}

void Server::StartNext()
{
    // This loops because StartRun can end without starting the worker (unknown target, program
    // mistakes, failed start). Documents closed while queued are skipped.
    while (!worker_.Busy() && !queue_.empty()) {
        const std::string uri = queue_.front();
        queue_.pop_front();
        const auto found = documents_.find(uri);
        if (found != documents_.end())
            StartRun(&found->second);
    }
}

void Server::StartRun(Document *document)
{
    std::string target = TargetOfFirstLine(*document);
    // Each later source is used only while the target is still empty.
    for (const std::string *next : {&settingsTarget_, &initTarget_, &commandLineTarget_}) {
        if (target.empty())
            target = *next;
    }
    if (target.empty())
        target = ZEK_DEFAULT_TARGET;
    std::string why;
    // "-" marks program mistakes from the reader. Such a document gets hasRun false and no
    // runFailure, so the reader's diagnostics stand alone. Any other reason leaves hasRun true
    // with the reason as runFailure.
    if (zekhost::TargetOf(target) == nullptr)
        why = "unknown target " + target + " (" + zekhost::TargetNames() + ")";
    else if (!document->problems.empty())
        why = "-"; // the reader's mistakes stand; nothing to run
    else if (worker_.Start(document->text, target, Counted(target, document->program), launch_, &why)) {
        runUri_ = document->uri;
        runText_ = document->text;
        runTarget_ = target;
        return;
    }
    document->hasRun = why != "-";
    document->runText = document->text;
    document->runTarget = target;
    // The failed attempt replaces the last run's results, so InlayHints shows nothing for it.
    document->run = LastRun();
    document->runProblems.clear();
    document->runFailure = why == "-" ? "" : why;
    Publish(*document);
    Answer(document->uri, {{"ran", false},
                           {"summary", why == "-" ? std::string("the program has mistakes") : why}});
}

void Server::Answer(const std::string &uri, const LspJson &answer)
{
    const auto found = waiting_.find(uri);
    if (found == waiting_.end())
        return;
    // The list is copied and erased before any reply, and every waiting id gets the same answer.
    const std::vector<LspJson> ids = found->second;
    waiting_.erase(found);
    for (const LspJson &id : ids)
        Reply(id, answer);
}

void Server::StopRun(int code, const std::string &why)
{
    // Does nothing while idle; otherwise stops the run, fails its waiters with `code` and starts
    // the next queued document.
    if (!worker_.Busy())
        return;
    worker_.Stop();
    Forget(runUri_, code, why);
    StartNext();
}

void Server::Forget(const std::string &uri, int code, const std::string &why)
{
    if (worker_.Busy() && runUri_ == uri)
        worker_.Stop();
    // Removes every queue entry of the uri, not just the first.
    queue_.erase(std::remove(queue_.begin(), queue_.end(), uri), queue_.end());
    const auto found = waiting_.find(uri);
    if (found != waiting_.end()) {
        const std::vector<LspJson> ids = found->second;
        waiting_.erase(found);
        for (const LspJson &id : ids)
            Fail(id, code, why);
    }
}

void Server::RunEnded()
{
    RunEnd end;
    LastRun run;
    // Service returns false while the run still has an open pipe.
    if (!worker_.Service(&end, &run))
        return;
    const auto found = documents_.find(runUri_);
    LspJson answer = {{"ran", end.ran}};
    // A document closed during its run gets no results, but its waiters are still answered below.
    if (found != documents_.end()) {
        Document &document = found->second;
        document.hasRun = true;
        document.runText = runText_;
        document.runTarget = runTarget_;
        document.run = std::move(run);
        document.runProblems = end.problems;
        document.runFailure = end.failure;
        if (end.ran) {
            // A whole record answers with the verdict's exit status and summary; otherwise the
            // summary is the failure, or the program's mistakes when there is none.
            answer["status"] = document.run.verdict.ExitStatus();
            answer["summary"] = document.run.verdict.Summary();
        } else {
            answer["summary"] = end.failure.empty() ? "the program has mistakes" : end.failure;
        }
        Publish(document);
        if (inlayRefresh_ && end.ran)
            Send({{"jsonrpc", "2.0"}, {"id", "zek-sim-" + std::to_string(nextId_++)}, {"method", "workspace/inlayHint/refresh"}});
    }
    Answer(runUri_, answer);
    StartNext();
}

namespace {

const char kUsage[] = "usage: zek-sim lsp [--target T] [--dist DIR] [--module PATH]\n"
                      "  a language server for programs on standard input and output (docs/editor.md)\n"
                      "  --target T     run programs on this target when they name none (default: native)\n"
                      "  --dist DIR     where the deliverables and simulators lie\n"
                      "  --module PATH  the deliverable to load for zek-sim's own target\n";

int LspUsageError(const std::string &message)
{
    fprintf(stderr, "zek-sim lsp: %s (zek-sim lsp --help lists the options)\n", message.c_str());
    return kExitBadInput;
}

// zek-sim lsp --count-run T: the program on standard input run and counted
// as `zek-sim --cost` runs it, every rung of every scan and the steps
// behind each stored value with it, its record written for the server.
int CountedRun(const std::string &target, LaunchSettings launch)
{
    // The child that RunWorker::Start runs for a counted run: the program comes on standard input,
    // and the record written here is what the worker reads back.
    launch.passOn = {"--trace", "--explain"};
    launch.input = 0;
    const StreamRequest request{target, "-", "<stdin>", true, true, launch};
    RecordWriter writer(CountedSpan{});
    return StreamRecord(request, {}, &writer);
}


} // namespace

int RunLanguageServer(int argc, char **argv)
{
    std::string target;
    LaunchSettings launch;
    CLI::App app("the language server", "zek-sim lsp");
    // Throw policy rejects an option given twice.
    app.add_option("--target", target)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_option("--dist", launch.dist)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_option("--module", launch.module)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    std::string countRun;
    // The empty group hides --count-run from help; the server passes it to its own child.
    app.add_option("--count-run", countRun)->group(""); // the server's own
    app.add_flag("--stdio"); // what some clients add; standard input and output are the only channel
    // A status of zero or more (help, or a bad command line) ends the command; a negative one goes
    // on.
    if (const int status = zektools::ParseCommandLine(app, argc, argv, kUsage, LspUsageError); status >= 0)
        return status;
    if (!target.empty() && zekhost::TargetOf(target) == nullptr)
        return LspUsageError("unknown target " + target + " (" + zekhost::TargetNames() + ")");
    // The counted child returns before any server state is set up.
    if (!countRun.empty())
        return CountedRun(countRun, launch);
    // A client gone while we write must not end us by a signal.
    signal(SIGPIPE, SIG_IGN);
    Server server(target, launch);
    return server.Serve();
}

} // namespace zeksim
