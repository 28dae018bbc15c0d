// Writes seed inputs for the fuzzers from the tables of cases: each known
// case of each instruction as one input of its handler fuzzer, plus a few
// command sequences for the sequence fuzzer; and for the module file check,
// each module file named, whole, cut and damaged.
//
//   zek-fuzz-seeds OUTDIR [MODULE...]    writes OUTDIR/<fuzzer>/seed-NNNN
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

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

Src F(float v)
{
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    return {bits, 1};
}

Src FB(uint32_t bits)
{
    return {bits, 1};
}

std::map<std::string, std::vector<std::vector<uint8_t>>> seeds;

// Status block presets.
struct Status {
    uint16_t flags = 0xFFFF;
    uint16_t select = 0;
    int32_t mathRegister = 0x13572468;
    uint16_t fault = 0;
};

void HandlerSeed(Instruction which, const std::vector<Src> &sources, uint32_t destIsFloat, Status status = {},
                 int32_t enable = 1, int32_t count = -100, const std::vector<uint16_t> &control = {0, 0, 0},
                 uint8_t repeat = 0, unsigned state = 0)
{
    Call call;
    call.which = which;
    call.enable = enable;
    call.count = count == -100 ? zekref::kOperandCounts[which] : count;
    const int n = zekref::kOperandCounts[which];
    size_t next = 0;
    for (int i = 0; i < n; ++i) {
        const zekref::OperandRole role = zekref::kRoles[which][i];
        if (role == zekref::kNumberOut || role == zekref::kWordOut) {
            call.isFloat[i] = destIsFloat;
        } else if (role == zekref::kNumberIn || role == zekref::kWordIn) {
            if (next < sources.size()) {
                call.values[i] = sources[next].value;
                call.isFloat[i] = sources[next].isFloat;
                ++next;
            }
        }
    }
    Writer out;
    out.U8(static_cast<uint8_t>(state));
    out.U32(0x5EED);
    uint16_t words[16] = {};
    words[kStatusFlagsWord] = status.flags;
    words[kStatusSelectWord] = status.select;
    words[kStatusMathLowWord] = static_cast<uint16_t>(static_cast<uint32_t>(status.mathRegister) & 0xFFFF);
    words[kStatusMathHighWord] = static_cast<uint16_t>(static_cast<uint32_t>(status.mathRegister) >> 16);
    words[kStatusFaultWord] = status.fault;
    for (uint16_t w : words)
        out.U16(w);
    zekfuzz::EncodeCall(call, &out);
    for (size_t i = 0; i < 3; ++i)
        out.U16(i < control.size() ? control[i] : 0);
    out.U8(repeat);
    std::string name = std::string("fuzz-") + zekref::kMnemonics[which];
    for (char &c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    seeds[name].push_back(out.bytes);
}

Status Select()
{
    Status s;
    s.select = kSelectWrapBit;
    return s;
}

Status MR(int32_t value)
{
    Status s;
    s.mathRegister = value;
    return s;
}

void ArithSeeds(Instruction which, const std::vector<std::pair<Src, Src>> &pairs)
{
    for (const auto &p : pairs) {
        HandlerSeed(which, {p.first, p.second}, 0);
        HandlerSeed(which, {p.first, p.second}, 0, Select());
        HandlerSeed(which, {p.first, p.second}, 1);
    }
    HandlerSeed(which, {I(3), I(4)}, 0, {}, 0);
    for (int count : {0, 2, 4})
        HandlerSeed(which, {I(3), I(4)}, 0, {}, 1, count);
    for (unsigned state = 3; state < 8; ++state)
        HandlerSeed(which, {I(3), I(4)}, 0, {}, 1, -100, {0, 0, 0}, 0, state);
}

void MakeSeeds()
{
    const float nan = __builtin_nanf("");
    ArithSeeds(zekref::kMUL, {{I(3), I(4)},         {I(181), I(181)},      {I(182), I(182)},
                              {I(300), I(300)},     {I(-32768), I(-1)},    {I(-32768), I(-32768)},
                              {I(-200), I(200)},    {I(0), I(-5)},         {I(-1), I(1)},
                              {F(2.7f), F(3.0f)},   {F(-2.7f), F(3.0f)},   {F(1e20f), F(1e20f)},
                              {F(1.8446744e19f), F(1.8446744e19f)},        {F(3.4028235e38f), F(1.0f)},
                              {F(1e-30f), F(1e-30f)}, {F(-1e-30f), F(1e-30f)}, {F(nan), I(1)},
                              {I(300), F(300.0f)}});
    ArithSeeds(zekref::kDIV, {{I(7), I(0)},        {I(-7), I(0)},         {I(0), I(0)},
                              {F(7.0f), F(0.0f)},  {F(-7.0f), F(-0.0f)},  {I(7), I(2)},
                              {I(-7), I(2)},       {I(7), I(-2)},         {I(-7), I(-2)},
                              {I(5), I(3)},        {I(-5), I(3)},         {I(8), I(5)},
                              {I(1), I(3)},        {I(2), I(3)},          {I(-2), I(3)},
                              {I(2), I(-3)},       {I(-1), I(3)},         {I(1), I(2)},
                              {I(-1), I(2)},       {I(1), I(-2)},         {I(3), I(2)},
                              {I(-3), I(2)},       {I(-5), I(2)},         {I(32767), I(-1)},
                              {I(-32768), I(1)},   {I(-32768), I(-1)},    {F(100000.0f), F(1.0f)},
                              {F(-100000.0f), F(1.0f)}, {F(98303.0f), F(3.0f)}, {F(-98303.0f), F(3.0f)},
                              {F(6.4f), F(0.5f)},  {F(7.5f), F(2.0f)},    {F(1.0f), F(3.0f)},
                              {F(-2.0f), F(3.0f)}, {F(1e30f), F(1e-30f)}, {F(-1e30f), F(1e-30f)},
                              {F(0.0f), F(5.0f)},  {F(nan), I(1)},        {I(1), F(nan)}});
    for (int32_t m : {0, 7, -7, 5, -5, 1, -1, 2, -2, 65535, 98303, 327665, -98303, -98305, 100000,
                      1000000, -1000000, -65538, INT32_MIN, INT32_MAX}) {
        for (int32_t s : {0, 1, -1, 2, -2, 3, -3, 7, 10}) {
            HandlerSeed(zekref::kDDV, {I(s)}, 0, MR(m));
        }
    }
    HandlerSeed(zekref::kDDV, {{7, 1}}, 1, MR(100000)); // isFloat not consulted
    HandlerSeed(zekref::kDDV, {I(3)}, 0, MR(100000), 1, -100, {0, 0, 0}, 1); // twice in a row
    for (Src s : {I(5), I(-5), I(32767), I(-32767), I(0), I(-32768), I(-7), F(-2.7f), F(2.7f), F(-0.9f),
                  F(-0.0f), F(40000.5f), F(-3.0e9f), F(nan), F(-0.0015f), FB(0x80000001u), FB(0xFF800000u)}) {
        HandlerSeed(zekref::kABS, {s}, 0);
        HandlerSeed(zekref::kABS, {s}, 1);
    }
    HandlerSeed(zekref::kABS, {I(-32768)}, 0, Status{0, 0, 0, 0});
    for (uint32_t v : {0x0000u, 0x0007u, 0x000Fu, 0x0010u, 0x001Fu, 0xFFF3u, 0xFFFFu}) {
        HandlerSeed(zekref::kDCD, {{v, 0}}, 0);
    }
    for (uint32_t v : {0x0000u, 0x0001u, 0x0002u, 0x0006u, 0x0003u, 0x0100u, 0x4000u, 0x8000u, 0x8001u, 0xFFFFu}) {
        HandlerSeed(zekref::kENC, {{v, 0}}, 0);
        HandlerSeed(zekref::kENC, {{v, 0}}, 0, Status{0, 0, 0, 0});
    }
    const std::vector<std::vector<Src>> scl = {
        {I(100), I(5000), I(3)}, {I(1), I(5000), I(0)},   {I(-1), I(5000), I(0)},    {I(3), I(5000), I(0)},
        {I(-3), I(5000), I(0)},  {I(1), I(4999), I(0)},   {I(-5000), I(1), I(0)},    {I(-4999), I(1), I(0)},
        {I(10), I(-5000), I(-3)}, {I(0), I(5000), I(0)},  {I(32767), I(20000), I(0)}, {I(20000), I(20000), I(0)},
        {I(32767), I(32767), I(32767)}, {I(-32768), I(-32768), I(0)}, {I(100), I(3), I(0)},
        {I(12345), I(10000), I(0)}, {F(1.0f), F(1.0f), I(0)}, {F(1.5f), I(10000), I(0)},
        {F(-2.5f), I(10000), I(0)}, {F(1.0e9f), I(10000), I(0)}, {F(3.0e9f), I(10000), I(0)},
        {F(-3.0e9f), I(10000), I(0)}, {FB(0xA4800000u), I(10000), F(0.5f)}};
    for (const auto &sources : scl) {
        HandlerSeed(zekref::kSCL, sources, 0);
        HandlerSeed(zekref::kSCL, sources, 1);
    }
    HandlerSeed(zekref::kSCL, scl[0], 0, {}, 1, 3);
    HandlerSeed(zekref::kSCL, scl[0], 0, {}, 1, -100, {0, 0, 0}, 0, 3); // no status block
    const std::vector<std::vector<Src>> scp = {
        {I(50), I(0), I(100), I(0), I(1000)},   {I(25), I(0), I(100), I(-10), I(10)},
        {I(4000), I(0), I(4095), I(0), I(32767)}, {I(3), I(0), I(6), I(10), I(0)},
        {I(25), I(100), I(0), I(0), I(1000)},   {I(150), I(0), I(100), I(0), I(1000)},
        {I(-50), I(0), I(100), I(0), I(1000)},  {I(7), I(5), I(5), I(20), I(40)},
        {I(7), I(0), I(10), I(20), I(20)},      {I(0), I(0), I(0), I(0), I(0)},
        {I(1), I(0), I(2), I(0), I(1)},         {I(-1), I(0), I(2), I(0), I(1)},
        {I(3), I(0), I(2), I(-10), I(-7)},      {I(1), I(0), I(2), I(-10), I(9)},
        {I(32767), I(0), I(1), I(0), I(2)},     {I(1), I(0), I(3), I(0), I(1)},
        {F(12.5f), I(0), I(100), F(4.0f), F(20.0f)}, {I(-32768), I(-32768), I(32767), I(0), I(1000)},
        {I(19), I(0), I(2), I(-10), I(1)},      {F(nan), I(0), I(1), I(0), I(1)},
        {I(1), I(0), I(1), F(1e30f), F(-3.4e38f)}};
    for (const auto &sources : scp) {
        HandlerSeed(zekref::kSCP, sources, 0);
        HandlerSeed(zekref::kSCP, sources, 1);
    }
    for (int count : {5, 7})
        HandlerSeed(zekref::kSCP, scp[0], 0, {}, 1, count);
    // Sequencer compare: mask, reference word, control element.
    for (Instruction which : {zekref::kSQCW, zekref::kSQCF}) {
        const std::vector<std::vector<uint16_t>> controls = {
            {0x0000, 4, 0},   {0x8000, 4, 1},   {0x0000, 4, 3},    {0x0000, 0, 0},   {0x0000, 255, 254},
            {0x0000, 256, 0}, {0x0000, 0xFFFF, 0}, {0x0000, 0x8000, 0}, {0x0000, 4, 256}, {0x0000, 4, 0xFFFF},
            {0x0000, 4, 200}, {0x0000, 4, 4},   {0x0800, 300, 2},  {0x0800, 4, 2},   {0x7FFF, 4, 0},
            {0x8000, 300, 2}};
        for (const auto &control : controls) {
            for (uint16_t mask : {0x00FF, 0x0000, 0xFFFF, 0x8000}) {
                HandlerSeed(which, {{mask, 0}, {0x0003, 0}}, 0, {}, 1, -100, control, 0);
            }
            HandlerSeed(which, {{0x00FF, 0}, {0x0003, 0}}, 0, {}, 1, -100, control, 1);
            HandlerSeed(which, {{0x00FF, 0}, {0x0003, 0}}, 0, {}, 0, -100, control, 0);
        }
        HandlerSeed(which, {{0x00FF, 0}, {0x0003, 0}}, 0, {}, 0, 5, {0x8100, 4, 2});
        HandlerSeed(which, {{0x00FF, 0}, {0x0003, 0}}, 0, {}, 0, 3, {0x8100, 4, 2});
        HandlerSeed(which, {{0x00FF, 0}, {0x0003, 0}}, 0, {}, 1, 3, {0x0000, 4, 2});
    }
    for (int32_t length : {0, 1, 2, 127, 128, 129, -1, -32768, 32767}) {
        HandlerSeed(zekref::kSWP, {I(length)}, 0);
        HandlerSeed(zekref::kSWP, {I(length)}, 0, {}, 1, -100, {0, 0, 0}, 1);
    }
    HandlerSeed(zekref::kSWP, {I(4)}, 0, {}, 0);
    HandlerSeed(zekref::kSWP, {I(4)}, 0, {}, 1, 3);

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
    MakeSeeds();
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
