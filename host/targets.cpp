#include "targets.h"

#include <sstream>

// The emulator commands come from cmake/emulators.conf, through the build.
#if !defined(ZEK_EMULATOR_ARM) || !defined(ZEK_EMULATOR_I386)
#error "the build defines ZEK_EMULATOR_ARM and ZEK_EMULATOR_I386 (cmake/emulators.cmake)"
#endif
// The module files and tool directories come from cmake/targets.conf.
#if !defined(ZEK_MODULE_FILE_ARM_EABI4) || !defined(ZEK_TOOLS_DIR_WINDOWS)
#error "the build defines ZEK_MODULE_FILE_* and ZEK_TOOLS_DIR_* (cmake/targets.cmake)"
#endif

namespace zekhost {

namespace {

constexpr uint16_t kElfMachineArm = 40;
constexpr uint16_t kElfMachineX86_64 = 62;
constexpr uint16_t kPeMachineI386 = 0x14C;
constexpr uint8_t kElfClass32 = 1;
constexpr uint8_t kElfClass64 = 2;

using Format = ModuleFileForm::Format;

// What differs in zek-sim on Windows: the development module is a Windows
// x86-64 DLL, the windows target's helper runs without an emulator, and no
// ARM emulator is at hand (the simulator says so when one is asked for).
#if defined(_WIN32)
constexpr uint16_t kPeMachineAmd64 = 0x8664;
const char kNativeModuleFile[] = ZEK_MODULE_FILE_NATIVE_WINDOWS;
constexpr ModuleFileForm kNativeForm = {Format::Pe, kPeMachineAmd64, 0, 0};
const char kArmEmulator[] = "";
const char kI386Emulator[] = "";
#else
const char kNativeModuleFile[] = ZEK_MODULE_FILE_NATIVE;
constexpr ModuleFileForm kNativeForm = {Format::Elf, kElfMachineX86_64, kElfClass64, 0};
const char kArmEmulator[] = ZEK_EMULATOR_ARM;
const char kI386Emulator[] = ZEK_EMULATOR_I386;
#endif

} // namespace

const std::vector<Target> &Targets()
{
    static const std::vector<Target> targets = {
        // The development build's module, named so that nobody takes it for
        // a deliverable.
        {"native", Binding::Linux, false, false, kNativeModuleFile, ZEK_TOOLS_DIR_NATIVE, "", kNativeForm},
        {"arm-eabi4", Binding::Linux, false, true, ZEK_MODULE_FILE_ARM_EABI4, ZEK_TOOLS_DIR_ARM_EABI4, kArmEmulator,
         {Format::Elf, kElfMachineArm, kElfClass32, 4}},
        {"arm-eabi5", Binding::Linux, true, true, ZEK_MODULE_FILE_ARM_EABI5, ZEK_TOOLS_DIR_ARM_EABI5, kArmEmulator,
         {Format::Elf, kElfMachineArm, kElfClass32, 5}},
        {"windows", Binding::Windows, false, true, ZEK_MODULE_FILE_WINDOWS, ZEK_TOOLS_DIR_WINDOWS, kI386Emulator,
         {Format::Pe, kPeMachineI386, 0, 0}},
    };
    return targets;
}

const Target *TargetOf(const std::string &name)
{
    for (const Target &known : Targets()) {
        if (known.name == name)
            return &known;
    }
    return nullptr;
}

bool TargetNamed(const std::string &name, Target *target)
{
    const Target *known = TargetOf(name);
    if (known != nullptr)
        *target = *known;
    return known != nullptr;
}

namespace {

// "a, b or c"
std::string Enumeration(const std::vector<std::string> &names)
{
    std::string text;
    for (size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
    return text;
}

} // namespace

std::string TargetNames(bool (*which)(const Target &))
{
    std::vector<std::string> names;
    for (const Target &target : Targets()) {
        if (which == nullptr || which(target))
            names.push_back(target.name);
    }
    return Enumeration(names);
}

std::string DeliverableNames()
{
    std::vector<std::string> files;
    for (const Target &target : Targets()) {
        if (target.deliverable)
            files.push_back(target.moduleFile);
    }
    return Enumeration(files);
}

std::vector<std::string> EmulatorCommand(const Target &target)
{
    std::vector<std::string> words;
    std::istringstream in(target.emulator);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

} // namespace zekhost
