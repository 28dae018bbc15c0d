// A program's run for the editor, made by a child process so that typing
// never waits for it: the target's simulator (zek-sim itself for its own
// target) given the text on its standard input, its record read back as it
// comes (record_io.h); a counted run through `zek-sim lsp --count-run`,
// which makes it as `zek-sim --cost` does and hands the record on.  A run overtaken by a newer text is stopped at once,
// with whatever it started.
#ifndef ZEK_SIM_LSP_RUN_WORKER_H
#define ZEK_SIM_LSP_RUN_WORKER_H

#include <poll.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/sim/lsp/last_run.h"
#include "tools/sim/read/program.h"
#include "tools/sim/run/launcher.h"
#include "tools/sim/run/record_io.h"
#include "tools/sim/run/verdict.h"

namespace zeksim {

// How a finished run ended.
struct RunEnd {
    bool ran = false;               // a whole record: `run` holds it
    std::vector<Problem> problems;  // or the program's mistakes (those of the module's table too)
    std::string failure;            // or why no run could be made
};

class RunWorker {
public:
    RunWorker() = default;
    ~RunWorker() { Stop(); }
    RunWorker(const RunWorker &) = delete;
    RunWorker &operator=(const RunWorker &) = delete;

    // Starts a run of `text` on `target`, `counted` or not; false with `why`
    // when it cannot.
    bool Start(const std::string &text, const std::string &target, bool counted, const LaunchSettings &launch,
               std::string *why);
    bool Busy() const { return child_ > 0; }
    // Stops the run and whatever it started; its results are dropped.
    void Stop();
    // The descriptors to wait on while Busy.
    void Watch(std::vector<pollfd> *fds) const;
    // Reads what is there after a poll; true once the run ended (then `end`
    // and `run` are filled and the worker is idle again).
    bool Service(RunEnd *end, LastRun *run);

private:
    void Finish(RunEnd *end, LastRun *run);

    pid_t child_ = -1;
    int out_ = -1, err_ = -1;
    std::string target_;
    std::unique_ptr<LastRun> run_;
    std::unique_ptr<LastRunSink> sink_;
    std::unique_ptr<Budgets> budgets_;
    std::unique_ptr<RecordReader> reader_;
    bool readable_ = true;
    std::string outKept_;  // the start of standard output: a bad program's problems
    std::string errText_;
};

} // namespace zeksim

#endif
