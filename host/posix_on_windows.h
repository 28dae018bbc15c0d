// The few POSIX names the host and the simulator use, given their meaning on
// Windows (MinGW-w64): included before every source of the Windows builds of
// zek-sim, so that the sources themselves stay one body for every build.
#ifndef ZEK_HOST_POSIX_ON_WINDOWS_H
#define ZEK_HOST_POSIX_ON_WINDOWS_H

#if defined(_WIN32)
// gmtime_r and the other reentrant forms of the C library's time functions.
#define _POSIX_THREAD_SAFE_FUNCTIONS 200112L
#include <fcntl.h>
#include <sys/stat.h>

// Files are opened as bytes: no line-end translation (programs with CRLF
// line ends are read as they are, and module files are binary).  Opening
// blocks on no pipe here, and no descriptor is inherited by a child process
// unless made so.
#define O_NONBLOCK 0
#define O_CLOEXEC _O_BINARY

#if !defined(S_ISLNK)
#define S_ISLNK(mode) 0
#endif
#if !defined(S_ISSOCK)
#define S_ISSOCK(mode) 0
#endif

#define _SC_NPROCESSORS_ONLN 84
#ifdef __cplusplus
extern "C" long zek_sysconf(int name);
#define sysconf zek_sysconf
#endif
#endif

#endif
