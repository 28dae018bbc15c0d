// Writes the fuzzers' seed inputs: every row of the suite's case tables
// (case_seeds.h), a few command sequences for the sequence fuzzer, and for
// the module file check each module file named, whole, cut and damaged.
//
//   zek-fuzz-seeds OUTDIR [MODULE...]    writes OUTDIR/<fuzzer>/seed-NNNN
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "case_seeds.h"
#include "harness.h"

namespace {

using zekfuzz::Call;
using zekfuzz::Writer;
using zekref::Instruction;

struct Src {
    uint32_t value;
    uint32_t isFloat;
};

Src I(int32_t v)
{
    return {static_cast<uint16_t>(v), 0};
}

std::map<std::string, std::vector<std::vector<uint8_t>>> seeds;

// Sequences of frame commands, which no case table holds: the services
// handed over and withdrawn, Init's options, every mode, the status-block
// service giving null or another block, with calls in between.
void CommandSequenceSeeds()
{
    // Sequences: (kind, operands...) as sequence_fuzzer.cpp reads them.
    auto command = [](Writer *w, uint8_t kind, uint8_t mode, uint8_t options) {
        w->U8(0), w->U8(kind), w->U8(mode), w->U8(options), w->U8(0);
    };
    auto call = [](Writer *w, Instruction which, std::vector<Src> sources, uint32_t destIsFloat) {
        w->U8(1);
        w->U8(static_cast<uint8_t>(which));
        Call c;
        c.which = which;
        c.count = zekref::kOperandCounts[which];
        for (size_t i = 0; i < sources.size(); ++i)
            c.values[i] = sources[i].value, c.isFloat[i] = sources[i].isFloat;
        c.isFloat[zekref::kOperandCounts[which] - 1] = destIsFloat;
        zekfuzz::EncodeCall(c, w);
    };
    // Command kinds: 0 -2 with the table, 1 -2 with null, 2 -1, 7 Init, 8 Deinstall,
    // 10 nothing (3), 11 SetMode; mode kinds: value + 2.
    {
        Writer w;
        w.U32(1);
        command(&w, 0, 0, 0);          // hand-over
        command(&w, 7, 0, 0);          // Init
        command(&w, 11, 6, 0);         // RUN
        call(&w, zekref::kMUL, {I(300), I(300)}, 0);
        call(&w, zekref::kDDV, {I(7)}, 0);
        command(&w, 11, 3, 0);         // PROG
        call(&w, zekref::kENC, {I(6)}, 0);
        command(&w, 11, 4, 0);         // TEST
        call(&w, zekref::kDIV, {I(-7), I(2)}, 0);
        command(&w, 8, 0, 0);          // Deinstall
        call(&w, zekref::kABS, {I(-32768)}, 1);
        seeds["fuzz-sequence"].push_back(w.bytes);
    }
    {
        Writer w;
        w.U32(2);
        command(&w, 0, 0, 0);
        command(&w, 7, 0, 1);          // Init, auto-acquire
        call(&w, zekref::kENC, {I(2)}, 0);
        w.U8(2), w.U8(0);              // the service gives null
        command(&w, 11, 3, 0);
        command(&w, 11, 7, 0);         // RUN: the fetch fails
        call(&w, zekref::kENC, {I(2)}, 0);
        w.U8(2), w.U8(3);              // block B
        command(&w, 11, 1, 0);         // FAULT
        command(&w, 11, 7, 0);
        command(&w, 11, 2, 0);         // REM_PROG
        command(&w, 11, 5, 0);         // REM_TEST: fetches B
        call(&w, zekref::kMUL, {I(-200), I(200)}, 0);
        command(&w, 1, 0, 0);          // withdraw the services
        command(&w, 11, 3, 0);
        command(&w, 11, 6, 0);
        call(&w, zekref::kENC, {I(2)}, 0);
        seeds["fuzz-sequence"].push_back(w.bytes);
    }
    {
        Writer w;
        w.U32(3);
        command(&w, 2, 0, 0);          // table query first
        command(&w, 7, 0, 1);          // Init before the hand-over
        call(&w, zekref::kABS, {I(-5)}, 0);
        command(&w, 0, 0, 0);
        command(&w, 5, 0, 0);          // -65536: the table, then Init
        command(&w, 14, 0, 0);         // 0x10004 acts as SetMode
        command(&w, 13, 0, 0);         // 6 is unrecognised
        w.U8(4), w.U8(6);              // Released
        call(&w, zekref::kSQCW, {{0xFFFF, 0}, {0x1234, 0}}, 0);
        call(&w, zekref::kSWP, {{0, 0}, I(3)}, 0);
        seeds["fuzz-sequence"].push_back(w.bytes);
    }
}

// A module file whole, cut at every 64 bytes of its first kilobyte and at
// each eighth of it, and with each of its first 64 bytes and every 16th of
// its last kilobyte inverted in turn (headers lie at both ends of a file).
void ModuleSeeds(const std::vector<uint8_t> &file)
{
    std::vector<std::vector<uint8_t>> &out = seeds["fuzz-module"];
    out.push_back(file);
    const size_t eighth = std::max<size_t>(file.size() / 8, 1);
    for (size_t length = 0; length < file.size(); length += length < 1024 ? 64 : eighth)
        out.emplace_back(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
    for (size_t at = 0; at < file.size(); ++at) {
        const bool inTail = at + 1024 >= file.size() && at % 16 == 0;
        if (at >= 64 && !inTail)
            continue;
        std::vector<uint8_t> damaged = file;
        damaged[at] ^= 0xFF;
        out.push_back(damaged);
    }
}

bool ReadModule(const char *path, std::vector<uint8_t> *file)
{
    FILE *in = fopen(path, "rb");
    if (in == nullptr)
        return false;
    int c;
    while ((c = fgetc(in)) != EOF)
        file->push_back(static_cast<uint8_t>(c));
    fclose(in);
    return true;
}

bool WriteAll(const std::string &root)
{
    mkdir(root.c_str(), 0755);
    for (const auto &[name, inputs] : seeds) {
        const std::string dir = root + "/" + name;
        mkdir(dir.c_str(), 0755);
        for (size_t i = 0; i < inputs.size(); ++i) {
            char file[32];
            snprintf(file, sizeof file, "/seed-%04zu", i);
            FILE *out = fopen((dir + file).c_str(), "wb");
            if (!out)
                return false;
            fwrite(inputs[i].data(), 1, inputs[i].size(), out);
            fclose(out);
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUTDIR [MODULE...]\n", argv[0]);
        return 2;
    }
    for (const zekfuzz::Seed &seed : zekfuzz::SeedsFromCases())
        seeds[seed.fuzzer].push_back(seed.bytes);
    CommandSequenceSeeds();
    // Without a module file, two headers alone.
    seeds["fuzz-module"] = {{0x7F, 'E', 'L', 'F', 1, 1, 1}, {'M', 'Z'}};
    for (int i = 2; i < argc; ++i) {
        std::vector<uint8_t> file;
        if (!ReadModule(argv[i], &file)) {
            fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        ModuleSeeds(file);
    }
    if (!WriteAll(argv[1])) {
        fprintf(stderr, "cannot write seeds under %s\n", argv[1]);
        return 1;
    }
    size_t total = 0;
    for (const auto &entry : seeds)
        total += entry.second.size();
    printf("%zu seed inputs under %s\n", total, argv[1]);
    return 0;
}
