#include "module_version.h"

#include <ctype.h>

#include <fstream>
#include <iterator>

namespace zekhost {

namespace {

// "MAJOR.MINOR.PATCH" followed by the terminating NUL, at `at`.
bool IsVersionAt(const std::string &bytes, size_t at, size_t *length)
{
    size_t end = at;
    for (int part = 0; part < 3; ++part) {
        const size_t digits = end;
        while (end < bytes.size() && isdigit(static_cast<unsigned char>(bytes[end])))
            ++end;
        if (end == digits || end - digits > 9 || end >= bytes.size())
            return false;
        if (bytes[end] != (part < 2 ? '.' : '\0'))
            return false;
        if (part < 2)
            ++end;
    }
    *length = end - at;
    return true;
}

} // namespace

// Every build of the module carries the plain string "zek VERSION"; it is
// searched for in the bytes rather than parsed out of the ELF note or the
// Windows resource, so the one reader serves all three file formats.
std::string ModuleFileVersion(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::string kPrefix("zek ", 4);
    for (size_t at = bytes.find(kPrefix); at != std::string::npos; at = bytes.find(kPrefix, at + 1)) {
        size_t length = 0;
        if (IsVersionAt(bytes, at + kPrefix.size(), &length))
            return bytes.substr(at + kPrefix.size(), length);
    }
    return "";
}

std::string DescribeModuleVersion(const std::string &path)
{
    const std::string version = ModuleFileVersion(path);
    return version.empty() ? "no version" : version;
}

} // namespace zekhost
