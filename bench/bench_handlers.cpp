// Time per call of every main path, called as the host calls: the handler
// pointer taken from the module's table row and called through
// zekhost::CallHandlerAt.  The floor is an empty handler of the same
// signature in a shared object of its own, called the same way.
//
//   zek-bench [--module PATH] [--floor PATH] [Google Benchmark options]
//
// bench/report_bench.py turns the JSON output into the table with the ratio
// to the floor.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "measure/paths.h"

namespace {

using zekpaths::Path;
using zekpaths::PathHost;

void CallPath(benchmark::State &state, PathHost *paths, const Path *path, void *handler)
{
    zekpaths::Prepare(paths, *path);
    Operand operands[9];
    for (size_t i = 0; i < path->operands.size(); ++i)
        operands[i] = path->operands[i];
    const int32_t count = static_cast<int32_t>(path->operands.size());
    // Paths that consume state (the math register of DDV, the control
    // element of a stepping SQC) put it back before each call, inside the
    // timing: two to three stores.
    const bool restore = path->setMathRegister || path->setControl;
    for (auto _ : state) {
        if (restore)
            zekpaths::BeforeCall(paths, *path);
        benchmark::DoNotOptimize(zekhost::CallHandlerAt(handler, path->enable, count, operands));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    std::string module = ZEK_BENCH_MODULE;
    std::string floor = ZEK_BENCH_FLOOR;
    std::vector<char *> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--module") == 0 && i + 1 < argc)
            module = argv[++i];
        else if (strcmp(argv[i], "--floor") == 0 && i + 1 < argc)
            floor = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    zekhost::Target target;
    zekhost::TargetNamed("native", &target);
    static PathHost paths(target);
    if (!zekpaths::Open(&paths, module, floor))
        return 1;
    static const std::vector<Path> mainPaths = zekpaths::MainPaths(paths.host);
    for (const Path &path : mainPaths) {
        void *handler = zekpaths::HandlerOf(&paths, path);
        benchmark::RegisterBenchmark(path.name.c_str(), CallPath, &paths, &path, handler);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
