// The server's state, shared by the files that handle its messages
// (server.cpp) and its settings and runs (server_runs.cpp).
#ifndef ZEK_SIM_LSP_SERVER_CORE_H
#define ZEK_SIM_LSP_SERVER_CORE_H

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
    void StartRun(Document *document);
    void DropRun(int code, const std::string &why);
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
    std::vector<LspJson> runRequests_; // zek/run requests answered when the run ends
};

} // namespace zeksim

#endif
