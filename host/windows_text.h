#ifndef ZEK_HOST_WINDOWS_TEXT_H
#define ZEK_HOST_WINDOWS_TEXT_H

// Windows only: paths and command lines go to the system as UTF-16.
#include <string>

namespace zekhost {

// UTF-8 text as the wide string the system's W functions take.
std::wstring WideOfUtf8(const std::string &text);

} // namespace zekhost

#endif
