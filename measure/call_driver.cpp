// Calls chosen paths of the module through its table, for instruction
// counting: natively under callgrind, for the ARM builds under qemu-arm.
//
//   zek-count MODULE FLOOR TARGET --where
//       the address range of the module and of the floor, and the entry of
//       every handler, one per line:  module LOW HIGH / floor LOW HIGH /
//       entry ADDRESS NAME
//   zek-count MODULE FLOOR TARGET --main [--calls N]
//   zek-count MODULE FLOOR TARGET --covering FAMILY
//   zek-count MODULE FLOOR TARGET --integer-only
//   zek-count MODULE FLOOR TARGET --exact-singles
//   zek-count MODULE FLOOR TARGET --families
//       call the main paths N times each (default 1), every input of a
//       covering set once, every path with integer sources once, or every
//       MUL and DIV path with single sources that computes in integers; each
//       call is listed on stdout as "call PATH | OPERANDS" before it is
//       made; or list the covering families.
//   zek-count MODULE FLOOR TARGET --peer PEER MODE...
//       the same with the handlers of the shared object PEER (HandleMUL,
//       ...) in place of the module's, on the paths of the instructions PEER
//       has; --where gives PEER's range as the module's.  The module is still
//       loaded: it is the host's, and PEER uses the host's status block.
//
// Under callgrind (native builds) each path's calls are collected alone and
// dumped under the path's name; run with --collect-atstart=no.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

#include "paths.h"
#include "host/code_range.h"

#if defined(ZEK_WITH_CALLGRIND)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#define CALLGRIND_ZERO_STATS
#endif

