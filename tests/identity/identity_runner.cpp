// Runs one generated set of handler calls through this build's host and
// deliverable and prints, for each case, every byte of controller data the
// call changed (status block included).  The outputs of all builds must be
// byte-identical; tests/identity/compare.sh compares them.
//
//   zek-identity --seed S --count N [--write-cases FILE] [--check]
//   zek-identity --cases FILE [--check]
//   (and --module PATH --target NAME to run another deliverable)
//
// --check also compares every case with the reference model
// (reference), on this build's isFloat rule.
//
// The generator uses only integer arithmetic, so every build that generates
// from a seed gets the same cases; isFloat is always 0 or 1 (the builds
// legitimately differ on isFloat words whose low byte is 0).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "reference.h"
#include "split_mix.h"

#ifndef ZEK_IDENTITY_MODULE
// Build-time defaults for the deliverable and the target. The --module and --target options
// replace them at run time.
#define ZEK_IDENTITY_MODULE ""
#endif
#ifndef ZEK_IDENTITY_TARGET
#define ZEK_IDENTITY_TARGET "native"
#endif

namespace {

using zekhost::ModuleHost;

// Where things lie in controller data.
enum : uint32_t {
    // The output operands (number and word) all point at kDest. The first file operand points at
    // kFileA and any later one at kFileB. The control operand points at kControl plus the case's
    // misalign (0 to 3), so its words can start on an odd byte.
    kDest = 0x100,
    kFileA = 0x200,
    kFileB = 0x400,
    kControl = 0x600,
    // Fill and Prepare rewrite 0x100 to 0x6FF before each case, so a case's inputs do not depend
    // on what earlier cases wrote there.
    kFilledEnd = 0x700, // 0x100 up to here is refilled for every case
    // The reference is compared over bytes below kImageSize. main refreshes its snapshot of them
    // for every case, while a change above it is reported once and then kept.
    kImageSize = 0x800,
};

// The fields are 32-bit words with no padding between them. Format and Parse walk them as one
// array starting at row, so their declaration order is the column order of a case file.
struct Case {
    uint32_t row, enable, count;
    uint32_t values[6], isFloat[6];
    uint32_t misalign;
    uint32_t flags, select, mr6, mr7, fault;
    uint32_t control[3];
    uint32_t seed;
};

// Counted in declaration order: 3 + 12 + 1 + 5 + 3 + 1 = 25 words. The static_assert after Parse
// ties this count to sizeof(Case).
constexpr int kCaseFields = 3 + 12 + 1 + 5 + 3 + 1;

// U32 and Below each draw one Next() and keep its high 32 bits. Below(n) takes them modulo n, so n
// must be nonzero. Pick indexes a fixed array through Below. Every draw advances the generator, so
// adding or moving a draw in Generate or MakeApartBy33 changes every later case for the same seed.
struct Random : SplitMix64 {
    uint32_t U32() { return static_cast<uint32_t>(Next() >> 32); }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) % n); }
    template <typename T, size_t N> T Pick(const T (&list)[N]) { return list[Below(N)]; }
};

// Single bit patterns: both zeros, subnormals, infinities, NaNs (quiet,
// signalling, with payloads), halves, the 16- and 32-bit limits, the single
// range and its limit products.
const uint32_t kSpecialSingles[] = {
    0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x807FFFFF, 0x00400000, 0x00800000,
    0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7F800001, 0x7FBFFFFF, 0xFFFFFFFF, 0x7FC12345,
    0x3F000000, 0xBF000000, 0x3FC00000, 0xBFC00000, 0x40200000, 0xC0200000, 0x3EFFFFFF, 0x3F000001,
    0x3F800000, 0xBF800000, 0x46FFFE00, 0x46FFFF00, 0x47000000, 0xC7000000, 0x47000080, 0x477FFF00,
    0x47800000, 0x4F000000, 0xCF000000, 0x4EFFFFFF, 0xCF000001, 0x4F800000, 0x5F800000, 0x60AD78EC,
    0x7F7FFFFF, 0xFF7FFFFF, 0x0DA24260, 0x8DA24260, 0x40400000, 0x402CCCCD, 0xC02CCCCD, 0x3F666666,
    0x471C4000, 0x47BFFF80, 0x4E6E6B28, 0x4F32D05E, 0xCF32D05E, 0x38D1B717, 0x461C4000, 0xA4800000,
    0x414C0000, 0x3ECCCCCD, 0x7149F2CA, 0x0C01CEB3, 0xBACE0000, 0x471C4080, 0x46FFFF80};

