// The release version a module file carries, read from the file itself, so
// that a file from anywhere shows its own version.
#ifndef ZEK_HOST_MODULE_VERSION_H
#define ZEK_HOST_MODULE_VERSION_H

#include <string>

namespace zekhost {

// The version stamped into the module file at `path` ("1.1.0"), or an empty
// string when the file carries none or cannot be read.
std::string ModuleFileVersion(const std::string &path);

// The same as a person reads it: the version, or "no version".
std::string DescribeModuleVersion(const std::string &path);

} // namespace zekhost

#endif
