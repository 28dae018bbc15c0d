// zek-sim's platform layer on Windows (platform.h), and starting processes
// (launcher.h): CreateProcess, pipes read by a thread each, the exit code.
// Only the windows target's 32-bit helper is started here: no emulator, no
// log descriptor (instruction counts need the ARM emulator).
#include "tools/sim/platform.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "host/windows_text.h"
#include "tools/sim/run/launcher.h"

extern "C" long zek_sysconf(int)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<long>(info.dwNumberOfProcessors);
}

namespace zeksim {

namespace {

std::wstring Wide(const std::string &text)
{
    return zekhost::WideOfUtf8(text);
}

std::string Narrow(const std::wstring &wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(strlen(text.c_str()));
    return text;
}

DWORD Attributes(const std::string &path)
{
    return GetFileAttributesW(Wide(path).c_str());
}

// One word of a command line as the C runtime of the started program splits
// it again: quoted, with backslashes doubled before a quote.
void AppendQuoted(std::wstring *line, const std::wstring &word)
{
    if (!line->empty())
        *line += L' ';
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) {
        *line += word;
        return;
    }
    *line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line->append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        *line += c;
    }
    line->append(2 * backslashes, L'\\');
    *line += L'"';
}

// Starts the command with these standard handles; the process's handle, or
// null.
HANDLE Start(const std::vector<std::string> &command, HANDLE in, HANDLE out, HANDLE err)
{
    std::wstring line;
    for (const std::string &word : command)
        AppendQuoted(&line, Wide(word));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(Wide(command[0]).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

HANDLE Inheritable(HANDLE handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

// The program text kept from our standard input, from its start.
HANDLE InputHandle(int input)
{
    if (input < 0)
        return Inheritable(GetStdHandle(STD_INPUT_HANDLE));
    _lseek(input, 0, SEEK_SET);
    return Inheritable(reinterpret_cast<HANDLE>(_get_osfhandle(input)));
}

} // namespace

bool IsFile(const std::string &path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsDirectory(const std::string &path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool InPath(const std::string &program)
{
    wchar_t found[MAX_PATH];
    return SearchPathW(nullptr, Wide(program).c_str(), L".exe", MAX_PATH, found, nullptr) != 0;
}

bool RunsHere(const zekhost::Target &target, std::string *why)
{
    if (!IsArmTarget(target))
        return true;
    *why = "the " + target.name + " target runs under an ARM emulator: it and --cost need Linux with qemu-user";
    return false;
}

void PrepareConsole()
{
    // The text zek-sim writes is UTF-8, whatever code page the console has,
    // and its bytes are those of every other build: lines end in LF alone,
    // which the console, editors and a parent zek-sim reading the helper's
    // output all take as they are.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::string SelfPath()
{
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    if (length == 0 || length >= sizeof path / sizeof path[0])
        return "";
    std::string self = Narrow(std::wstring(path, length));
    for (char &c : self) {
        if (c == '\\')
            c = '/';
    }
    return self;
}

void ExecCommand(const std::vector<std::string> &command, int input)
{
    // No exec here: the command runs with our standard handles, and its exit
    // code becomes ours.
    fflush(stdout);
    fflush(stderr);
    const HANDLE process = Start(command, InputHandle(input), Inheritable(GetStdHandle(STD_OUTPUT_HANDLE)),
                                 Inheritable(GetStdHandle(STD_ERROR_HANDLE)));
    if (process == nullptr)
        return;
    WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    exit(static_cast<int>(code));
}

RunResult RunCommand(const std::vector<std::string> &command, int input, const Sink &, const Sink &output,
                     double seconds)
{
    RunResult result;
    SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0))
        return result;
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return result;
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    fflush(stdout);
    fflush(stderr);
    const HANDLE process = Start(command, InputHandle(input), outWrite, errWrite);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (process == nullptr) {
        result.err = "cannot run " + command[0] + "\n";
        result.status = 127;
        CloseHandle(outRead);
        CloseHandle(errRead);
        return result;
    }
    auto drain = [](HANDLE pipe, const Sink &sink, std::string *text) {
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            if (sink)
                sink(buffer, got);
            else
                text->append(buffer, got);
        }
    };
    std::thread errors(drain, errRead, Sink(), &result.err);
    std::thread outputs(drain, outRead, output, &result.out);
    const DWORD limit = seconds > 0 ? static_cast<DWORD>(seconds * 1000) + 1 : INFINITE;
    if (WaitForSingleObject(process, limit) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    }
    outputs.join();
    errors.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    result.status = result.timedOut ? -1 : static_cast<int>(code);
    return result;
}

} // namespace zeksim
