/*
 * Decides where and how each target's simulator runs. Each target maps to a module file inside a
 * dist directory and to the simulator build that loads it. A target whose build matches this
 * executable runs through this executable itself. Any other target runs the zek-sim under
 * dist/tools/<host>/ through a qemu user-mode emulator that must be found in PATH. TargetCommand
 * assembles the full argument list, and RunCommand forks, execs it and gathers its stdout, stderr
 * and exit status.
 */
#include "launcher.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zeksim {

namespace {

struct Place {
    const char *target;
    const char *host;       // which simulator build loads it: native, arm, windows
    const char *moduleFile; // inside the dist directory
    // The words put before the runner; empty for native. For the qemu entries, -L gives the prefix
    // where the guest's libraries are found.
    std::vector<std::string> emulator;
};

const std::vector<Place> &Places()
{
    static const std::vector<Place> places = {
        {"native", "native", "tools/native/libzek.so", {}},
        {"arm-eabi4", "arm", "libzek.so", {"qemu-arm", "-L", "/usr/arm-linux-gnueabi"}},
        {"arm-eabi5", "arm", "zek.qrb.so", {"qemu-arm", "-L", "/usr/arm-linux-gnueabi"}},
        {"windows", "windows", "zek.qrb", {"qemu-i386", "-L", "/usr/i686-linux-gnu"}},
    };
    return places;
}

// Returns null for an unknown target name; callers either check this or go through ModulePath
// first.
const Place *PlaceOf(const std::string &target)
{
    for (const Place &place : Places()) {
        if (target == place.target)
            return &place;
    }
    return nullptr;
}

bool IsFile(const std::string &path)
{
    struct stat info;
    // True only for a regular file; a directory or a missing path gives false.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Dirname(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    // "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string Basename(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SelfPath()
{
    char path[PATH_MAX];
    // readlink does not add a terminator, so one byte is kept free and the terminator is written
    // by hand. Any failure gives "".
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    path[length] = '\0';
    return path;
}

// The dist directory this executable was installed into (dist/tools/<host>/),
// or "".
std::string InstalledDist()
{
    // For /opt/d/tools/arm/zek-sim: self is /opt/d/tools/arm, host is arm, tools is /opt/d/tools,
    // and the result is /opt/d.
    const std::string self = Dirname(SelfPath());
    const std::string host = Basename(self);
    const std::string tools = Dirname(self);
    if ((host == "native" || host == "arm" || host == "windows") && Basename(tools) == "tools")
        return Dirname(tools);
    return "";
}

bool InPath(const std::string &program)
{
    const char *path = getenv("PATH");
    // With PATH unset, /usr/bin and /bin are searched.
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= check makes an empty last entry (a trailing colon) still be tried; an empty entry
    // yields "/" plus the program name.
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

const std::vector<std::string> &AllTargets()
{
    static const std::vector<std::string> targets = {"native", "arm-eabi4", "arm-eabi5", "windows"};
    return targets;
}

bool RunsInProcess(const std::string &target)
{
    const Place *place = PlaceOf(target);
    // Runs in-process when the target's simulator build is the one compiled into this executable.
    return place != nullptr && std::string(place->host) == ZEK_SIM_HOST;
}

std::string ModulePath(const std::string &target, const LaunchSettings &settings, std::string *why)
{
    const Place *place = PlaceOf(target);
    if (place == nullptr) {
        *why = "unknown target " + target + " (native, arm-eabi4, arm-eabi5 or windows)";
        return "";
    }
    // An explicitly given module is used as is, with no file check, for whatever target is asked.
    if (!settings.module.empty())
        return settings.module;
    // An installed simulator, or one told where the deliverables are, takes
    // them from there; a simulator in a build tree loads its own tree's
    // module and finds the others in the project's dist directory.
    std::string dist = settings.dist.empty() ? InstalledDist() : settings.dist;
    // In a build tree the default target uses the tree's own module, with no file check.
    if (dist.empty() && target == ZEK_DEFAULT_TARGET)
        return ZEK_DEFAULT_MODULE;
    if (dist.empty())
        dist = ZEK_SIM_DIST;
    const std::string path = dist + "/" + place->moduleFile;
    if (!IsFile(path)) {
        *why = path + " not found";
        return "";
    }
    return path;
}

bool TargetCommand(const std::string &target, const LaunchSettings &settings,
                   const std::string &program, std::vector<std::string> *command, std::string *why)
{
    const Place *place = PlaceOf(target);
    const std::string module = ModulePath(target, settings, why);
    if (module.empty())
        return false;
    command->clear();
    std::string runner;
    // A target run in-process re-runs this executable; the others need both a runner file and an
    // emulator.
    if (RunsInProcess(target)) {
        runner = SelfPath();
    } else {
        std::string dist = settings.dist.empty() ? InstalledDist() : settings.dist;
        if (dist.empty())
            dist = ZEK_SIM_DIST;
        runner = dist + "/tools/" + place->host + "/zek-sim";
        if (!IsFile(runner)) {
            *why = runner + " not found";
            return false;
        }
        // The emulator is looked up in PATH because execvp will search for it there.
        if (!InPath(place->emulator[0])) {
            *why = place->emulator[0] + " is not installed";
            return false;
        }
        *command = place->emulator;
    }
    // The final argument list is [emulator words] runner --target T --module M, then the pass-on
    // options, then optionally -- program.
    command->push_back(runner);
    command->push_back("--target");
    command->push_back(target);
    command->push_back("--module");
    command->push_back(module);
    for (const std::string &option : settings.passOn)
        command->push_back(option);
    // The "--" keeps a program path that begins with '-' from being read as an option.
    if (!program.empty()) {
        command->push_back("--");
        command->push_back(program);
    }
    return true;
}

// Returns only when exec fails. The flushes keep buffered output from being lost or written twice
// by the new image.
void ExecCommand(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    fflush(stdout);
    fflush(stderr);
    execvp(argv[0], argv.data());
}

// If a pipe or the fork fails, RunResult is returned as default-constructed and nothing is run.
RunResult RunCommand(const std::vector<std::string> &command)
{
    RunResult result;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return result;
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return result;
    if (child == 0) {
        // The child's stdout and stderr now go to the write ends. All four original pipe
        // descriptors are then closed, so the parent sees end of file once the child exits.
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        ExecCommand(command);
        // Reached only if exec failed; _exit(127) skips flushing the stdio buffers inherited from
        // the parent.
        fprintf(stderr, "cannot run %s: %s\n", command[0].c_str(), strerror(errno));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    // Both pipes are polled together, so a child filling one pipe never blocks while the parent
    // waits on the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // The wait is retried while interrupted by a signal, so the child is always reaped.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives -1 in place of an exit status.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace zeksim
