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
//   zek-count MODULE FLOOR TARGET --families
//       call the main paths N times each (default 1), every input of a
//       covering set once, or every path with integer sources once; each
//       call is listed on stdout as "call PATH | OPERANDS" before it is
//       made; or list the covering families.
//
// Under callgrind (native builds) each path's calls are collected alone and
// dumped under the path's name; run with --collect-atstart=no.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unistd.h>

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

void RunPaths(PathHost *host, const std::vector<Path> &paths, int calls, bool dumpEach)
{
    // Every handler is looked up first: the lookup runs the module's table
    // query, which must not count as part of a call.
    std::vector<void *> handlers;
    for (const Path &path : paths) {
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
    const std::string mode = argv[4];

    if (mode == "--families") {
        for (const std::string &family : zekpaths::CoveringFamilies())
            printf("%s\n", family.c_str());
        return 0;
    }
    if (mode == "--where") {
        const CodeRange module = CodeRangeOf(paths.host.module().entry);
        const CodeRange floor = CodeRangeOf(paths.floor.address);
        printf("module %#lx %#lx\n", static_cast<unsigned long>(module.low),
               static_cast<unsigned long>(module.high));
        printf("floor %#lx %#lx\n", static_cast<unsigned long>(floor.low),
               static_cast<unsigned long>(floor.high));
        printf("entry %#lx floor\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(paths.floor.address)));
        for (const zekhost::TableRow &entry : paths.host.Rows())
            printf("entry %#lx %s\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(entry.handler)),
                   entry.mnemonic.c_str());
        return 0;
    }
    if (mode == "--main") {
        int calls = 1;
        if (argc >= 7 && strcmp(argv[5], "--calls") == 0)
            calls = atoi(argv[6]);
        RunPaths(&paths, zekpaths::MainPaths(paths.host), calls, true);
        Finish();
    }
    if (mode == "--covering" && argc >= 6) {
        RunPaths(&paths, zekpaths::CoveringSet(paths.host, argv[5]), 1, false);
        Finish();
    }
    if (mode == "--integer-only") {
        RunPaths(&paths, zekpaths::IntegerOnlyPaths(paths.host), 1, false);
        Finish();
    }
    fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
