// zek-sim's platform layer on Linux (platform.h), and starting processes
// (launcher.h): fork, exec and pipes.
#include "tools/sim/platform.h"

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

#include "tools/sim/run/launcher.h"

namespace zeksim {

// stat follows symbolic links, so a link to a regular file counts as a file.
bool IsFile(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// When PATH is unset, /usr/bin:/bin is searched instead. The program's name is appended to each
// directory between colons, and the first candidate that access finds executable answers true.
bool InPath(const std::string &program)
{
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Using <= lets the entry after the last colon be tried as well.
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

// Every target can run on Linux, so why is never filled in.
bool RunsHere(const zekhost::Target &, std::string *)
{
    return true;
}

void PrepareConsole()
{
}

// readlink adds no terminating zero, so one byte is kept back for it; an error or an empty result
// gives "".
std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    path[length] = '\0';
    return path;
}

// Writing the temporary file left its offset at the end, and the copy on 0 shares that offset, so
// seeking 0 back to the start lets the new program read the whole text. Output is flushed because
// exec discards stdio buffers. The function returns only if execvp fails, with errno set.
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

// Runs the command in a child, reading its standard output, standard error and, when log is set,
// the log descriptor through pipes until all of them close. Standard output goes to output when
// that is set and is gathered in result.out otherwise.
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
    // poll ignores an entry whose fd is -1, so without a log only two pipes are watched.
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
            // The whole group is killed once. After that the wait is -1, so poll blocks until the
            // killed processes' pipes close.
            if (left <= 0 && !result.timedOut) {
                result.timedOut = true;
                kill(-child, SIGKILL);
            }
            // One millisecond is added so poll does not return just before the deadline; for
            // example, 0.4 ms left becomes 1 ms.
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
            // sinks has no third entry, but data is read from the third pipe only when log is set,
            // and then it always goes to log.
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
    // A child ended by a signal, including the time limit's SIGKILL, gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace zeksim
