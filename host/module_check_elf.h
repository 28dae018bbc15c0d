// The ELF part of the module file check (module_check.h).
#ifndef ZEK_HOST_MODULE_CHECK_ELF_H
#define ZEK_HOST_MODULE_CHECK_ELF_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "module_check.h"

namespace zekhost {

// Whether the bytes are an ELF shared object the dynamic linker can load
// safely for the expected target; false with the reason.
bool CheckElf(const uint8_t *bytes, size_t size, const ModuleExpectation &expectation, std::string *why);

// A name read from a file, made safe to print: at most 40 characters, any
// byte outside printable ASCII as '?'.
std::string ShownName(const std::string &name);

} // namespace zekhost

#endif
