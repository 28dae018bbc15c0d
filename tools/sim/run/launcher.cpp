#include "tools/sim/run/launcher.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace zeksim {

namespace {

using zekhost::Target;

// Whether `directory` is the place of some target's simulator in dist/tools/.
bool IsSimulatorPlace(const std::string &directory)
{
    for (const Target &target : zekhost::Targets()) {
        if (target.simulator == directory)
            return true;
    }
    return false;
}

bool IsFile(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Dirname(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The dist directory this executable was installed into (dist/tools/<host>/),
// or "".
std::string InstalledDist()
{
    const std::string self = Dirname(SelfPath());
    const std::string host = Basename(self);
    const std::string tools = Dirname(self);
    if (IsSimulatorPlace(host) && Basename(tools) == "tools")
        return Dirname(tools);
    return "";
}

bool InPath(const std::string &program)
{
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    path[length] = '\0';
    return path;
}

std::string Basename(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const std::vector<std::string> &AllTargets()
{
    static const std::vector<std::string> targets = [] {
        std::vector<std::string> names;
        for (const Target &target : zekhost::Targets())
            names.push_back(target.name);
        return names;
    }();
    return targets;
}

bool IsArmTarget(const Target &target)
{
    return target.simulator == "arm";
}

std::string TargetList(TargetListKind kind)
{
    std::string list;
    for (const Target &target : zekhost::Targets()) {
        if (kind == kArmOnly && !IsArmTarget(target))
            continue;
        list += (list.empty() ? "" : ", ") + target.name;
        if (kind == kMarkDefault && target.name == ZEK_DEFAULT_TARGET)
            list += " (default)";
    }
    return list;
}

bool RunsInProcess(const std::string &target)
{
    // This build loads the deliverables of the targets whose simulator it is.
    const Target *place = zekhost::TargetOf(target);
    const Target *self = zekhost::TargetOf(ZEK_DEFAULT_TARGET);
    return place != nullptr && self != nullptr && place->simulator == self->simulator;
}

namespace {

// The dist directory: --dist, or the one this executable was installed into.
std::string DistDirectory(const LaunchSettings &settings, std::string *why)
{
    const std::string dist = settings.dist.empty() ? InstalledDist() : settings.dist;
    if (dist.empty())
        *why = "zek-sim lies outside a dist/tools/<host>/ directory: give --dist DIR or --module PATH";
    return dist;
}

} // namespace

std::string ModulePath(const std::string &target, const LaunchSettings &settings, std::string *why)
{
    const Target *place = zekhost::TargetOf(target);
    if (place == nullptr) {
        *why = "unknown target " + target + " (" + zekhost::TargetNames() + ")";
        return "";
    }
    if (!settings.module.empty())
        return settings.module;
    const std::string dist = DistDirectory(settings, why);
    if (dist.empty())
        return "";
    const std::string path = dist + "/" + place->moduleFile;
    if (!IsFile(path)) {
        *why = path + " not found";
        return "";
    }
    return path;
}

bool TargetRunner(const std::string &target, const LaunchSettings &settings,
                  std::vector<std::string> *command, std::string *why)
{
    const Target *place = zekhost::TargetOf(target);
    command->clear();
    if (RunsInProcess(target)) {
        command->push_back(SelfPath());
        return true;
    }
    const std::string dist = DistDirectory(settings, why);
    if (dist.empty())
        return false;
    const std::string runner = dist + "/tools/" + place->simulator + "/zek-sim";
    if (!IsFile(runner)) {
        *why = runner + " not found";
        return false;
    }
    const std::vector<std::string> emulator = zekhost::EmulatorCommand(*place);
    if (!emulator.empty() && !InPath(emulator[0])) {
        *why = emulator[0] + " is not installed";
        return false;
    }
    *command = emulator;
    command->push_back(runner);
    return true;
}

bool TargetCommand(const std::string &target, const LaunchSettings &settings,
                   const std::string &program, std::vector<std::string> *command, std::string *why)
{
    const std::string module = ModulePath(target, settings, why);
    if (module.empty() || !TargetRunner(target, settings, command, why))
        return false;
    command->push_back("--target");
    command->push_back(target);
    command->push_back("--module");
    command->push_back(module);
    for (const std::string &option : settings.passOn)
        command->push_back(option);
    if (!program.empty()) {
        command->push_back("--");
        command->push_back(program);
    }
    return true;
}

void ExecCommand(const std::vector<std::string> &command, int input)
{
    if (input >= 0) {
        // The program text, read from our own standard input before.
        if (input != 0)
            dup2(input, 0);
        lseek(0, 0, SEEK_SET);
    }
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    fflush(stdout);
    fflush(stderr);
    execvp(argv[0], argv.data());
}

RunResult RunCommand(const std::vector<std::string> &command, int input, const Sink &log, const Sink &output,
                     double seconds)
{
    RunResult result;
    int out[2], err[2], logPipe[2] = {-1, -1};
    if (pipe(out) != 0 || pipe(err) != 0 || (log && pipe(logPipe) != 0))
        return result;
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return result;
    if (child == 0) {
        // A group of its own, which a time limit stops whole (an emulator and
        // the simulator it runs).
        if (seconds > 0)
            setpgid(0, 0);
        // Descriptors 0..2 and kLogDescriptor are set last, from copies above
        // them, so that no descriptor is overwritten while still needed.
        const int inputCopy = input >= 0 ? fcntl(input, F_DUPFD, 10) : -1;
        const int logCopy = log ? fcntl(logPipe[1], F_DUPFD, 10) : -1;
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1], logPipe[0], logPipe[1], input}) {
            if (fd > 2)
                close(fd);
        }
        if (logCopy >= 0) {
            dup2(logCopy, kLogDescriptor);
            close(logCopy);
        }
        if (inputCopy >= 0) {
            dup2(inputCopy, 0);
            close(inputCopy);
        }
        ExecCommand(command, inputCopy >= 0 ? 0 : -1);
        fprintf(stderr, "cannot run %s: %s\n", command[0].c_str(), strerror(errno));
        _exit(127);
    }
    if (seconds > 0)
        setpgid(child, child); // as the child does: whichever comes first
    close(out[1]);
    close(err[1]);
    if (log)
        close(logPipe[1]);
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {log ? logPipe[0] : -1, POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open = log ? 3 : 2;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (open > 0) {
        int wait = -1;
        if (seconds > 0) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            const double left = seconds - (static_cast<double>(now.tv_sec - start.tv_sec) +
                                           static_cast<double>(now.tv_nsec - start.tv_nsec) * 1e-9);
            if (left <= 0 && !result.timedOut) {
                result.timedOut = true;
                kill(-child, SIGKILL);
            }
            wait = left <= 0 ? -1 : static_cast<int>(left * 1000) + 1;
        }
        const int ready = poll(fds, 3, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 3; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0 && k == 2) {
                log(buffer, static_cast<size_t>(got));
            } else if (got > 0 && k == 0 && output) {
                output(buffer, static_cast<size_t>(got));
            } else if (got > 0) {
                sinks[k]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace zeksim