// Operand values chosen for the number-in integer path and for word inputs. Only their low 16 bits
// are used, so -1 becomes 0xFFFF.
const int32_t kSpecialIntegers[] = {0,     1,     -1,     2,     -2,     3,     -3,    5,     -5,    7,
                                    -7,    181,   182,    200,   -200,   255,   256,   300,   1000,  4095,
                                    4999,  5000,  -4999,  -5000, 10000,  -10000, 16384, 20000, 32766, 32767,
                                    -32767, -32768, -32766, 100,  50,     25,    150,   -50,   12345, 0x7F00};

// Values for the 32-bit math register pair (mr6 low, mr7 high). main's generator adds -2 to +2 to
// them to reach each neighbour as well.
const int32_t kSpecialDividends[] = {0,     1,      -1,      7,       -7,      65535,  65536,   -65536,
                                     98303, -98303, -98305,  327665,  100000,  1000000, -1000000, -65538,
                                     INT32_MIN, INT32_MAX, INT32_MIN + 1, 1073741824, 90000, -40000, 33124, 32768};

// Draws a number-in operand and sets *isFloat to match how the value was made. Two draws in five
// give a special single, one a single built from an integer, one a table integer marked as an
// integer, and the last a random word that is marked float one time in eight.
uint32_t NumberValue(Random *r, uint32_t *isFloat)
{
    switch (r->Below(5)) {
    case 0:
    case 1:
        *isFloat = 1;
        // One time in four, the low two bits are XORed with 0, 1 or 2. For example, 0x3F800000
        // becomes 0x3F800002, a neighbour two units in the last place away.
        return r->Pick(kSpecialSingles) ^ (r->Below(4) == 0 ? r->Below(3) : 0);
    case 2: {
        *isFloat = 1;
        // An integer or a half of moderate size, as a single.
        const uint32_t whole = r->Below(140000);
        // whole runs from 0 to 139999, so v runs from -70000 to 69999.5. Twice any such value
        // stays under 2^24, so each one is exact in a single.
        const float v = (static_cast<float>(whole) - 70000.0f) + (r->Below(2) ? 0.5f : 0.0f);
        uint32_t bits;
        memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    case 3:
        *isFloat = 0;
        // The low half holds the table integer (-2 gives 0xFFFE) and the high half is random.
        return static_cast<uint16_t>(r->Pick(kSpecialIntegers)) | (r->U32() & 0xFFFF0000u);
    default:
        *isFloat = r->Below(8) == 0 ? 1 : 0;
        return r->U32();
    }
}

// A 16-bit control word. One time in three it is an edge value cut to 16 bits (-32768 gives
// 0x8000). Otherwise it is below 260, or any 16-bit value one time in four.
uint16_t ControlNumber(Random *r)
{
    static const int32_t kEdges[] = {-1, 0, 1, 2, 3, 4, 5, 254, 255, 256, 300, -32768, 0x7FFF};
    if (r->Below(3) == 0)
        return static_cast<uint16_t>(r->Pick(kEdges));
    return static_cast<uint16_t>(r->Below(r->Below(4) == 0 ? 65536 : 260));
}

// Builds one case. The row is uniform over the reference's instructions, and each operand is drawn
// by the role the reference's table gives it. Operands past the row's count are drawn as word
// inputs.
Case Generate(Random *r)
{
    Case c{};
    c.row = r->Below(zekref::kInstructionCount);
    const uint32_t enableKind = r->Below(40);
    // The enable is 1 except one time in 40 each, when it is 0 or a random word.
    c.enable = enableKind == 0 ? 0 : enableKind == 1 ? r->U32() : 1;
    const int tableCount = zekref::kOperandCounts[c.row];
    // One time in 40 the count is wrong on purpose. Below(11) - 1 wraps to 0xFFFFFFFF when Below
    // returns 0, which main passes as the int32 -1; otherwise it is 0 to 9.
    c.count = r->Below(40) == 0 ? r->Below(11) - 1 : static_cast<uint32_t>(tableCount);
    for (int i = 0; i < 6; ++i) {
        // Roles that are neither number in nor number out fall to the default branch: word inputs,
        // files, control operands and unused operands.
        switch (i < tableCount ? zekref::kRoles[c.row][i] : zekref::kWordIn) {
        case zekref::kNumberIn:
            c.values[i] = NumberValue(r, &c.isFloat[i]);
            break;
        // An output's prior contents do not matter, since it points at kDest. Only its isFloat
        // flag is drawn.
        case zekref::kNumberOut:
            c.isFloat[i] = r->Below(2);
            c.values[i] = r->U32();
            break;
        default:
            c.isFloat[i] = r->Below(2);
            // SWP's second operand is a 16-bit word from -1 to 129 (the -1 as 0xFFFF), or a
            // control number one time in four.
            if (c.row == zekref::kSWP && i == 1)
                c.values[i] = static_cast<uint16_t>(r->Below(4) == 0 ? ControlNumber(r) : r->Below(131) - 1);
            else if (r->Below(4) == 0)
                c.values[i] = static_cast<uint16_t>(r->Pick(kSpecialIntegers));
            else
                c.values[i] = r->U32();
            break;
        }
    }
    c.misalign = r->Below(4);
    static const uint16_t kFlags[] = {0x0000, 0xFFFF, 0xFFF0, 0x000F};
    c.flags = r->Below(2) ? r->Pick(kFlags) : static_cast<uint16_t>(r->U32());
    // The wrap bit is set half the time. The other 15 bits are random half the time and zero
    // otherwise, and nothing lies above bit 15.
    c.select = (r->Below(2) ? uint32_t{kSelectWrapBit} : 0u) | (r->Below(2) ? (r->U32() & 0xFFFFu & ~kSelectWrapBit) : 0u);
    // Half the time this is a special dividend plus -2 to +2. Otherwise it is a random word
    // shifted right 0 to 31 places, so every magnitude occurs.
    const int32_t mr = r->Below(2) ? r->Pick(kSpecialDividends) + static_cast<int32_t>(r->Below(5)) - 2
                                   : static_cast<int32_t>(r->U32() >> r->Below(32));
    // Splits the value into two 16-bit words: 98303 (0x17FFF) gives mr6 = 0x7FFF and mr7 = 0x0001.
    c.mr6 = static_cast<uint32_t>(mr) & 0xFFFFu;
    c.mr7 = static_cast<uint32_t>(mr) >> 16;
    // The fault word is 0 half the time, otherwise random 16 bits with the overflow bit always
    // clear.
    c.fault = r->Below(2) ? 0u : static_cast<uint16_t>(r->U32() & 0xFFFFu & ~kFaultOverflowBit);
    static const uint16_t kStatus[] = {0x0000, 0x8000, 0x0800, 0x7FFF, 0x8100, 0xA000};
    // control[0] is a status word from the list or random 16 bits. The other two are control
    // numbers.
    c.control[0] = r->Below(2) ? r->Pick(kStatus) : static_cast<uint16_t>(r->U32());
    c.control[1] = ControlNumber(r);
    c.control[2] = ControlNumber(r);
    // Seeds Fill, so the bytes around the operands differ from case to case but are fixed by the
    // case line.
    c.seed = r->U32();
    return c;
}

// SCL and SCP whose double steps add or subtract operands exactly 33 binary
// places apart (where a lost guard bit once changed results on ARM):
// SCP of 1 on 0..1 onto 1..ScaleMax for ScaleMax in 0x2F000000..0x2F7FFFFF;
// lines whose ScaleMax lies 33 places below ScaleMin; SCL of a single Source
// at Rate 10000 (so that Source x Rate / 10000 is Source) plus an Offset 33
// places below or above.
void MakeApartBy33(Random *r, Case *c)
{
    // kind 0 and 1 make SCP cases and kind 2 makes SCL cases, one third each. Fields not set here
    // (flags, control, seed, later values) keep what Generate drew.
    const uint32_t kind = r->Below(3);
    c->enable = 1;
    c->row = kind == 2 ? zekref::kSCL : zekref::kSCP;
    c->count = static_cast<uint32_t>(zekref::kOperandCounts[c->row]);
    const uint32_t sign = r->Below(2) != 0 ? 0x80000000u : 0u;
    // The exponent field is 40 to 209, so field - 33 is at least 7 and field + 33 at most 242.
    // Every single built from them is finite and normal.
    const uint32_t field = 40 + r->Below(170);
    if (kind == 0) {
        const uint32_t ints[4] = {1, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            c->values[i] = ints[i];
            c->isFloat[i] = 0;
        }
        c->values[4] = 0x2F000000u + r->Below(0x800000u);
        c->isFloat[4] = 1;
    } else if (kind == 1) {
        // Input, InputMin, InputMax moderate singles; ScaleMin a single of
        // field `field`, ScaleMax 33 fields below it.
        for (int i = 0; i < 3; ++i) {
            // Exponent fields 120 to 135 give magnitudes from 2^-7 up to just under 2^9.
            c->values[i] = (r->Below(2) != 0 ? 0x80000000u : 0u) | (120u + r->Below(16)) << 23 | (r->U32() & 0x7FFFFFu);
            c->isFloat[i] = 1;
        }
        c->values[3] = sign | field << 23 | (r->U32() & 0x7FFFFFu);
        c->values[4] = (r->Below(2) != 0 ? 0x80000000u : 0u) | (field - 33) << 23 | (r->U32() & 0x7FFFFFu);
        c->isFloat[3] = c->isFloat[4] = 1;
    } else {
        c->values[0] = sign | field << 23 | (r->U32() & 0x7FFFFFu);
        c->isFloat[0] = 1;
        c->values[1] = 10000;
        c->isFloat[1] = 0;
        const uint32_t offsetField = r->Below(2) != 0 ? field - 33 : field + 33;
        c->values[2] = (r->Below(2) != 0 ? 0x80000000u : 0u) | offsetField << 23 | (r->U32() & 0x7FFFFFu);
        c->isFloat[2] = 1;
    }
    // The last operand of the row is its output. Its isFloat decides how the result is written, so
    // both settings are drawn.
    const int out = zekref::kOperandCounts[c->row] - 1;
    c->isFloat[out] = r->Below(2);
}

// Writes the 25 fields as lowercase hex without prefix, separated by single spaces. A field takes
// at most 9 characters with its space, which fits text.
std::string Format(const Case &c)
{
    const uint32_t *fields = &c.row;
    std::string line;
    char text[16];
    for (int i = 0; i < kCaseFields; ++i) {
        snprintf(text, sizeof text, i ? " %x" : "%x", fields[i]);
        line += text;
    }
    return line;
}

// strtoul skips the spaces before each field. A field with no hex digits fails the line, and text
// after the 25th field is ignored. Keeping row below kInstructionCount keeps the later table
// lookups by row in range.
bool Parse(const char *line, Case *c)
{
    uint32_t *fields = &c->row;
    const char *at = line;
    for (int i = 0; i < kCaseFields; ++i) {
        char *end = nullptr;
        const unsigned long v = strtoul(at, &end, 16);
        if (end == at)
            return false;
        // The cast keeps only the low 32 bits of a longer value.
        fields[i] = static_cast<uint32_t>(v);
        at = end;
    }
    return c->row < static_cast<uint32_t>(zekref::kInstructionCount);
}

static_assert(sizeof(Case) == kCaseFields * sizeof(uint32_t), "a case is its fields");

// Fills the area each case may touch, from the case's seed.
void Fill(uint8_t *data, uint32_t seed)
{
    // This is the xorshift32 step with shifts 13, 17 and 5. Setting the low bit keeps the state
    // off zero, where xorshift would stay at zero. Each byte is the top byte of the next state.
    uint32_t x = seed | 1;
    for (uint32_t i = kDest; i < kFilledEnd; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = static_cast<uint8_t>(x >> 24);
    }
}

// Stores a 16-bit word low byte first: 0x1234 puts 0x34 at offset and 0x12 at offset + 1.
void Put16(uint8_t *data, uint32_t offset, uint32_t word)
{
    data[offset] = static_cast<uint8_t>(word & 0xFF);
    data[offset + 1] = static_cast<uint8_t>((word >> 8) & 0xFF);
}

// Prepares controller data for a case: the status block and the filled area.
void Prepare(uint8_t *data, const Case &c)
{
    // Each status word first gets its own marker 0x5A00 + i. Words the case does not set therefore
    // have known, distinct contents, and a write to any of them shows in the diff.
    const uint32_t block = ModuleHost::kStatusBlockOffset;
    for (uint32_t i = 0; i < ModuleHost::kStatusBlockWords; ++i)
        Put16(data, block + 2 * i, 0x5A00 + i);
    Put16(data, block + 2 * kStatusFlagsWord, c.flags);
    Put16(data, block + 2 * kStatusSelectWord, c.select);
    Put16(data, block + 2 * kStatusMathLowWord, c.mr6);
    Put16(data, block + 2 * kStatusMathHighWord, c.mr7);
    Put16(data, block + 2 * kStatusFaultWord, c.fault);
    Fill(data, c.seed);
    // The control words must be written after Fill, because kControl lies inside the filled range
    // and Fill would otherwise overwrite them.
    for (uint32_t i = 0; i < 3; ++i)
        Put16(data, kControl + c.misalign + 2 * i, c.control[i]);
}

// Gives the controller data offset an operand points at, or 0 for operands with no location: value
// operands and those past the row's count. main turns 0 into a null pointer and passes the same
// offset to the reference.
uint32_t OperandOffset(const Case &c, int i)
{
    if (i >= zekref::kOperandCounts[c.row])
        return 0;
    switch (zekref::kRoles[c.row][i]) {
    case zekref::kNumberOut:
    case zekref::kWordOut:
        return kDest;
    case zekref::kWordFile:
        return i == 0 ? kFileA : kFileB;
    case zekref::kControl:
        return kControl + c.misalign;
    default:
        return 0;
    }
}

// The table's rows are the reference's, no more and no fewer: a row the
// reference lacks would never be compared.
bool ModelledByReference(ModuleHost *host)
{
    std::vector<std::pair<std::string, int>> rows;
    for (const zekhost::TableRow &row : host->Rows())
        rows.emplace_back(row.mnemonic, row.operandCount);
    const std::string gap = zekref::CoverageGap(rows);
    if (!gap.empty())
        fprintf(stderr, "%s\n", gap.c_str());
    return gap.empty();
}

} // namespace

