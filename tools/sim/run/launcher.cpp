/*
 * Decides, for a target name, which deliverable module it loads and which program runs it. A
 * target whose simulator place matches that of this build's default target runs in this process;
 * any other gets its emulator command followed by the cross-built zek-sim under
 * dist/tools/<simulator>/. The dist directory is --dist, or else it is derived from this
 * executable's own path. TargetCommand joins ModulePath and TargetRunner and adds the target, the
 * module, the options passed on and the program; any failing step returns "" or false and fills
 * why.
 */
#include "tools/sim/run/launcher.h"

#include "tools/sim/platform.h"

namespace zeksim {

namespace {

using zekhost::Target;

// Whether `directory` is the place of some target's simulator in dist/tools/.
bool IsSimulatorPlace(const std::string &directory)
{
    for (const Target &target : zekhost::Targets()) {
        if (target.simulator == directory)
            return true;
    }
    return false;
}

std::string Dirname(const std::string &path)
{
    // "a/b/c" gives "a/b", "c" gives "." and "/c" gives "/".
    const size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The dist directory this executable was installed into: dist/tools/<host>/
// in a build's dist/, or the top of an unpacked zek-sim archive, which holds
// tools/<host>/ beside it; "" for neither.
std::string InstalledDist()
{
    // For .../dist/tools/arm/zek-sim, provided some target's simulator place is "arm", host is
    // "arm" and tools ends in "tools", so .../dist is returned.
    const std::string self = Dirname(SelfPath());
    const std::string host = Basename(self);
    const std::string tools = Dirname(self);
    if (IsSimulatorPlace(host) && Basename(tools) == "tools")
        return Dirname(tools);
    // The unpacked-archive case: this executable's directory itself holds tools/<simulator of the
    // default target>.
    const Target *own = zekhost::TargetOf(ZEK_DEFAULT_TARGET);
    if (own != nullptr && IsDirectory(self + "/tools/" + own->simulator))
        return self;
    return "";
}

} // namespace

std::string Basename(const std::string &path)
{
    const size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const std::vector<std::string> &AllTargets()
{
    // Built once on first use and then kept, in the order zekhost::Targets() lists them.
    static const std::vector<std::string> targets = [] {
        std::vector<std::string> names;
        for (const Target &target : zekhost::Targets())
            names.push_back(target.name);
        return names;
    }();
    return targets;
}

bool IsArmTarget(const Target &target)
{
    return target.simulator == "arm";
}

std::string TargetList(TargetListKind kind)
{
    std::string list;
    for (const Target &target : zekhost::Targets()) {
        if (kind == kArmOnly && !IsArmTarget(target))
            continue;
        list += (list.empty() ? "" : ", ") + target.name;
        if (kind == kMarkDefault && target.name == ZEK_DEFAULT_TARGET)
            list += " (default)";
    }
    return list;
}

bool RunsInProcess(const std::string &target)
{
    // This build loads the deliverables of the targets whose simulator it is.
    const Target *place = zekhost::TargetOf(target);
    const Target *self = zekhost::TargetOf(ZEK_DEFAULT_TARGET);
    // Both names must be known targets; an unknown name never runs in this process.
    return place != nullptr && self != nullptr && place->simulator == self->simulator;
}

namespace {

// The dist directory: --dist, or the one this executable was installed into.
std::string DistDirectory(const LaunchSettings &settings, std::string *why)
{
    const std::string dist = settings.dist.empty() ? InstalledDist() : settings.dist;
    if (dist.empty())
        *why = "zek-sim lies outside a dist/tools/<host>/ directory: give --dist DIR or --module PATH";
    return dist;
}

} // namespace

std::string ModulePath(const std::string &target, const LaunchSettings &settings, std::string *why)
{
    const Target *place = zekhost::TargetOf(target);
    if (place == nullptr) {
        *why = "unknown target " + target + " (" + zekhost::TargetNames() + ")";
        return "";
    }
    // A target this system cannot run is said so before any file is sought.
    if (!RunsHere(*place, why))
        return "";
    // An explicit --module is used without checking that the file exists.
    if (!settings.module.empty())
        return settings.module;
    const std::string dist = DistDirectory(settings, why);
    if (dist.empty())
        return "";
    const std::string path = dist + "/" + place->moduleFile;
    if (!IsFile(path)) {
        *why = path + " not found";
        return "";
    }
    return path;
}

bool TargetRunner(const std::string &target, const LaunchSettings &settings,
                  std::vector<std::string> *command, std::string *why)
{
    // TargetCommand calls ModulePath first, which stops an unknown target, so place is only
    // dereferenced after that check.
    const Target *place = zekhost::TargetOf(target);
    command->clear();
    if (RunsInProcess(target)) {
        // In process, the command is this executable alone, and neither dist nor the emulator is
        // needed.
        command->push_back(SelfPath());
        return true;
    }
    const std::string dist = DistDirectory(settings, why);
    if (dist.empty())
        return false;
    if (!RunsHere(*place, why))
        return false;
    const std::string runner = dist + "/tools/" + place->simulator + "/zek-sim" + kExecutableSuffix;
    if (!IsFile(runner)) {
        *why = runner + " not found";
        return false;
    }
    const std::vector<std::string> emulator = zekhost::EmulatorCommand(*place);
    const bool arm = IsArmTarget(*place);
    // An empty emulator command means the runner is started directly; otherwise its first word has
    // to be found on PATH.
    if (!emulator.empty() && !InPath(emulator[0])) {
        *why = emulator[0] + " is not installed" + (arm ? kArmEmulatorPackages : kI386EmulatorPackage);
        return false;
    }
    // The ARM simulator runs on the ARM C library, in the emulator's -L
    // directory (the i386 one is linked statically).
    for (size_t k = 1; arm && k + 1 < emulator.size(); ++k) {
        if (emulator[k] == "-L" && !IsDirectory(emulator[k + 1])) {
            *why = emulator[k + 1] + " is missing" + kArmEmulatorPackages;
            return false;
        }
    }
    *command = emulator;
    command->push_back(runner);
    return true;
}

bool TargetCommand(const std::string &target, const LaunchSettings &settings,
                   const std::string &program, std::vector<std::string> *command, std::string *why)
{
    const std::string module = ModulePath(target, settings, why);
    // The module is sought first, so its error is the one reported when both the module and the
    // runner are missing.
    if (module.empty() || !TargetRunner(target, settings, command, why))
        return false;
    command->push_back("--target");
    command->push_back(target);
    command->push_back("--module");
    command->push_back(module);
    for (const std::string &option : settings.passOn)
        command->push_back(option);
    // The program follows "--", so a name that begins with a dash is not read as an option.
    if (!program.empty()) {
        command->push_back("--");
        command->push_back(program);
    }
    return true;
}

} // namespace zeksim
