#include "tools/sim/lsp/server.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <map>
#include <set>

#include <CLI/CLI.hpp>

#include "host/targets.h"
#include "tools/command_line.h"
#include "tools/sim/lsp/features.h"
#include "tools/sim/lsp/framing.h"
#include "tools/sim/lsp/run_worker.h"
#include "tools/sim/run/exit_status.h"

namespace zeksim {

namespace {

// JSON-RPC's and the protocol's error codes.
enum ErrorCode {
    kParseError = -32700,
    kInvalidRequest = -32600,
    kMethodNotFound = -32601,
    kInvalidParams = -32602,
    kInternalError = -32603,
    kServerNotInitialized = -32002,
    kRequestCancelled = -32800,
    kContentModified = -32801,
};

const char kRunCommand[] = "zek-sim.run";

class Server {
public:
    Server(std::string target, LaunchSettings launch) : commandLineTarget_(std::move(target)), launch_(std::move(launch)) {}
    int Serve();

private:
    void Send(const LspJson &message);
    void Reply(const LspJson &id, const LspJson &result) { Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}); }
    void Fail(const LspJson &id, int code, const std::string &message)
    {
        Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
    }
    void Take(const std::string &body, const std::set<std::string> &cancelled);
    void Request(const std::string &method, const LspJson &id, const LspJson &params);
    void Notification(const std::string &method, const LspJson &params);
    LspJson Initialize(const LspJson &params);
    void Configure(const LspJson &settings);
    Document *Find(const LspJson &params);
    void Publish(const Document &document);
    void StartRun(Document *document);
    void DropRun(int code, const std::string &why);
    void RunEnded();

    std::string commandLineTarget_, initTarget_, settingsTarget_;
    LaunchSettings launch_;
    std::map<std::string, Document> documents_;
    bool initialized_ = false, shutDown_ = false, exited_ = false, gone_ = false;
    bool inlayRefresh_ = false;
    int nextId_ = 1;
    RunWorker worker_;
    std::string runUri_, runText_, runTarget_;
    std::vector<LspJson> runRequests_; // zek/run requests answered when the run ends
};

void Server::Send(const LspJson &message)
{
    if (gone_)
        return;
    const std::string framed = Framed(message.dump(-1, ' ', false, LspJson::error_handler_t::replace));
    size_t done = 0;
    while (done < framed.size()) {
        const ssize_t wrote = write(1, framed.data() + done, framed.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            gone_ = true; // the client went away
            return;
        }
        done += static_cast<size_t>(wrote);
    }
}

int Server::Serve()
{
    MessageReader reader;
    char buffer[65536];
    while (!exited_ && !gone_) {
        std::vector<pollfd> fds = {{0, POLLIN, 0}};
        worker_.Watch(&fds);
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds.size() > 1)
            RunEnded();
        if (fds[0].revents == 0)
            continue;
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break; // the client went away
        reader.Feed(buffer, static_cast<size_t>(got));
        // The messages that came together, with the requests among them that
        // a later one cancels: those are answered as cancelled.
        std::vector<std::string> bodies;
        std::set<std::string> cancelled;
        std::string body, error;
        for (MessageReader::Result result; (result = reader.Next(&body, &error)) != MessageReader::kNothing;) {
            if (result == MessageReader::kBadHeader) {
                Fail(nullptr, kParseError, error);
                continue;
            }
            const LspJson message = LspJson::parse(body, nullptr, false);
            if (message.is_object() && message.value("method", "") == "$/cancelRequest" &&
                message.contains("params") && message["params"].is_object() && message["params"].contains("id"))
                cancelled.insert(message["params"]["id"].dump());
            bodies.push_back(body);
        }
        for (const std::string &each : bodies) {
            if (!exited_)
                Take(each, cancelled);
        }
    }
    worker_.Stop();
    return shutDown_ ? 0 : 1;
}

void Server::Take(const std::string &body, const std::set<std::string> &cancelled)
{
    const LspJson message = LspJson::parse(body, nullptr, false);
    if (message.is_discarded()) {
        Fail(nullptr, kParseError, "the message is not JSON");
        return;
    }
    const bool hasId = message.is_object() && message.contains("id") &&
                       (message["id"].is_number_integer() || message["id"].is_string());
    const LspJson id = hasId ? message["id"] : LspJson(nullptr);
    if (!message.is_object() || message.value("jsonrpc", LspJson()) != "2.0") {
        Fail(id, kInvalidRequest, "not a JSON-RPC 2.0 message");
        return;
    }
    if (!message.contains("method")) {
        if (hasId && (message.contains("result") || message.contains("error")))
            return; // the answer to one of our requests
        Fail(id, kInvalidRequest, "a message without a method");
        return;
    }
    if (!message["method"].is_string() || (message.contains("id") && !hasId)) {
        Fail(nullptr, kInvalidRequest, "the method must be a string, the id a number or a string");
        return;
    }
    const std::string method = message["method"];
    const LspJson params = message.value("params", LspJson::object());
    if (hasId && cancelled.count(id.dump()) != 0) {
        Fail(id, kRequestCancelled, "cancelled");
        return;
    }
    try {
        if (hasId)
            Request(method, id, params);
        else
            Notification(method, params);
    } catch (const LspJson::exception &error) {
        if (hasId)
            Fail(id, kInvalidParams, std::string("bad params: ") + error.what());
    } catch (const std::exception &error) {
        if (hasId)
            Fail(id, kInternalError, error.what());
    }
}