int main(int argc, char **argv)
{
    std::string modulePath = ZEK_IDENTITY_MODULE, targetName = ZEK_IDENTITY_TARGET;
    std::string casesPath, writePath;
    uint64_t seed = 1;
    long count = -1;
    bool check = false;
    // An option that takes a value is only accepted when another argument follows it. Anything
    // else prints the usage line and exits with 2. --seed and --count are read with base 0, so a
    // 0x prefix works.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--module" && more)
            modulePath = argv[++i];
        else if (arg == "--target" && more)
            targetName = argv[++i];
        else if (arg == "--cases" && more)
            casesPath = argv[++i];
        else if (arg == "--write-cases" && more)
            writePath = argv[++i];
        else if (arg == "--seed" && more)
            seed = strtoull(argv[++i], nullptr, 0);
        else if (arg == "--count" && more)
            count = strtol(argv[++i], nullptr, 0);
        else if (arg == "--check")
            check = true;
        else {
            fprintf(stderr,
                    "usage: %s (--seed S --count N [--write-cases FILE] | --cases FILE) [--check] "
                    "[--module PATH] [--target NAME]\n",
                    argv[0]);
            return 2;
        }
    }

    std::vector<Case> cases;
    // A case file takes precedence over --seed. Without one, a count of zero or less is an error.
    if (!casesPath.empty()) {
        FILE *in = fopen(casesPath.c_str(), "r");
        if (!in) {
            fprintf(stderr, "cannot read %s\n", casesPath.c_str());
            return 2;
        }
        // A valid line is at most 25 fields of 9 characters, well within 512.
        char line[512];
        while (fgets(line, sizeof line, in)) {
            Case c{};
            if (!Parse(line, &c)) {
                fprintf(stderr, "bad case line %zu: %s", cases.size() + 1, line);
                return 2;
            }
            cases.push_back(c);
        }
        fclose(in);
    } else if (count > 0) {
        Random random{seed};
        for (long i = 0; i < count; ++i) {
            cases.push_back(Generate(&random));
            // This draw follows each Generate. About one case in 16 is then rebuilt by
            // MakeApartBy33 from the same stream, so seed and count alone still fix every case.
            if (random.Below(16) == 0)
                MakeApartBy33(&random, &cases.back());
        }
    } else {
        fprintf(stderr, "give --cases FILE or --seed S --count N\n");
        return 2;
    }
    // The cases are written before the module is loaded, so the file exists even if a later step
    // fails.
    if (!writePath.empty()) {
        FILE *out = fopen(writePath.c_str(), "w");
        if (!out) {
            fprintf(stderr, "cannot write %s\n", writePath.c_str());
            return 2;
        }
        for (const Case &c : cases)
            fprintf(out, "%s\n", Format(c).c_str());
        fclose(out);
    }

    zekhost::Target target;
    if (!zekhost::TargetNamed(targetName, &target)) {
        fprintf(stderr, "unknown target %s\n", targetName.c_str());
        return 2;
    }
    ModuleHost *host = new ModuleHost(target);
    std::string error;
    if (!host->Load(modulePath, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (!ModelledByReference(host))
        return 2;
    host->Start(0);
    // Only after the switch to run mode is the status block in place. Records made during start-up
    // are cleared so they do not flag the first case as calling services.
    if (host->SetMode(kModeRun) != kResultOk) {
        fprintf(stderr, "the status block was not fetched\n");
        return 2;
    }
    host->ClearRecords();

    // The reference follows this build's isFloat rule, the one point where builds may differ.
    const zekref::Build build{target.isFloatLowByteOnly};
    uint8_t *data = host->Data();
    // The first snapshot covers all of controller data. Per case only the bytes below kImageSize
    // are refreshed, so bytes above it keep their last reported contents.
    std::vector<uint8_t> before(ModuleHost::kDataSize);
    memcpy(before.data(), data, before.size());
    size_t mismatches = 0;
    std::string line;
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case &c = cases[index];
        Prepare(data, c);
        memcpy(before.data(), data, kImageSize);

        Operand operands[9];
        for (int i = 0; i < 9; ++i) {
            const uint32_t offset = OperandOffset(c, i);
            // Operands 6 to 8 get value 0 and isFloat 0. They get a pointer only if the row's
            // table gives them a location.
            operands[i] = ModuleHost::RawOperand(i < 6 ? c.values[i] : 0, offset ? host->At(offset) : nullptr,
                                                 i < 6 ? c.isFloat[i] : 0);
        }
        const int32_t result = host->CallHandler(static_cast<int>(c.row), static_cast<int32_t>(c.enable),
                                                 static_cast<int32_t>(c.count), operands);

        char text[32];
        // Each output line starts with the case index and the handler's result, then lists each
        // changed byte as hex offset:value, for example "12 1 100:3f 101:80".
        snprintf(text, sizeof text, "%zu %d", index, result);
        line = text;
        for (size_t i = 0; i < ModuleHost::kDataSize; ++i) {
            if (data[i] != before[i]) {
                snprintf(text, sizeof text, " %zx:%02x", i, data[i]);
                line += text;
                if (i >= kImageSize)
                    before[i] = data[i]; // reported once; kept as the new contents
            }
        }
        // Any message, unexpected service call or status request marks the line. Clearing the
        // records lets the next case start clean.
        if (!host->messages.empty() || host->UnexpectedServiceCalls() != 0 || host->StatusRequests() != 0) {
            line += " services-called";
            host->ClearRecords();
        }
        printf("%s\n", line.c_str());

        if (check) {
            // The reference starts from the same bytes the handler saw, which before holds after
            // the refresh. Its frame is marked linked, held and status-acquired, with its block at
            // the host's status block offset.
            zekref::Image image;
            image.bytes.assign(before.begin(), before.begin() + kImageSize);
            zekref::FrameModel frame;
            frame.linked = true;
            frame.held = true;
            frame.statusAcquired = true;
            frame.block = ModuleHost::kStatusBlockOffset;
            zekref::RefOperand refOperands[9];
            for (int i = 0; i < 9; ++i)
                refOperands[i] = {operands[i].value, OperandOffset(c, i), operands[i].isFloat};
            const int32_t want = zekref::Execute(build, static_cast<zekref::Instruction>(c.row),
                                                 static_cast<int32_t>(c.enable), static_cast<int32_t>(c.count),
                                                 refOperands, &image, &frame);
            // A case passes only with the same result, identical bytes below kImageSize and no
            // services called.
            const bool same = want == result && memcmp(image.bytes.data(), data, kImageSize) == 0 &&
                              line.find(" services-called") == std::string::npos;
            if (!same) {
                // Every mismatch is counted, but only the first 20 are described. The reference's
                // changes are listed against the same pre-call bytes as the module's line.
                if (++mismatches <= 20) {
                    fprintf(stderr, "case %zu (%s) differs from the reference:\n  case: %s\n  reference:", index,
                            zekref::kMnemonics[c.row], Format(c).c_str());
                    for (uint32_t i = 0; i < kImageSize; ++i) {
                        if (image.bytes[i] != before[i])
                            fprintf(stderr, " %x:%02x", i, image.bytes[i]);
                    }
                    fprintf(stderr, "\n  module:    %s\n", line.c_str());
                }
            }
        }
    }
    // The summary goes to stderr, so stdout holds only the per-case lines that the builds' outputs
    // are compared on.
    fprintf(stderr, "%s: %zu cases%s", targetName.c_str(), cases.size(), check ? ", checked against the reference" : "");
    if (check)
        fprintf(stderr, ": %zu passed, %zu failed", cases.size() - mismatches, mismatches);
    fprintf(stderr, "\n");
    delete host;
    // The exit code is 1 when any case differs from the reference, which can only happen with
    // --check. Setup errors have already returned 2.
    return mismatches == 0 ? 0 : 1;
}
