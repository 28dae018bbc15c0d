// Checking a module file before anything of it is mapped or run.
//
// A module file comes from anywhere: a cut download, the deliverable of
// another target, a directory named by mistake.  Each loader reads the file
// through ReadModuleFile and checks its bytes with CheckModuleBytes before it
// hands the file to the dynamic linker or maps it itself, so that a bad file
// gets a sentence naming what is wrong instead of a signal.
//
// What a file must be (docs/bad-input.md lists it for users):
//   - a regular file, not empty, at most kLargestModuleFile bytes;
//   - for an ELF target: little-endian, the target's class and machine, a
//     shared object, the target's ARM EABI version (when it has one) and
//     soft float; every program header, segment, section and the dynamic
//     section inside the file; the tables the dynamic section names inside
//     a loaded segment; every relocation aimed inside the loaded image;
//   - for the Windows target: what the PE reader and loader check (a PE32
//     i386 DLL, headers, sections and directories inside the image and the
//     file), and every section's raw data and the symbol table inside the
//     file.
#ifndef ZEK_HOST_MODULE_CHECK_H
#define ZEK_HOST_MODULE_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "targets.h"

namespace zekhost {

// Deliverables are tens of kilobytes; a development build with debugging
// information a few megabytes.  Anything larger is not a module.
constexpr size_t kLargestModuleFile = 64u << 20;

using ModuleFormat = ModuleFileForm::Format;

// What a target's module file must be, with the target's name for
// messages.  Every target is little-endian.
struct ModuleExpectation {
    std::string target;
    ModuleFileForm form{ModuleFormat::Elf, 0, 0, 0};
};

// The expectation of a target by its name, from the table of targets;
// false for an unknown name.
bool ModuleExpectationFor(const std::string &target, ModuleExpectation *expectation);

// The expectation of a Linux module for the machine this program runs on:
// the native target, and the only ELF modules the dlopen loader can load.
ModuleExpectation ThisMachineElf(const std::string &target);

// A machine's name as a person reads it ("ARM", "x86-64"; else its number).
std::string ElfMachineName(uint16_t machine);

// Reads a module file whole: false with "PATH: reason" when it is not a
// regular file, is empty or larger than kLargestModuleFile, or cannot be read.
// Never blocks on a device or a pipe.
bool ReadModuleFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error);

// Checks a module file's bytes against what the target needs: false with the
// reason (no path) when the file cannot be loaded safely.
bool CheckModuleBytes(const uint8_t *bytes, size_t size, const ModuleExpectation &expectation,
                      std::string *why);

// ReadModuleFile and CheckModuleBytes: false with "PATH: reason".
bool CheckModuleFile(const std::string &path, const ModuleExpectation &expectation,
                     std::vector<uint8_t> *bytes, std::string *error);

} // namespace zekhost

#endif
