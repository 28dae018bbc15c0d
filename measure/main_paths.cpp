// The main paths: one call along each way of every handler, the floor first;
// and the host they are called through.
#include <stdio.h>

#include "path_makers.h"

namespace zekpaths {

// Builds one call per way of each handler. The first entry has an empty mnemonic, which HandlerOf
// turns into the floor handler, so every other count can be read against it. Each wrap entry
// repeats the operands of the entry before it and adds kSelectWrapBit, so the two differ only in
// that bit.
std::vector<Path> MainPaths(ModuleHost &host)
{
    std::vector<Path> paths = {
        P("floor (empty handler)", "", {I(0), I(0), host.WordDest(kDest)}),
        P("MUL int*int->int", "MUL", {I(3), I(4), host.WordDest(kDest)}),
        P("MUL int*int->int overflow", "MUL", {I(300), I(300), host.WordDest(kDest)}),
        P("MUL int*int->int overflow wrap", "MUL", {I(300), I(300), host.WordDest(kDest)}, kSelectWrapBit),
        P("MUL int*int->single", "MUL", {I(32767), I(-32767), host.SingleDest(kDest)}),
        P("MUL single*single->int", "MUL", {F(2.7f), F(3.0f), host.WordDest(kDest)}),
        P("MUL single*single->single", "MUL", {F(2.7f), F(3.0f), host.SingleDest(kDest)}),
        P("MUL single*single->single overflow", "MUL", {F(1e20f), F(1e20f), host.SingleDest(kDest)}),
        P("MUL int*single->int", "MUL", {I(300), F(2.5f), host.WordDest(kDest)}),
        P("MUL int*int->int 100*7", "MUL", {I(100), I(7), host.WordDest(kDest)}),
        P("MUL single*single->single 2.5*3.25", "MUL", {F(2.5f), F(3.25f), host.SingleDest(kDest)}),
        P("MUL single*single->int 2.5*3.25", "MUL", {F(2.5f), F(3.25f), host.WordDest(kDest)}),
        P("DIV int/int->int", "DIV", {I(7), I(2), host.WordDest(kDest)}),
        P("DIV int/int->int overflow", "DIV", {I(-32768), I(-1), host.WordDest(kDest)}),
        P("DIV int/int->int overflow wrap", "DIV", {I(-32768), I(-1), host.WordDest(kDest)}, kSelectWrapBit),
        P("DIV int/0", "DIV", {I(7), I(0), host.WordDest(kDest)}),
        P("DIV int/int->single", "DIV", {I(1), I(3), host.SingleDest(kDest)}),
        P("DIV single/single->int", "DIV", {F(7.5f), F(2.0f), host.WordDest(kDest)}),
        P("DIV single/single->single", "DIV", {F(1.0f), F(3.0f), host.SingleDest(kDest)}),
        P("DIV single/single->single overflow", "DIV", {F(1e30f), F(1e-30f), host.SingleDest(kDest)}),
        P("DIV single/single->single 10/3", "DIV", {F(10.0f), F(3.0f), host.SingleDest(kDest)}),
        P("DIV single/single->int 10/3", "DIV", {F(10.0f), F(3.0f), host.WordDest(kDest)}),
        P("DIV single/int->int -3/4", "DIV", {F(-3.0f), I(4), host.WordDest(kDest)}),
        Ddv("DDV", 100000, 7, host),
        Ddv("DDV overflow", 1000000, 10, host),
        Ddv("DDV /0", 100000, 0, host),
        P("ABS int->int", "ABS", {I(-5), host.WordDest(kDest)}),
        P("ABS int -32768->int", "ABS", {I(-32768), host.WordDest(kDest)}),
        P("ABS int->single", "ABS", {I(-7), host.SingleDest(kDest)}),
        P("ABS single->int", "ABS", {F(-2.7f), host.WordDest(kDest)}),
        P("ABS single->single", "ABS", {F(-2.7f), host.SingleDest(kDest)}),
        P("SCL int->int", "SCL", {I(100), I(5000), I(3), host.WordDest(kDest)}),
        P("SCL int->single", "SCL", {I(100), I(3), I(0), host.SingleDest(kDest)}),
        P("SCL single->int", "SCL", {F(1.5f), I(10000), I(0), host.WordDest(kDest)}),
        P("SCL int->int negative half", "SCL", {I(-1), I(5000), I(0), host.WordDest(kDest)}),
        P("SCL single*single+single->single", "SCL", {F(1000.0f), F(5000.0f), F(100.0f), host.SingleDest(kDest)}),
        P("SCL single*single+single->int", "SCL", {F(1000.0f), F(5000.0f), F(100.0f), host.WordDest(kDest)}),
        P("SCL single*int+single->single inexact", "SCL", {F(1234.5f), I(3333), F(7.25f), host.SingleDest(kDest)}),
        P("SCP int->int", "SCP", {I(50), I(0), I(100), I(0), I(1000), host.WordDest(kDest)}),
        P("SCP int->int 0..4095 onto 0..32767", "SCP",
          {I(4000), I(0), I(4095), I(0), I(32767), host.WordDest(kDest)}),
        P("SCP int->int 4000..20000 onto -100..100", "SCP",
          {I(12345), I(4000), I(20000), I(-100), I(100), host.WordDest(kDest)}),
        P("SCP int->int exact half (double steps)", "SCP",
          {I(3), I(0), I(2), I(-10), I(-7), host.WordDest(kDest)}),
        P("SCP int->single", "SCP", {I(1), I(0), I(3), I(0), I(1), host.SingleDest(kDest)}),
        P("SCP single->single", "SCP",
          {F(12.5f), F(0.0f), F(100.0f), F(4.0f), F(20.0f), host.SingleDest(kDest)}),
        P("SCP single->single 4000..20000 onto 0..1000", "SCP",
          {F(10000.0f), F(4000.0f), F(20000.0f), F(0.0f), F(1000.0f), host.SingleDest(kDest)}),
        P("SCP single->single 4000..20000 onto 0..3000 inexact", "SCP",
          {F(12345.0f), F(4000.0f), F(20000.0f), F(0.0f), F(3000.0f), host.SingleDest(kDest)}),
        P("SCP single->int 4000..20000 onto 0..1000", "SCP",
          {F(10000.0f), F(4000.0f), F(20000.0f), F(0.0f), F(1000.0f), host.WordDest(kDest)}),
        P("SCP degenerate range", "SCP", {I(7), I(5), I(5), I(20), I(40), host.WordDest(kDest)}),
        P("DCD", "DCD", {I(7), host.WordDest(kDest)}),
        P("ENC one bit (0x8000)", "ENC", {I(-32768), host.WordDest(kDest)}),
        P("ENC all bits (0xFFFF)", "ENC", {I(-1), host.WordDest(kDest)}),
        P("ENC zero", "ENC", {I(0), host.WordDest(kDest)}),
        Sqc("SQCW stepping", "SQCW", 1, 0x0000, 4, 2, 0x00FF, 0x0003, host),
        Sqc("SQCW holding", "SQCW", 1, 0x8000, 4, 2, 0x00FF, 0x0003, host),
        Sqc("SQCW input false", "SQCW", 0, 0x8000, 4, 2, 0x00FF, 0x0003, host),
        Sqc("SQCF stepping", "SQCF", 1, 0x0000, 4, 2, 0x00FF, 0x0003, host),
        P("SWP 1 word", "SWP", {host.AddressOperand(kFile), I(1)}),
        P("SWP 128 words", "SWP", {host.AddressOperand(kFile), I(128)}),
        P("MUL input false", "MUL", {I(3), I(4), host.WordDest(kDest)}),
    };
    // This only works while "MUL input false" is the last entry; it has the same operands as the
    // first MUL path, so clearing enable here isolates the input-false way. Any path appended
    // after it would be disabled in its place.
    paths.back().enable = 0;
    return paths;
}

// Gets the host ready in a fixed order: load the module, start it, switch it to run mode, then
// load the floor handler from its own shared object into paths->floor, and finally seed memory.
// The first failure prints the path and the loader's error to stderr and returns false, so the
// later steps never run and the PathHost stays half set up.
bool Open(PathHost *paths, const std::string &modulePath, const std::string &floorPath)
{
    std::string error;
    if (!paths->host.Load(modulePath, &error)) {
        fprintf(stderr, "cannot load %s: %s\n", modulePath.c_str(), error.c_str());
        return false;
    }
    // Start comes before SetMode, and both come before any memory is seeded, so the words written
    // below are not touched by the start-up of the module.
    paths->host.Start(0);
    paths->host.SetMode(kModeRun); // the status block is held
    // The floor is found by the name ZEK_FLOOR_HANDLER_NAME, not through the module's table, so it
    // does not need a row there.
    if (!zekhost::LoadSharedFunction(floorPath, ZEK_FLOOR_HANDLER_NAME, &paths->floor, &error)) {
        fprintf(stderr, "cannot load %s: %s\n", floorPath.c_str(), error.c_str());
        return false;
    }
    // Fills 257 consecutive words of each file, addresses stepping by 2 bytes. Every word gets a
    // value unique to its index, and the two files use different bases: at i = 3, kFile + 6 holds
    // 0x1003 and kReferenceFile + 6 holds 0x2003. The SWP paths pass kFile with lengths up to 128
    // words.
    for (int i = 0; i < 257; ++i) {
        paths->host.SetWord(kFile + 2 * i, static_cast<uint16_t>(0x1000 + i));
        paths->host.SetWord(kReferenceFile + 2 * i, static_cast<uint16_t>(0x2000 + i));
    }
    return true;
}

// Picks the handler a path calls. An empty mnemonic selects the floor handler. Otherwise the
// mnemonic is looked up in the host's table, and a negative row gives nullptr, which callers must
// check before calling.
void *HandlerOf(PathHost *paths, const Path &path)
{
    if (path.mnemonic.empty())
        return paths->floor.address;
    const int row = paths->host.RowIndex(path.mnemonic);
    return row < 0 ? nullptr : paths->host.Handler(row);
}

// Runs before each call. The path's select value is written into the status word before
// BeforeCall, and it is written on every call, so a wrap bit set by one path is overwritten by the
// next path's own value.
void Prepare(PathHost *paths, const Path &path)
{
    paths->host.SetStatusWord(kStatusSelectWord, path.select);
    BeforeCall(paths, path);
}

} // namespace zekpaths
