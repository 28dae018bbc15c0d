// The server's state, shared by the files that handle its messages
// (server.cpp) and its settings and runs (server_runs.cpp).
#ifndef ZEK_SIM_LSP_SERVER_CORE_H
#define ZEK_SIM_LSP_SERVER_CORE_H

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/sim/lsp/document.h"
#include "tools/sim/lsp/run_worker.h"

namespace zeksim {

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

constexpr char kRunCommand[] = "zek-sim.run";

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
    bool Counted(const std::string &target, const Program &program) const;
    // Runs go one at a time; a document asking while another runs waits
    // in the queue, and a newer run of the same document replaces its own.
    void RequestRun(Document *document);
    void StartRun(Document *document);
    void StartNext();
    bool Queued(const std::string &uri) const;
    // Stops the run (its zek/run requests fail with `code`), then the next starts.
    void StopRun(int code, const std::string &why);
    // Drops what a document asked for: its run or its place in the queue.
    void Forget(const std::string &uri, int code, const std::string &why);
    void Answer(const std::string &uri, const LspJson &answer);
    void RunEnded();

    std::string commandLineTarget_, initTarget_, settingsTarget_;
    LaunchSettings launch_;
    std::map<std::string, Document> documents_;
    bool initialized_ = false, shutDown_ = false, exited_ = false, gone_ = false;
    bool inlayRefresh_ = false;
    bool count_ = false; // count every run on an ARM target
    int nextId_ = 1;
    RunWorker worker_;
    std::string runUri_, runText_, runTarget_;
    std::deque<std::string> queue_;       // documents waiting for a run
    std::map<std::string, std::vector<LspJson>> waiting_; // zek/run requests, answered when their run ends
};

} // namespace zeksim

#endif
