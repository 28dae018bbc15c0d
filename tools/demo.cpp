// The demonstration: loads one deliverable as a controller runtime would,
// lists its instruction table and shows the frame at work.
//
//   zek-demo [module-path [target]]
#include <stdio.h>

#include <string>

#include "host/host.h"

using zekhost::ModuleHost;

namespace {

const char *TypeName(uint16_t code)
{
    switch (code) {
    case kTypeWordIn: return "WordIn";
    case kTypeWordOut: return "WordOut";
    case kTypeNumberIn: return "NumberIn";
    case kTypeNumberOut: return "NumberOut";
    case kTypeWordFile: return "WordFile";
    case kTypeControl: return "Control";
    default: return "?";
    }
}

// Shows a message with its newline made visible where the binding puts it.
void ShowMessages(ModuleHost &host)
{
    for (const std::string &text : host.messages) {
        std::string shown;
        for (char c : text)
            shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        printf("    message: \"%s\"\n", shown.c_str());
    }
    host.ClearRecords();
}

void ListTable(ModuleHost &host)
{
    printf("  instruction table (%zu-byte entries):\n", host.EntrySize());
    for (int index = 0; index < kTableEntries; ++index) {
        zekhost::TableRow row = host.Row(index);
        if (row.operandCount == 0 && row.mnemonic.empty()) {
            printf("    %-2d (end of table)\n", index);
            continue;
        }
        printf("    %-2d %-5s %-27s", index, row.mnemonic.c_str(), row.description.c_str());
        for (int op = 0; op < row.operandCount; ++op) {
            const zekhost::OperandDescriptor &d = row.operands[static_cast<size_t>(op)];
            printf("%s %s (%s", op ? "," : "", d.label.c_str(), TypeName(d.typeCode));
            if (d.maxElements != 1)
                printf(", up to %u words", d.maxElements);
            printf(")");
        }
        printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::string path = argc > 1 ? argv[1] : ZEK_DEFAULT_MODULE;
    const std::string targetName = argc > 2 ? argv[2] : ZEK_DEFAULT_TARGET;
    zekhost::Target target;
    if (!zekhost::TargetNamed(targetName, &target)) {
        fprintf(stderr, "zek-demo: unknown target %s\n", targetName.c_str());
        return 2;
    }
    ModuleHost host(target);
    std::string error;
    if (!host.Load(path, &error)) {
        fprintf(stderr, "zek-demo: %s\n", error.c_str());
        return 1;
    }
    printf("== %s (%s)\n", path.c_str(), target.name.c_str());
    if (target.binding == zekhost::Binding::Linux)
        printf("  hand over the host services (command -2): %d\n", host.HandOver());
    ListTable(host);
    printf("  Init (options 0): %d\n", host.Init(0));
    ShowMessages(host);
    printf("  SetMode PROG -> RUN: %d\n", host.SetMode(4));
    ShowMessages(host);
    return 0;
}