void Server::Request(const std::string &method, const LspJson &id, const LspJson &params)
{
    if (method == "initialize") {
        if (initialized_)
            return Fail(id, kInvalidRequest, "initialize was sent already");
        initialized_ = true;
        return Reply(id, Initialize(params));
    }
    if (!initialized_)
        return Fail(id, kServerNotInitialized, "the server is not initialized");
    if (shutDown_)
        return Fail(id, kInvalidRequest, "the server is shut down");
    if (method == "shutdown") {
        shutDown_ = true;
        DropRun(kRequestCancelled, "the server is shutting down");
        return Reply(id, nullptr);
    }
    if (method == "zek/run" || method == "workspace/executeCommand") {
        LspJson target = params;
        if (method == "workspace/executeCommand") {
            if (params.at("command") != kRunCommand)
                return Fail(id, kInvalidParams, "unknown command " + params.at("command").dump());
            target = {{"textDocument", {{"uri", params.at("arguments").at(0)}}}};
        }
        Document *document = Find(target);
        if (document == nullptr)
            return Fail(id, kInvalidParams, "no such open document");
        if (!(worker_.Busy() && runUri_ == document->uri && runText_ == document->text))
            StartRun(document);
        if (worker_.Busy())
            runRequests_.push_back(id);
        else
            Reply(id, {{"ran", false},
                       {"summary", document->runFailure.empty() ? "the program has mistakes" : document->runFailure}});
        return;
    }
    Document *document = Find(params);
    if (document == nullptr && method.rfind("textDocument/", 0) == 0)
        return Fail(id, kInvalidParams, "no such open document");
    if (method == "textDocument/hover")
        return Reply(id, Hover(*document, params));
    if (method == "textDocument/definition")
        return Reply(id, Definition(*document, params));
    if (method == "textDocument/references")
        return Reply(id, References(*document, params));
    if (method == "textDocument/documentSymbol")
        return Reply(id, DocumentSymbols(*document));
    if (method == "textDocument/completion")
        return Reply(id, Completion(*document));
    if (method == "textDocument/inlayHint")
        return Reply(id, InlayHints(*document, params));
    Fail(id, kMethodNotFound, "no method " + method);
}

void Server::Notification(const std::string &method, const LspJson &params)
{
    if (method == "exit") {
        exited_ = true;
        return;
    }
    if (!initialized_ || shutDown_)
        return;
    if (method == "$/cancelRequest") {
        // A run's request: the run is stopped.
        for (const LspJson &id : runRequests_) {
            if (id == params.at("id")) {
                DropRun(kRequestCancelled, "cancelled");
                break;
            }
        }
        return;
    }
    if (method == "workspace/didChangeConfiguration")
        return Configure(params.value("settings", LspJson()));
    if (method == "textDocument/didOpen") {
        const LspJson &item = params.at("textDocument");
        Document &document = documents_[item.at("uri")];
        document = Document();
        document.uri = item.at("uri");
        document.path = PathOfUri(document.uri);
        if (document.path.empty())
            document.path = document.uri;
        document.version = item.value("version", 0);
        SetText(&document, item.at("text"));
        Publish(document);
        StartRun(&document);
        return;
    }
    Document *document = Find(params);
    if (document == nullptr)
        return;
    if (method == "textDocument/didChange") {
        const LspJson &changes = params.at("contentChanges");
        if (changes.empty())
            return;
        document->version = params["textDocument"].value("version", document->version);
        SetText(document, changes.back().at("text")); // whole texts: the sync we asked for
        if (worker_.Busy() && runUri_ == document->uri)
            DropRun(kContentModified, "the text changed before the run ended");
        Publish(*document);
    } else if (method == "textDocument/didSave") {
        if (params.contains("text") && params["text"].is_string() && params["text"] != document->text)
            SetText(document, params["text"]);
        StartRun(document);
    } else if (method == "textDocument/didClose") {
        if (worker_.Busy() && runUri_ == document->uri)
            DropRun(kContentModified, "the document was closed");
        const std::string uri = document->uri;
        documents_.erase(uri);
        Send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", uri}, {"diagnostics", LspJson::array()}}}});
    }
}

