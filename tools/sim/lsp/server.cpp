// The server's loop and its messages: read, checked, answered in order.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "tools/sim/lsp/features.h"
#include "tools/sim/lsp/framing.h"
#include "tools/sim/lsp/server_core.h"

namespace zeksim {

// Writes one framed message to standard output, looping over partial writes and retrying on EINTR.
// A failed or zero-length write marks the client gone; from then on every Send returns at once,
// and Serve's loop ends.
void Server::Send(const LspJson &message)
{
    if (gone_)
        return;
    // Compact output, and the replace handler turns invalid UTF-8 in strings (a document's text, a
    // run's output) into U+FFFD instead of throwing.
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

// Waits on the client and, while a run is under way, on its pipes. Each wake first lets the run
// progress, then reads one buffer from the client and handles every whole message in it. Returns 0
// only when shutdown came before the loop ended.
int Server::Serve()
{
    MessageReader reader;
    char buffer[65536];
    while (!exited_ && !gone_) {
        // Standard input is always fds[0]; Watch adds the run's pipes only while they are open.
        std::vector<pollfd> fds = {{0, POLLIN, 0}};
        worker_.Watch(&fds);
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Service reads nonblocking pipes and returns false while any is open, so it is called
        // without checking which descriptor woke poll.
        if (fds.size() > 1)
            RunEnded();
        if (fds[0].revents == 0)
            continue;
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A read of 0 is the client's end of input; the exit status then depends on whether
        // shutdown came first.
        if (got <= 0)
            break; // the client went away
        reader.Feed(buffer, static_cast<size_t>(got));
        // The messages that came together, with the requests among them that
        // a later one cancels: those are answered as cancelled.
        std::vector<std::string> bodies;
        std::set<std::string> cancelled;
        std::string body, error;
        // Drains every whole message the reader holds. A bad header is answered with a null id,
        // and reading goes on.
        for (MessageReader::Result result; (result = reader.Next(&body, &error)) != MessageReader::kNothing;) {
            if (result == MessageReader::kBadHeader) {
                Fail(nullptr, kParseError, error);
                continue;
            }
            const LspJson message = LspJson::parse(body, nullptr, false);
            // Cancellations are gathered over the whole batch first, so a request cancelled later
            // in the same read is answered as cancelled. Ids are kept as dumped JSON, so 7 and "7"
            // stay distinct.
            if (message.is_object() && message.value("method", "") == "$/cancelRequest" &&
                message.contains("params") && message["params"].is_object() && message["params"].contains("id"))
                cancelled.insert(message["params"]["id"].dump());
            // Cancel notifications stay in the batch too, so Notification can also stop a run they
            // name.
            bodies.push_back(body);
        }
        for (const std::string &each : bodies) {
            // After an exit notification, the rest of the batch is dropped.
            if (!exited_)
                Take(each, cancelled);
        }
    }
    // Kills any run and its process group before the server returns.
    worker_.Stop();
    return shutDown_ ? 0 : 1;
}

// Checks are made in this order: not JSON is a parse error with a null id; not an object or not
// "2.0" is an invalid request; a method-less message carrying an id and a result or error is an
// answer to our own request and is ignored; a bad method or id type is an invalid request with a
// null id.
void Server::Take(const std::string &body, const std::set<std::string> &cancelled)
{
    const LspJson message = LspJson::parse(body, nullptr, false);
    if (message.is_discarded()) {
        Fail(nullptr, kParseError, "the message is not JSON");
        return;
    }
    // Only integer or string ids count, so an id of 1.5 or null makes hasId false and is rejected
    // below because "id" is present.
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
    // Missing params become an empty object, for which Find returns null.
    const LspJson params = message.value("params", LspJson::object());
    if (hasId && cancelled.count(id.dump()) != 0) {
        Fail(id, kRequestCancelled, "cancelled");
        return;
    }
    // JSON errors from at() or get() on malformed params become InvalidParams, and other
    // exceptions InternalError. A notification's errors are swallowed, since it cannot be
    // answered.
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
    // Initialize is accepted once, before any other request; a second one, even after shutdown, is
    // refused.
    if (method == "initialize") {
        if (initialized_)
            return Fail(id, kInvalidRequest, "initialize was sent already");
        const LspJson result = Initialize(params);
        initialized_ = true;
        return Reply(id, result);
    }
    if (!initialized_)
        return Fail(id, kServerNotInitialized, "the server is not initialized");
    if (shutDown_)
        return Fail(id, kInvalidRequest, "the server is shut down");
    if (method == "shutdown") {
        shutDown_ = true;
        // Iterates over a copy because Forget erases from queue_. Queued documents' run requests
        // fail first, then the current run is stopped, failing its waiters.
        for (const std::string &uri : std::vector<std::string>(queue_.begin(), queue_.end()))
            Forget(uri, kRequestCancelled, "the server is shutting down");
        StopRun(kRequestCancelled, "the server is shutting down");
        return Reply(id, nullptr);
    }
    if (method == "zek/run" || method == "workspace/executeCommand") {
        LspJson target = params;
        // The command form carries the uri as its first argument, and is rewritten to zek/run's
        // textDocument shape. An empty argument list throws and becomes InvalidParams.
        if (method == "workspace/executeCommand") {
            if (params.at("command") != kRunCommand)
                return Fail(id, kInvalidParams, "unknown command " + params.at("command").dump());
            target = {{"textDocument", {{"uri", params.at("arguments").at(0)}}}};
        }
        Document *document = Find(target);
        if (document == nullptr)
            return Fail(id, kInvalidParams, "no such open document");
        // A run of the same text under way or waiting answers it too.
        if (!(worker_.Busy() && runUri_ == document->uri && runText_ == document->text) && !Queued(document->uri))
            RequestRun(document);
        // After RequestRun the document is normally running or queued, so the id waits for that
        // run's end. When StartRun finished at once (unknown target, program mistakes, failed
        // start), it answered only earlier waiters, so this id is answered here from runFailure.
        if ((worker_.Busy() && runUri_ == document->uri) || Queued(document->uri))
            waiting_[document->uri].push_back(id);
        else
            Reply(id, {{"ran", false},
                       {"summary", document->runFailure.empty() ? "the program has mistakes" : document->runFailure}});
        return;
    }
    // Non-textDocument methods get no document check. None of the handlers below match them, so
    // they end at MethodNotFound without touching the null document.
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
    // Exit is honoured at any time; every other notification is ignored before initialize or after
    // shutdown.
    if (method == "exit") {
        exited_ = true;
        return;
    }
    if (!initialized_ || shutDown_)
        return;
    if (method == "$/cancelRequest") {
        // A run's request: the run is stopped, or the request leaves the queue.
        for (auto &[uri, ids] : waiting_) {
            // Only the first waiting list holding the id is considered. For the running document
            // the whole run stops, failing every request waiting on it. A queued document loses
            // only this request and keeps its place.
            const auto found = std::find(ids.begin(), ids.end(), params.at("id"));
            if (found == ids.end())
                continue;
            if (worker_.Busy() && runUri_ == uri)
                return StopRun(kRequestCancelled, "cancelled");
            Fail(*found, kRequestCancelled, "cancelled");
            ids.erase(found);
            return;
        }
        return;
    }
    if (method == "workspace/didChangeConfiguration")
        return Configure(params.value("settings", LspJson()));
    if (method == "textDocument/didOpen") {
        const LspJson &item = params.at("textDocument");
        // Reopening a uri resets its document. The path falls back to the uri when PathOfUri gives
        // none. Diagnostics of the text go out before its run is requested.
        Document &document = documents_[item.at("uri")];
        document = Document();
        document.uri = item.at("uri");
        document.path = PathOfUri(document.uri);
        if (document.path.empty())
            document.path = document.uri;
        document.version = item.value("version", 0);
        SetText(&document, item.at("text"));
        Publish(document);
        RequestRun(&document);
        return;
    }
    Document *document = Find(params);
    if (document == nullptr)
        return;
    if (method == "textDocument/didChange") {
        const LspJson &changes = params.at("contentChanges");
        if (changes.empty())
            return;
        // The version stays as it was when the notification lacks one.
        document->version = params["textDocument"].value("version", document->version);
        SetText(document, changes.back().at("text")); // whole texts: the sync we asked for
        // A change cancels the document's run and queue place, failing its waiters with
        // ContentModified, and lets the next queued document start. No new run starts until the
        // document is saved.
        Forget(document->uri, kContentModified, "the text changed before the run ended");
        StartNext();
        Publish(*document);
    } else if (method == "textDocument/didSave") {
        // Save notifications carry the text because Initialize asked for it; a differing text
        // replaces the stored one before the run.
        if (params.contains("text") && params["text"].is_string() && params["text"] != document->text)
            SetText(document, params["text"]);
        RequestRun(document);
    } else if (method == "textDocument/didClose") {
        Forget(document->uri, kContentModified, "the document was closed");
        // The uri is copied before erase because `document` points into the map. The empty
        // diagnostics make the client clear the closed file's marks.
        const std::string uri = document->uri;
        documents_.erase(uri);
        StartNext();
        Send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", uri}, {"diagnostics", LspJson::array()}}}});
    }
}


} // namespace zeksim
