// What zek-sim does differently on Linux and on Windows, in one place:
// files and paths, finding programs, starting a target's simulator and
// waiting for it.  platform_posix.cpp and platform_windows.cpp implement it;
// everything else is the same code for every build.
#ifndef ZEK_SIM_PLATFORM_H
#define ZEK_SIM_PLATFORM_H

#include <string>

#include "host/targets.h"

namespace zeksim {

#if defined(_WIN32)
constexpr const char kPathSeparators[] = "/\\";
constexpr const char kExecutableSuffix[] = ".exe";
#else
constexpr const char kPathSeparators[] = "/";
constexpr const char kExecutableSuffix[] = "";
#endif
// Said after "qemu-arm is not installed" or a missing ARM C library, and
// after "qemu-i386 is not installed".
constexpr const char kArmEmulatorPackages[] =
    ": the ARM targets need Debian's qemu-user and libc6-armel-cross (apt-get install qemu-user "
    "libc6-armel-cross)";
constexpr const char kI386EmulatorPackage[] =
    ": the windows target needs Debian's qemu-user (apt-get install qemu-user)";

bool IsFile(const std::string &path);
bool IsDirectory(const std::string &path);

// Whether a program of that name lies in a directory of PATH.
bool InPath(const std::string &program);

// Whether this build can run the target's programs at all; false with `why`
// filled when it cannot (the ARM targets on Windows).
bool RunsHere(const zekhost::Target &target, std::string *why);

// Sets the console up for the program's output (UTF-8 text, whatever the
// console's code page); called once at the start.
void PrepareConsole();

} // namespace zeksim

#endif