namespace {

using zekpaths::Path;
using zekpaths::PathHost;

using zekhost::CodeRange;
using zekhost::CodeRangeOf;

void Call(PathHost *host, const Path &path, void *handler)
{
    zekpaths::BeforeCall(host, path);
    Operand operands[9];
    for (size_t i = 0; i < path.operands.size(); ++i)
        operands[i] = path.operands[i];
    zekhost::CallHandlerAt(handler, path.enable, static_cast<int32_t>(path.operands.size()), operands);
}

// Handlers of a straightforward implementation, by mnemonic, and its range.
struct Peer {
    std::map<std::string, void *> handlers;
    CodeRange range;
};

// Loads PEER's handlers for the module's mnemonics and gives it the status block.
bool OpenPeer(PathHost *host, const std::string &path, Peer *peer)
{
    zekhost::SharedFunction use;
    std::string error;
    if (!zekhost::LoadSharedFunction(path, "PeerUseStatusBlock", &use, &error)) {
        fprintf(stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    reinterpret_cast<void (*)(uint16_t *)>(use.address)(host->host.StatusBlock());
    peer->range = CodeRangeOf(use.address);
    for (const zekhost::TableRow &row : host->host.Rows()) {
        zekhost::SharedFunction handler;
        if (zekhost::LoadSharedFunction(path, "Handle" + row.mnemonic, &handler, &error))
            peer->handlers[row.mnemonic] = handler.address;
    }
    return true;
}

// The paths PEER can take: the floor's and those of its instructions.
std::vector<Path> PeerPaths(const Peer *peer, const std::vector<Path> &paths)
{
    if (!peer)
        return paths;
    std::vector<Path> kept;
    for (const Path &path : paths)
        if (path.mnemonic.empty() || peer->handlers.count(path.mnemonic))
            kept.push_back(path);
    return kept;
}

void RunPaths(PathHost *host, const Peer *peer, const std::vector<Path> &paths, int calls, bool dumpEach)
{
    // Every handler is looked up first: the lookup runs the module's table
    // query, which must not count as part of a call.
    std::vector<void *> handlers;
    for (const Path &path : paths) {
        if (peer && !path.mnemonic.empty())
            handlers.push_back(peer->handlers.at(path.mnemonic));
        else
            handlers.push_back(zekpaths::HandlerOf(host, path));
        if (handlers.back() == nullptr) {
            fprintf(stderr, "no handler for %s\n", path.name.c_str());
            exit(1);
        }
    }
    for (size_t p = 0; p < paths.size(); ++p) {
        const Path &path = paths[p];
        void *handler = handlers[p];
        zekpaths::Prepare(host, path);
        for (int i = 0; i < calls; ++i) {
            printf("call %s |", path.name.c_str());
            for (const Operand &operand : path.operands)
                printf(" %s%#x", operand.isFloat ? "f" : "", operand.value);
            if (path.select)
                printf(" select");
            if (path.setMathRegister)
                printf(" mr=%d", path.mathRegister);
            if (path.setControl)
                printf(" control=%#x/%d/%d", path.control[0], path.control[1], path.control[2]);
            if (path.enable == 0)
                printf(" enable=0");
            printf("\n");
            fflush(stdout);
            CALLGRIND_TOGGLE_COLLECT;
            Call(host, path, handler);
            CALLGRIND_TOGGLE_COLLECT;
        }
        if (dumpEach)
            CALLGRIND_DUMP_STATS_AT(path.name.c_str());
    }
}

// Ends without unloading anything, so that no code of either object runs
// after the last call and joins its count.
[[noreturn]] void Finish()
{
    printf("end\n");
    fflush(stdout);
    _exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s MODULE FLOOR TARGET --where|--main [--calls N]|--covering FAMILY|--integer-only\n",
                argv[0]);
        return 2;
    }
    zekhost::Target target;
    if (!zekhost::TargetNamed(argv[3], &target)) {
        fprintf(stderr, "unknown target %s\n", argv[3]);
        return 2;
    }
    PathHost paths(target);
    if (!zekpaths::Open(&paths, argv[1], argv[2]))
        return 1;
    int next = 4;
    Peer peerHandlers;
    const Peer *peer = nullptr;
    if (strcmp(argv[next], "--peer") == 0 && argc >= next + 3) {
        if (!OpenPeer(&paths, argv[next + 1], &peerHandlers))
            return 1;
        peer = &peerHandlers;
        next += 2;
    }
    const std::string mode = argv[next];

    if (mode == "--families") {
        for (const std::string &family : zekpaths::CoveringFamilies())
            printf("%s\n", family.c_str());
        return 0;
    }
    if (mode == "--where") {
        const CodeRange module = peer ? peer->range : CodeRangeOf(paths.host.module().entry);
        const CodeRange floor = CodeRangeOf(paths.floor.address);
        printf("module %#lx %#lx\n", static_cast<unsigned long>(module.low),
               static_cast<unsigned long>(module.high));
        printf("floor %#lx %#lx\n", static_cast<unsigned long>(floor.low),
               static_cast<unsigned long>(floor.high));
        printf("entry %#lx floor\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(paths.floor.address)));
        for (const zekhost::TableRow &entry : paths.host.Rows()) {
            void *handler = entry.handler;
            if (peer) {
                const auto found = peer->handlers.find(entry.mnemonic);
                if (found == peer->handlers.end())
                    continue;
                handler = found->second;
            }
            printf("entry %#lx %s\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handler)),
                   entry.mnemonic.c_str());
        }
        return 0;
    }
    if (mode == "--main") {
        int calls = 1;
        if (argc >= next + 3 && strcmp(argv[next + 1], "--calls") == 0)
            calls = atoi(argv[next + 2]);
        // Every row of the module's table has a main path, or its counts
        // and its trace would be missing unnoticed.
        const std::vector<Path> main = zekpaths::MainPaths(paths.host);
        for (const zekhost::TableRow &row : paths.host.Rows()) {
            if (std::none_of(main.begin(), main.end(), [&](const Path &p) { return p.mnemonic == row.mnemonic; })) {
                fprintf(stderr, "table row %s has no main path (measure/main_paths.cpp)\n", row.mnemonic.c_str());
                return 1;
            }
        }
        RunPaths(&paths, peer, PeerPaths(peer, main), calls, true);
        Finish();
    }
    if (mode == "--covering" && argc >= next + 2) {
        RunPaths(&paths, peer, PeerPaths(peer, zekpaths::CoveringSet(paths.host, argv[next + 1])), 1, false);
        Finish();
    }
    if (mode == "--exact-singles") {
        RunPaths(&paths, peer, PeerPaths(peer, zekpaths::ExactSinglePaths(paths.host)), 1, false);
        Finish();
    }
    if (mode == "--integer-only") {
        RunPaths(&paths, peer, PeerPaths(peer, zekpaths::IntegerOnlyPaths(paths.host)), 1, false);
        Finish();
    }
    fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
