#include "tools/sim/lsp/run_worker.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tools/sim/run/exit_status.h"

namespace zeksim {

namespace {

// How much of standard output is kept for a bad program's problems (a
// hundred of them, each a line of JSON, fit easily).
constexpr size_t kKeptOutput = 1u << 20;

// The program's text in an unnamed file, read from its start.
int TextFile(const std::string &text)
{
    const int fd = memfd_create("zek-sim-program", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(wrote);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// The problems zek-sim --json gives for a bad program.
bool ProblemsOf(const std::string &out, std::vector<Problem> *problems)
{
    const nlohmann::json document = nlohmann::json::parse(out, nullptr, false);
    if (!document.is_object() || !document.contains("errors") || !document["errors"].is_array())
        return false;
    for (const nlohmann::json &error : document["errors"]) {
        Problem problem;
        problem.line = error.value("line", nlohmann::json()).is_number() ? error["line"].get<int>() : 0;
        problem.column = error.value("column", nlohmann::json()).is_number() ? error["column"].get<int>() : 0;
        problem.message = error.value("message", std::string());
        problems->push_back(problem);
    }
    return true;
}

} // namespace

bool RunWorker::Start(const std::string &text, const std::string &target, bool counted, const LaunchSettings &launch,
                      std::string *why)
{
    Stop();
    LaunchSettings settings = launch;
    // The whole record, with every rung of every scan and the steps behind
    // each stored value; a bad program's problems as JSON.
    settings.passOn = {"--record", "--json", "--trace", "--explain"};
    std::vector<std::string> command;
    if (counted) {
        // Counting takes two runs under the emulator and its log (StreamRecord):
        // zek-sim itself makes them and hands the counted record on.
        command = {SelfPath(), "lsp", "--count-run", target};
        for (const auto &[option, value] : {std::pair{"--dist", launch.dist}, std::pair{"--module", launch.module}}) {
            if (!value.empty())
                command.insert(command.end(), {option, value});
        }
    } else if (!TargetCommand(target, settings, "-", &command, why)) {
        return false;
    }
    const int input = TextFile(text);
    int out[2], err[2];
    if (input < 0 || pipe2(out, O_CLOEXEC) != 0) {
        *why = std::string("cannot start a run: ") + strerror(errno);
        if (input >= 0)
            close(input);
        return false;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        *why = std::string("cannot start a run: ") + strerror(errno);
        close(input), close(out[0]), close(out[1]);
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        // A group of its own, stopped whole (an emulator and what it runs).
        setpgid(0, 0);
        dup2(input, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char *> argv;
        for (const std::string &word : command)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        dprintf(2, "cannot run %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    close(input), close(out[1]), close(err[1]);
    if (child < 0) {
        *why = std::string("cannot start a run: ") + strerror(errno);
        close(out[0]), close(err[0]);
        return false;
    }
    setpgid(child, child); // as the child does: whichever comes first
    child_ = child;
    out_ = out[0];
    err_ = err[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
    fcntl(err_, F_SETFL, O_NONBLOCK);
    target_ = target;
    run_ = std::make_unique<LastRun>();
    sink_ = std::make_unique<LastRunSink>(run_.get());
    budgets_ = std::make_unique<Budgets>(sink_.get());
    reader_ = std::make_unique<RecordReader>(budgets_.get(), target);
    readable_ = true;
    outKept_.clear();
    errText_.clear();
    return true;
}

void RunWorker::Stop()
{
    if (child_ > 0) {
        kill(-child_, SIGKILL);
        kill(child_, SIGKILL);
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    child_ = -1;
    for (int *fd : {&out_, &err_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void RunWorker::Watch(std::vector<pollfd> *fds) const
{
    for (const int fd : {out_, err_}) {
        if (fd >= 0)
            fds->push_back({fd, POLLIN, 0});
    }
}

bool RunWorker::Service(RunEnd *end, LastRun *run)
{
    if (child_ <= 0)
        return false;
    char buffer[65536];
    for (int *fd : {&out_, &err_}) {
        // At most a few reads at a time: a run that writes without pause
        // must not keep the server from the editor's next message.
        for (int reads = 0; *fd >= 0 && reads < 16; ++reads) {
            const ssize_t got = read(*fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break; // nothing more for now
            if (got == 0) {
                close(*fd);
                *fd = -1;
                break;
            }
            const size_t size = static_cast<size_t>(got);
            if (fd == &err_) {
                if (errText_.size() < kKeptOutput)
                    errText_.append(buffer, size);
                continue;
            }
            if (outKept_.size() < kKeptOutput)
                outKept_.append(buffer, size);
            if (readable_)
                readable_ = reader_->Feed(buffer, size);
        }
    }
    if (out_ >= 0 || err_ >= 0)
        return false;
    Finish(end, run);
    return true;
}

void RunWorker::Finish(RunEnd *end, LastRun *run)
{
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    *end = RunEnd();
    if (code == kExitDone && readable_ && reader_->Complete()) {
        end->ran = true;
        *run = std::move(*run_);
    } else if (code == kExitBadInput && ProblemsOf(outKept_, &end->problems)) {
    } else {
        end->failure = errText_;
        if (!readable_ && !reader_->error().empty())
            end->failure += "zek-sim: the simulator of " + target_ + " gave no whole record: " + reader_->error() + "\n";
        if (end->failure.empty())
            end->failure = "zek-sim: the simulator of " + target_ +
                           (code < 0 ? std::string(" was stopped by a signal") : " ended with exit status " + std::to_string(code)) + "\n";
    }
    reader_.reset();
    budgets_.reset();
    sink_.reset();
    run_.reset();
}

} // namespace zeksim
