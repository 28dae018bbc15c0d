// The demonstration: loads one deliverable as a controller runtime would,
// lists its instruction table and shows the frame at work.
//
//   zek-demo MODULE [TARGET]
//
// The module is always named: the demonstration knows no place of its own to
// look for one.  Exit status: 0 done, 1 the module did not load, 2 a bad
// command line.
#include <stdio.h>

#include <string>

#include <CLI/CLI.hpp>

#include "tools/command_line.h"
#include "tools/flag_letters.h"

#include "host/host.h"
#include "host/module_version.h"

using zekhost::ModuleHost;
using zektools::FlagLetters;

namespace {

// Shows a message with its newline made visible where the binding puts it.
void ShowMessages(ModuleHost &host)
{
    // Prints one line per stored message; it is called after Init and again after SetMode, with
    // the records cleared in between.
    for (const std::string &text : host.messages) {
        std::string shown;
        // Each newline becomes the two characters backslash and n, so a message always prints on
        // one line: "ready\n" shows as "ready\n" with the break visible.
        for (char c : text)
            shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        printf("    message: \"%s\"\n", shown.c_str());
    }
    host.ClearRecords();
}

// Lists every one of the kTableEntries slots, including the empty ones, prefixed by its index.
void ListTable(ModuleHost &host)
{
    printf("  instruction table (%zu-byte entries):\n", host.EntrySize());
    for (int index = 0; index < kTableEntries; ++index) {
        zekhost::TableRow row = host.Row(index);
        // A row with no operands and no mnemonic is printed as an end-of-table slot; the loop goes
        // on, so any rows after it are still listed.
        if (row.operandCount == 0 && row.mnemonic.empty()) {
            printf("    %-2d (end of table)\n", index);
            continue;
        }
        printf("    %-2d %s\n", index, zekhost::DescribeRow(row).c_str());
    }
}

// One instruction of each family, with the status block held.
void RunInstructions(ModuleHost &host)
{
    // Every instruction writes its result to this same word, so each printf must read it before
    // the next call overwrites it.
    const uint32_t dest = ModuleHost::kUserDataOffset;
    // Zeroes the flags word first, so a flag left over from Init or SetMode is not read as MUL's.
    host.SetStatusWord(kStatusFlagsWord, 0);

    // 300 x 300 = 90000, above the signed 16-bit limit of 32767, so the line shows Dest as int16
    // next to the two math register words (90000 is 0x0001:0x5F90) and the overflow fault bit.
    host.CallHandler("MUL", 1, {ModuleHost::IntegerOperand(300), ModuleHost::IntegerOperand(300),
                                host.WordDest(dest)});
    printf("  MUL 300 x 300 -> Dest %d, flags %s, math register 0x%04X:0x%04X (%d), fault %s\n",
           static_cast<int16_t>(host.Word(dest)), FlagLetters(host.StatusWord(kStatusFlagsWord)).c_str(),
           host.StatusWord(kStatusMathHighWord), host.StatusWord(kStatusMathLowWord), host.MathRegister(),
           host.StatusWord(kStatusFaultWord) & kFaultOverflowBit ? "set" : "clear");
    // Divides the math register left by MUL, so it must run right after MUL; as a check, 90000 / 7
    // is about 12857.
    host.CallHandler("DDV", 1, {ModuleHost::IntegerOperand(7), host.WordDest(dest)});
    printf("  DDV math register / 7 -> Dest %d, flags %s\n", static_cast<int16_t>(host.Word(dest)),
           FlagLetters(host.StatusWord(kStatusFlagsWord)).c_str());

    // Operands are the input, its range 0..4095, the output range 0..32767, then the destination;
    // linearly, 4000 * 32767 / 4095 is about 32006.8.
    host.CallHandler("SCP", 1,
                     {ModuleHost::IntegerOperand(4000), ModuleHost::IntegerOperand(0),
                      ModuleHost::IntegerOperand(4095), ModuleHost::IntegerOperand(0),
                      ModuleHost::IntegerOperand(32767), host.WordDest(dest)});
    printf("  SCP 4000 in 0..4095 onto 0..32767 -> Output %d\n", static_cast<int16_t>(host.Word(dest)));

    // 0x0100 has only bit 8 set; Dest is printed unsigned.
    host.CallHandler("ENC", 1, {ModuleHost::IntegerOperand(0x0100), host.WordDest(dest)});
    printf("  ENC 0x0100 -> Dest %u, flags %s\n", host.Word(dest), FlagLetters(host.StatusWord(kStatusFlagsWord)).c_str());
}

std::string Usage()
{
    // ZEK_DEFAULT_TARGET is a string literal joined at compile time; the name lists come from the
    // host library.
    return "usage: zek-demo MODULE [TARGET]\n"
           "  MODULE   the deliverable to load: " + zekhost::DeliverableNames() + "\n"
           "  TARGET   " + zekhost::TargetNames() + " (default: " ZEK_DEFAULT_TARGET ", this host's)\n"
           "  --version  show zek-demo's version\n";
}

int UsageError(const std::string &message)
{
    fprintf(stderr, "zek-demo: %s\n%s", message.c_str(), Usage().c_str()); // usage in full: the demo is run by hand
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // The target keeps the built-in default when the second positional word is absent.
    std::string path, targetName = ZEK_DEFAULT_TARGET;
    CLI::App app("the demonstration", "zek-demo");
    // Positionals fill in declaration order: the first word is the module, the second is the
    // target.
    app.add_option("module", path);
    app.add_option("target", targetName);
    // -1 means go on; otherwise 0 after --help or --version, or 2 from UsageError.
    if (const int status = zektools::ParseCommandLine(app, argc, argv, Usage().c_str(), UsageError); status >= 0)
        return status;
    // The module positional is optional to the parser, so its absence is caught here and reported
    // as a usage error (status 2).
    if (path.empty())
        return UsageError("no module given");
    zekhost::Target target;
    if (!zekhost::TargetNamed(targetName, &target))
        return UsageError("unknown target " + targetName + " (" + zekhost::TargetNames() + ")");
    ModuleHost host(target);
    std::string error;
    // A module that fails to load exits with 1, which is kept apart from command-line errors (2).
    if (!host.Load(path, &error)) {
        fprintf(stderr, "zek-demo: %s\n", error.c_str());
        return 1;
    }
    printf("== %s (%s), module version: %s\n", path.c_str(), target.name.c_str(),
           zekhost::DescribeModuleVersion(path).c_str());
    // Only the Linux binding gets the host services handed over before the table is read.
    if (target.binding == zekhost::Binding::Linux)
        printf("  hand over the host services (command -2): %d\n", host.HandOver());
    ListTable(host);
    printf("  Init (options 0): %d\n", host.Init(0));
    ShowMessages(host);
    // kModeNames is indexed from kModeFault, so each mode value minus kModeFault gives its name.
    printf("  SetMode %s -> %s: %d\n", kModeNames[kModeProgram - kModeFault], kModeNames[kModeRun - kModeFault],
           host.SetMode(kModeRun));
    ShowMessages(host);
    RunInstructions(host);
    return 0;
}