LspJson Server::Initialize(const LspJson &params)
{
    if (params.contains("initializationOptions"))
        Configure(params["initializationOptions"]);
    const LspJson capabilities = params.value("capabilities", LspJson::object());
    inlayRefresh_ = capabilities.contains("workspace") && capabilities["workspace"].contains("inlayHint") &&
                    capabilities["workspace"]["inlayHint"].value("refreshSupport", false);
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

// Settings as a client sends them: {"zekSim": {...}}, {"zek-sim": {...}}
// or the keys themselves; "target" and "dist".
void Server::Configure(const LspJson &settings)
{
    if (!settings.is_object())
        return;
    LspJson keys = settings;
    for (const char *section : {"zekSim", "zek-sim"}) {
        if (settings.contains(section) && settings[section].is_object())
            keys = settings[section];
    }
    if (keys.contains("target") && keys["target"].is_string())
        settingsTarget_ = keys["target"];
    if (keys.contains("dist") && keys["dist"].is_string())
        launch_.dist = keys["dist"];
}

Document *Server::Find(const LspJson &params)
{
    if (!params.is_object() || !params.contains("textDocument"))
        return nullptr;
    const auto found = documents_.find(params["textDocument"].at("uri").get<std::string>());
    return found == documents_.end() ? nullptr : &found->second;
}

void Server::Publish(const Document &document)
{
    Send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", document.uri}, {"version", document.version}, {"diagnostics", Diagnostics(document)}}}});
}

// The target of a run: the file's first line, else the settings, else the
// command line, else this build's own.
void Server::StartRun(Document *document)
{
    DropRun(kContentModified, "a newer run took its place");
    std::string target = TargetOfFirstLine(*document);
    for (const std::string *next : {&settingsTarget_, &initTarget_, &commandLineTarget_}) {
        if (target.empty())
            target = *next;
    }
    if (target.empty())
        target = ZEK_DEFAULT_TARGET;
    std::string why;
    if (zekhost::TargetOf(target) == nullptr)
        why = "unknown target " + target + " (" + zekhost::TargetNames() + ")";
    else if (!document->problems.empty())
        why = "-"; // the reader's mistakes stand; nothing to run
    else if (worker_.Start(document->text, target, launch_, &why)) {
        runUri_ = document->uri;
        runText_ = document->text;
        runTarget_ = target;
        return;
    }
    document->hasRun = why != "-";
    document->runText = document->text;
    document->runTarget = target;
    document->run = LastRun();
    document->runProblems.clear();
    document->runFailure = why == "-" ? "" : why;
    Publish(*document);
}

void Server::DropRun(int code, const std::string &why)
{
    if (!worker_.Busy())
        return;
    worker_.Stop();
    for (const LspJson &id : runRequests_)
        Fail(id, code, why);
    runRequests_.clear();
}

void Server::RunEnded()
{
    RunEnd end;
    LastRun run;
    if (!worker_.Service(&end, &run))
        return;
    const auto found = documents_.find(runUri_);
    LspJson answer = {{"ran", end.ran}};
    if (found != documents_.end()) {
        Document &document = found->second;
        document.hasRun = true;
        document.runText = runText_;
        document.runTarget = runTarget_;
        document.run = std::move(run);
        document.runProblems = end.problems;
        document.runFailure = end.failure;
        if (end.ran) {
            answer["status"] = document.run.verdict.ExitStatus();
            answer["summary"] = document.run.verdict.Summary();
        } else {
            answer["summary"] = end.failure.empty() ? "the program has mistakes" : end.failure;
        }
        Publish(document);
        if (inlayRefresh_ && end.ran)
            Send({{"jsonrpc", "2.0"}, {"id", "zek-sim-" + std::to_string(nextId_++)}, {"method", "workspace/inlayHint/refresh"}});
    }
    for (const LspJson &id : runRequests_)
        Reply(id, answer);
    runRequests_.clear();
}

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

} // namespace

int RunLanguageServer(int argc, char **argv)
{
    std::string target;
    LaunchSettings launch;
    CLI::App app("the language server", "zek-sim lsp");
    app.add_option("--target", target)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_option("--dist", launch.dist)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_option("--module", launch.module)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_flag("--stdio"); // what some clients add; standard input and output are the only channel
    if (const int status = zektools::ParseCommandLine(app, argc, argv, kUsage, LspUsageError); status >= 0)
        return status;
    if (!target.empty() && zekhost::TargetOf(target) == nullptr)
        return LspUsageError("unknown target " + target + " (" + zekhost::TargetNames() + ")");
    // A client gone while we write must not end us by a signal.
    signal(SIGPIPE, SIG_IGN);
    Server server(target, launch);
    return server.Serve();
}

} // namespace zeksim
