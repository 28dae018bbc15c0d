// The targets: every deliverable our host loads, with what a host, a tool or
// a check needs to know of it.  The one list of them; zek-sim, zek-demo and
// the tests derive their names, places and texts from it.
#ifndef ZEK_HOST_TARGETS_H
#define ZEK_HOST_TARGETS_H

#include <stdint.h>

#include <string>
#include <vector>

namespace zekhost {

enum class Binding { Linux, Windows };

// What the module file must be before it is loaded.
struct ModuleFileForm {
    enum class Format { Elf, Pe } format;
    uint16_t machine;    // ELF e_machine, or the PE file header's Machine
    uint8_t elfClass;    // ELFCLASS32 (1) or ELFCLASS64 (2); 0 for PE
    uint8_t eabiVersion; // the ARM EABI version in e_flags' top byte; 0 for none
};

struct Target {
    std::string name;        // "native", "arm-eabi4", "arm-eabi5", "windows"
    Binding binding;
    bool isFloatLowByteOnly; // the module tests only the low byte of isFloat
    bool deliverable;        // a release file (else the development build's module)
    std::string moduleFile;  // its file, inside the dist directory
    std::string simulator;   // the zek-sim build that loads it: dist/tools/<simulator>/
    std::string emulator;    // the command that runs that build here; "" when none is needed
    ModuleFileForm form;
};

// Every target, in the order zek-sim --compare runs them.
const std::vector<Target> &Targets();

// The target of a name above; null, or false, for an unknown name.
const Target *TargetOf(const std::string &name);
bool TargetNamed(const std::string &name, Target *target);

// "native, arm-eabi4, arm-eabi5 or windows": the names of the targets
// `which` accepts, for usage and error texts.
std::string TargetNames(bool (*which)(const Target &) = nullptr);

// "libzek.so, zek.qrb.so or zek.qrb": the deliverables' files.
std::string DeliverableNames();

// The emulator command's words; empty when none is needed.
std::vector<std::string> EmulatorCommand(const Target &target);

} // namespace zekhost

#endif
