// Checking an ELF module file: everything the dynamic linker reads before the
// module's own code runs lies inside the file or the loaded image, so that a
// cut or damaged file is refused here instead of faulting in the loader.
#include "module_check_elf.h"

#include <elf.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

// Read copies header fields straight out of the file, which is little-endian, so the host must be
// little-endian too.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the check reads little-endian files in place");

#ifndef EF_ARM_ABI_FLOAT_HARD
// Defined here only for an elf.h that lacks it.
#define EF_ARM_ABI_FLOAT_HARD 0x400
#endif

namespace zekhost {

namespace {

// The largest image a module's segments may span once loaded.
constexpr uint64_t kLargestImage = 64u << 20;

// Bundles the 32-bit ELF types so ElfCheck is written once for both classes; only the symbol index
// differs, taken from the top 24 bits of a 32-bit r_info and the top 32 of a 64-bit one.
struct Elf32Layout {
    using Ehdr = Elf32_Ehdr;
    using Phdr = Elf32_Phdr;
    using Shdr = Elf32_Shdr;
    using Dyn = Elf32_Dyn;
    using Sym = Elf32_Sym;
    using Rel = Elf32_Rel;
    using Rela = Elf32_Rela;
    using Word = uint32_t; // an address
    static uint64_t SymbolIndex(uint64_t info) { return ELF32_R_SYM(info); }
};

struct Elf64Layout {
    using Ehdr = Elf64_Ehdr;
    using Phdr = Elf64_Phdr;
    using Shdr = Elf64_Shdr;
    using Dyn = Elf64_Dyn;
    using Sym = Elf64_Sym;
    using Rel = Elf64_Rel;
    using Rela = Elf64_Rela;
    using Word = uint64_t;
    static uint64_t SymbolIndex(uint64_t info) { return ELF64_R_SYM(info); }
};

std::string Hex(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Run calls the four stages in order and stops at the first failure, leaving its reason in *why_;
// each stage fills state the later ones use: Header fills header_, ProgramHeaders fills loads_ and
// dynamic_, and Dynamic fills entries_, strings_ and stringSize_, on which Name and Symbols rely.
template <class Layout>
class ElfCheck {
public:
    ElfCheck(const uint8_t *bytes, size_t size, const ModuleExpectation &expectation, std::string *why)
        : bytes_(bytes), size_(size), expectation_(expectation), why_(why)
    {
    }

    bool Run() { return Header() && ProgramHeaders() && Sections() && Dynamic(); }

private:
    using Ehdr = typename Layout::Ehdr;
    using Phdr = typename Layout::Phdr;
    using Shdr = typename Layout::Shdr;
    using Dyn = typename Layout::Dyn;
    using Sym = typename Layout::Sym;
    using Word = typename Layout::Word;

    template <class T>
    T Read(uint64_t offset) const
    {
        T value;
        // memcpy allows unaligned offsets; every caller must first have shown that offset +
        // sizeof(T) lies within the file.
        memcpy(&value, bytes_ + offset, sizeof value);
        return value;
    }

    bool InFile(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

    bool Fail(const std::string &reason)
    {
        *why_ = reason;
        return false;
    }

    bool PastEnd(const std::string &what, uint64_t offset, uint64_t length)
    {
        return Fail("the file (" + std::to_string(size_) + " bytes) ends before the end of " + what + " (bytes " +
                    Hex(offset) + ".." + Hex(offset + length) + ")");
    }

    // The file offset of [address, address + length) when it lies in the
    // part of one loaded segment that comes from the file.
    bool Mapped(uint64_t address, uint64_t length, uint64_t *offset) const
    {
        for (const Phdr &load : loads_) {
            // into wraps when address is below p_vaddr, which the first test rules out. E.g. vaddr
            // 0x1000, filesz 0x200, offset 0x800 and address 0x1100 of 0x10 bytes give into 0x100
            // and file offset 0x900; bytes in the zero-filled tail past p_filesz are not Mapped.
            const uint64_t into = address - load.p_vaddr;
            if (address >= load.p_vaddr && into <= load.p_filesz && length <= load.p_filesz - into) {
                *offset = load.p_offset + into;
                return true;
            }
        }
        return false;
    }

    // Whether [address, address + length) lies in the memory of one loaded
    // segment (an executable one, for code).
    bool InImage(uint64_t address, uint64_t length, bool code = false) const
    {
        // Unlike Mapped this measures by p_memsz, so the zero-filled tail of a segment counts as
        // image.
        for (const Phdr &load : loads_) {
            const uint64_t into = address - load.p_vaddr;
            if (address >= load.p_vaddr && into <= load.p_memsz && length <= load.p_memsz - into &&
                (!code || (load.p_flags & PF_X) != 0))
                return true;
        }
        return false;
    }

    bool Header();
    bool ProgramHeaders();
    bool Sections();
    bool Dynamic();
    bool Table(const std::string &what, uint64_t address, uint64_t length, uint64_t *offset);
    bool Value(int64_t tag, uint64_t *value) const;
    bool Name(uint64_t name, const std::string &what);
    bool HashTable(uint64_t address, uint64_t *count);
    bool GnuHashTable(uint64_t address, uint64_t *count);
    bool Symbols(uint64_t address, uint64_t count);
    template <class Relocation>
    bool Relocations(const std::string &what, uint64_t address, uint64_t length, uint64_t count);
    bool RelocationTables(uint64_t symbolCount);
    bool Versions(uint64_t symbolCount);

    const uint8_t *bytes_;
    uint64_t size_;
    const ModuleExpectation &expectation_;
    std::string *why_;
    Ehdr header_{};
    std::vector<Phdr> loads_;
    Phdr dynamic_{};
    std::vector<std::pair<int64_t, uint64_t>> entries_; // of the dynamic section
    uint64_t strings_ = 0;    // file offset of the dynamic string table
    uint64_t stringSize_ = 0;
};

template <class Layout>
bool ElfCheck<Layout>::Header()
{
    if (size_ < sizeof(Ehdr))
        return Fail("the file ends inside the ELF header (" + std::to_string(size_) + " of " +
                    std::to_string(sizeof(Ehdr)) + " bytes)");
    // CheckElf has already checked the magic, class, byte order and machine in e_ident.
    header_ = Read<Ehdr>(0);
    if (header_.e_ident[EI_VERSION] != EV_CURRENT || header_.e_version != EV_CURRENT)
        return Fail("an unknown ELF version");
    if (header_.e_type != ET_DYN)
        return Fail(header_.e_type == ET_EXEC  ? "a program, not a shared object"
                    : header_.e_type == ET_REL ? "an object file, not a shared object"
                                               : "not a shared object (ELF type " +
                                                     std::to_string(header_.e_type) + ")");
    // An eabiVersion of 0 means the target has no ARM EABI version, and both ARM tests are
    // skipped.
    if (expectation_.form.eabiVersion != 0) {
        // EF_ARM_EABI_VERSION keeps the top byte of e_flags; shifting by 24 gives the version,
        // e.g. e_flags 0x05000000 gives 5.
        const int version = static_cast<int>(EF_ARM_EABI_VERSION(header_.e_flags) >> 24);
        if (version != expectation_.form.eabiVersion)
            return Fail("built for ARM EABI version " + std::to_string(version) + "; " + expectation_.target +
                        " needs version " + std::to_string(expectation_.form.eabiVersion));
        if ((header_.e_flags & EF_ARM_ABI_FLOAT_HARD) != 0)
            return Fail("built for hard float; " + expectation_.target + " needs soft float");
    }
    if (header_.e_ehsize != sizeof(Ehdr))
        return Fail("an ELF header of " + std::to_string(header_.e_ehsize) + " bytes");
    return true;
}

template <class Layout>
bool ElfCheck<Layout>::ProgramHeaders()
{
    if (header_.e_phentsize != sizeof(Phdr))
        return Fail("program headers of " + std::to_string(header_.e_phentsize) + " bytes");
    if (header_.e_phnum == 0)
        return Fail("no program headers");
    // Counted in 64 bits; e_phnum is at most 65535, so the product cannot wrap.
    const uint64_t tableSize = uint64_t{sizeof(Phdr)} * header_.e_phnum;
    if (!InFile(header_.e_phoff, tableSize))
        return PastEnd("the program headers", header_.e_phoff, tableSize);
    int dynamics = 0;
    std::vector<Phdr> others;
    for (int i = 0; i < header_.e_phnum; ++i) {
        const Phdr segment = Read<Phdr>(header_.e_phoff + sizeof(Phdr) * static_cast<uint64_t>(i));
        const std::string name = "segment " + std::to_string(i);
        // Every segment, loadable or not, must have its file bytes inside the file.
        if (!InFile(segment.p_offset, segment.p_filesz))
            return PastEnd(name, segment.p_offset, segment.p_filesz);
        if (segment.p_type == PT_DYNAMIC) {
            ++dynamics;
            dynamic_ = segment;
        }
        if (segment.p_type != PT_LOAD) {
            others.push_back(segment);
            continue;
        }
        if (segment.p_filesz > segment.p_memsz)
            return Fail(name + " holds more bytes in the file than in memory");
        // The sum wraps in the header's own width, 32 or 64 bits, and a wrapped end lies below its
        // start: vaddr 0xFFFFF000 with memsz 0x2000 in a 32-bit file ends at 0x1000.
        if (segment.p_memsz > kLargestImage || segment.p_vaddr + segment.p_memsz < segment.p_vaddr)
            return Fail(name + " lies outside the address space");
        // The dynamic linker reserves the span from the first to the last
        // loadable segment and places each inside it: they come in order.
        if (!loads_.empty() && segment.p_vaddr < loads_.back().p_vaddr + loads_.back().p_memsz)
            return Fail(name + " overlaps or comes before the loadable segment ahead of it");
        loads_.push_back(segment);
    }
    if (loads_.empty())
        return Fail("no loadable segment");
    // With the segments in ascending order, the last one's end minus the first one's start spans
    // the whole image.
    if (loads_.back().p_vaddr + loads_.back().p_memsz - loads_.front().p_vaddr > kLargestImage)
        return Fail("a loaded image larger than " + std::to_string(kLargestImage) + " bytes");
    if (dynamics != 1)
        return Fail(dynamics == 0 ? "no dynamic section" : "more than one dynamic section");
    // The dynamic linker reads the others (notes, the headers themselves,
    // the part made read-only after relocation) where they are loaded.
    for (const Phdr &segment : others) {
        // A segment is checked over whichever is larger, its file size or its memory size.
        const uint64_t length = std::max<uint64_t>(segment.p_filesz, segment.p_memsz);
        // PT_NULL and PT_GNU_STACK name no place in the image, and empty segments have nothing to
        // check.
        if (segment.p_type != PT_NULL && segment.p_type != PT_GNU_STACK && length != 0 &&
            !InImage(segment.p_vaddr, length))
            return Fail("a segment of type " + Hex(segment.p_type) + " lies outside the loaded image");
    }
    return true;
}

template <class Layout>
bool ElfCheck<Layout>::Sections()
{
    // Section headers are optional in a loaded module, but with a count of 0 their offset must be
    // 0 as well.
    if (header_.e_shnum == 0)
        return header_.e_shoff == 0 || Fail("more sections than the header counts");
    if (header_.e_shentsize != sizeof(Shdr))
        return Fail("section headers of " + std::to_string(header_.e_shentsize) + " bytes");
    const uint64_t tableSize = uint64_t{sizeof(Shdr)} * header_.e_shnum;
    if (!InFile(header_.e_shoff, tableSize))
        return PastEnd("the section headers", header_.e_shoff, tableSize);
    // SHN_UNDEF means the file has no section name table.
    if (header_.e_shstrndx != SHN_UNDEF && header_.e_shstrndx >= header_.e_shnum)
        return Fail("the section name table is section " + std::to_string(header_.e_shstrndx) + " of " +
                    std::to_string(header_.e_shnum));
    for (int i = 0; i < header_.e_shnum; ++i) {
        const Shdr section = Read<Shdr>(header_.e_shoff + sizeof(Shdr) * static_cast<uint64_t>(i));
        // SHT_NOBITS sections take no bytes in the file.
        if (section.sh_type != SHT_NOBITS && !InFile(section.sh_offset, section.sh_size))
            return PastEnd("section " + std::to_string(i), section.sh_offset, section.sh_size);
    }
    return true;
}

template <class Layout>
bool ElfCheck<Layout>::Table(const std::string &what, uint64_t address, uint64_t length, uint64_t *offset)
{
    return Mapped(address, length, offset) ||
           Fail("the " + what + " (" + Hex(address) + ", " + std::to_string(length) +
                " bytes) lies outside the loaded file");
}

// The last entry of a tag wins, as in the dynamic linker.
template <class Layout>
bool ElfCheck<Layout>::Value(int64_t tag, uint64_t *value) const
{
    bool found = false;
    for (const auto &entry : entries_) {
        if (entry.first == tag) {
            *value = entry.second;
            found = true;
        }
    }
    return found;
}

template <class Layout>
bool ElfCheck<Layout>::Name(uint64_t name, const std::string &what)
{
    return name < stringSize_ || Fail(what + " lies outside the string table");
}

template <class Layout>
bool ElfCheck<Layout>::Dynamic()
{
    uint64_t at = 0;
    // The dynamic section must lie in the file part of a loaded segment, and its address must map
    // back to its own p_offset, so the entries read here from the file are the ones loaded at that
    // address.
    if (!Mapped(dynamic_.p_vaddr, dynamic_.p_filesz, &at) || at != dynamic_.p_offset)
        return Fail("the dynamic section lies outside the loaded file");
    bool ended = false;
    // Reading stops at DT_NULL, and entries after it are ignored; running out of bytes before one
    // means the section has no end.
    for (uint64_t i = 0; i < dynamic_.p_filesz / sizeof(Dyn) && !ended; ++i) {
        const Dyn entry = Read<Dyn>(at + sizeof(Dyn) * i);
        ended = entry.d_tag == DT_NULL;
        if (!ended)
            entries_.push_back({entry.d_tag, entry.d_un.d_val});
    }
    if (!ended)
        return Fail("the dynamic section has no end");

    uint64_t strings = 0, symbols = 0, value = 0;
    if (!Value(DT_STRTAB, &strings) || !Value(DT_STRSZ, &stringSize_) || !Value(DT_SYMTAB, &symbols))
        return Fail("no dynamic symbol table");
    if (!Table("string table", strings, stringSize_, &strings_))
        return false;
    // The last byte must be NUL, so every name whose start lies below stringSize_ ends inside the
    // table; this is why Name checks only the start offset. The size is tested against 0 first, so
    // the index cannot wrap.
    if (stringSize_ == 0 || bytes_[strings_ + stringSize_ - 1] != 0)
        return Fail("the string table does not end with a NUL");
    for (const auto &entry : entries_) {
        const bool isName = entry.first == DT_NEEDED || entry.first == DT_SONAME ||
                            entry.first == DT_RPATH || entry.first == DT_RUNPATH;
        if (isName && !Name(entry.second, "a library name"))
            return false;
    }
    // DT_SYMENT may be absent; when present it must match this class's symbol size.
    if (Value(DT_SYMENT, &value) && value != sizeof(Sym))
        return Fail("symbols of " + std::to_string(value) + " bytes");

    // The dynamic linker looks names up through the GNU hash table when
    // there is one, else through the original one.
    uint64_t symbolCount = 0;
    if (Value(DT_GNU_HASH, &value)) {
        if (!GnuHashTable(value, &symbolCount))
            return false;
    } else if (Value(DT_HASH, &value)) {
        if (!HashTable(value, &symbolCount))
            return false;
    } else {
        return Fail("no symbol hash table");
    }
    // Symbols needs the string table set above, and the relocation and version checks bound symbol
    // indexes by the count the hash table gave.
    if (!Symbols(symbols, symbolCount) || !RelocationTables(symbolCount) || !Versions(symbolCount))
        return false;
    // DT_INIT and DT_FINI must each point into an executable segment.
    for (int64_t tag : {DT_INIT, DT_FINI}) {
        if (Value(tag, &value) && !InImage(value, 1, true))
            return Fail("the code run on loading or unloading lies outside the loaded code");
    }
    static const std::pair<int64_t, int64_t> kArrays[] = {
        {DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, {DT_FINI_ARRAY, DT_FINI_ARRAYSZ}, {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ}};
    for (const auto &array : kArrays) {
        uint64_t address = 0, length = 0;
        // An array's address with no matching size entry is refused, the same as one lying outside
        // the image.
        if (Value(array.first, &address) && (!Value(array.second, &length) || !InImage(address, length)))
            return Fail("a table of functions run on loading or unloading lies outside the loaded image");
    }
    return true;
}

// nbucket, nchain, the buckets, then one chain entry per symbol; a chain
// ends at symbol 0.  A lookup walks a chain to its end, so none may loop.
template <class Layout>
bool ElfCheck<Layout>::HashTable(uint64_t address, uint64_t *count)
{
    uint64_t at = 0;
    // Only the two counts are read first; once they are known the whole table is checked, and as
    // 32-bit counts, 8 + 4 * (buckets + chains) cannot wrap in 64 bits.
    if (!Table("symbol hash table", address, 8, &at))
        return false;
    const uint64_t buckets = Read<uint32_t>(at), chains = Read<uint32_t>(at + 4);
    if (buckets == 0)
        return Fail("an empty symbol hash table");
    if (!Table("symbol hash table", address, 8 + 4 * (buckets + chains), &at))
        return false;
    // Every bucket and every chain entry starts a walk, so each entry is checked. A symbol goes to
    // 1 on the current walk and to 2 when that walk ends well; meeting a 1 again is a loop, e.g. 3
    // to 5 to 3, while meeting a 2 joins a chain already checked and stops, so each symbol is
    // walked at most once.
    std::vector<uint8_t> state(chains, 0); // 0 not seen, 1 on the walk, 2 ends
    for (uint64_t i = 0; i < buckets + chains; ++i) {
        uint64_t symbol = Read<uint32_t>(at + 8 + 4 * i);
        std::vector<uint64_t> walk;
        while (symbol != 0 && symbol < chains && state[symbol] == 0) {
            state[symbol] = 1;
            walk.push_back(symbol);
            symbol = Read<uint32_t>(at + 8 + 4 * (buckets + symbol));
        }
        if (symbol >= chains || (symbol != 0 && state[symbol] == 1))
            return Fail("the symbol hash table points past its symbols or loops");
        for (uint64_t walked : walk)
            state[walked] = 2;
    }
    *count = chains;
    return true;
}

// nbuckets, the first hashed symbol, the filter's size in words and its
// shift; the filter, the buckets, then one chain word per hashed symbol, the
// last of each chain odd.  The symbols end with the chain of the highest
// bucket.
template <class Layout>
bool ElfCheck<Layout>::GnuHashTable(uint64_t address, uint64_t *count)
{
    uint64_t at = 0;
    if (!Table("symbol hash table", address, 16, &at))
        return false;
    // The filter shift at +12 is not needed for the checks and is not read.
    const uint64_t buckets = Read<uint32_t>(at), first = Read<uint32_t>(at + 4),
                   filterWords = Read<uint32_t>(at + 8);
    // A power of two has a single bit set, so w & (w - 1) is 0 only for one: 4 & 3 = 0, but 6 & 5
    // = 4.
    if (buckets == 0 || filterWords == 0 || (filterWords & (filterWords - 1)) != 0)
        return Fail("a symbol hash table with no buckets or a filter that is not a power of two");
    const uint64_t bucketsAt = address + 16 + sizeof(Word) * filterWords;
    if (!Table("symbol hash table", address, 16 + sizeof(Word) * filterWords + 4 * buckets, &at))
        return false;
    uint64_t last = 0;
    bool any = false;
    // Bucket 0 is empty; any other must be at least the first hashed symbol. The highest one marks
    // where the last chain starts.
    for (uint64_t i = 0; i < buckets; ++i) {
        const uint64_t symbol = Read<uint32_t>(at + 16 + sizeof(Word) * filterWords + 4 * i);
        if (symbol != 0 && symbol < first)
            return Fail("the symbol hash table points before its symbols");
        if (symbol != 0) {
            last = std::max(last, symbol);
            any = true;
        }
    }
    *count = first;
    if (!any)
        return true;
    const uint64_t chains = bucketsAt + 4 * buckets;
    // Walks the last chain from its start until a word with the low bit set ends it, and that
    // symbol plus one is the count: first 4, last 9, end bit at symbol 11 gives 12. Each step
    // passes through Table, which fails once the chain runs past the loaded file, so the walk
    // always stops.
    for (uint64_t symbol = last;; ++symbol) {
        uint64_t word = 0;
        if (!Table("symbol hash chain", chains + 4 * (symbol - first), 4, &word))
            return false;
        if (Read<uint32_t>(word) & 1) {
            *count = symbol + 1;
            return true;
        }
    }
}

template <class Layout>
bool ElfCheck<Layout>::Symbols(uint64_t address, uint64_t count)
{
    uint64_t at = 0;
    // A symbol takes more than one byte, so no more symbols than file bytes can fit; the bound
    // also keeps sizeof(Sym) * count from wrapping.
    if (count > size_)
        return Fail("a symbol table larger than the file");
    if (!Table("symbol table", address, sizeof(Sym) * count, &at))
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        const Sym symbol = Read<Sym>(at + sizeof(Sym) * i);
        if (!Name(symbol.st_name, "the name of symbol " + std::to_string(i)))
            return false;
        // The low four bits of st_info are the symbol type.
        const int type = symbol.st_info & 0xF;
        // Undefined symbols, those in special sections numbered SHN_LORESERVE and above, and types
        // other than functions and data objects have no place in the image to check.
        if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= SHN_LORESERVE ||
            (type != STT_FUNC && type != STT_OBJECT))
            continue;
        // An ARM function's address may carry the Thumb bit.
        const uint64_t start =
            expectation_.form.machine == EM_ARM && type == STT_FUNC ? symbol.st_value & ~uint64_t{1} : symbol.st_value;
        // A function needs only its first byte in an executable segment, a data object all of
        // st_size bytes. The name is printed from the string table, safe to read because Name has
        // just checked the offset and the table ends with a NUL.
        if (!InImage(start, type == STT_FUNC ? 1 : symbol.st_size, type == STT_FUNC))
            return Fail("symbol " + ShownName(reinterpret_cast<const char *>(bytes_ + strings_ + symbol.st_name)) +
                        " lies outside the loaded image");
    }
    return true;
}

template <class Layout>
template <class Relocation>
bool ElfCheck<Layout>::Relocations(const std::string &what, uint64_t address, uint64_t length,
                                   uint64_t symbolCount)
{
    uint64_t at = 0;
    if (length % sizeof(Relocation) != 0)
        return Fail("the " + what + " do not fill whole entries");
    if (!Table(what, address, length, &at))
        return false;
    for (uint64_t i = 0; i < length / sizeof(Relocation); ++i) {
        const Relocation relocation = Read<Relocation>(at + sizeof(Relocation) * i);
        // Each relocation writes at least one address-sized word at r_offset, and that word must
        // lie in the image.
        if (!InImage(relocation.r_offset, sizeof(Word)))
            return Fail("relocation " + std::to_string(i) + " of the " + what + " aims outside the loaded image");
        // Index 0 names no symbol, so the max lets it through even when the symbol count is 0.
        if (Layout::SymbolIndex(relocation.r_info) >= std::max<uint64_t>(symbolCount, 1))
            return Fail("relocation " + std::to_string(i) + " of the " + what + " names a symbol past the table");
    }
    return true;
}

template <class Layout>
bool ElfCheck<Layout>::RelocationTables(uint64_t symbolCount)
{
    using Rel = typename Layout::Rel;
    using Rela = typename Layout::Rela;
    uint64_t address = 0, length = 0, entry = 0, kind = 0;
    if (Value(DT_REL, &address)) {
        // DT_RELENT may be absent; if present it must match the size of one entry.
        if (!Value(DT_RELSZ, &length) || (Value(DT_RELENT, &entry) && entry != sizeof(Rel)))
            return Fail("relocations without their size");
        if (!Relocations<Rel>("relocations", address, length, symbolCount))
            return false;
    }
    if (Value(DT_RELA, &address)) {
        if (!Value(DT_RELASZ, &length) || (Value(DT_RELAENT, &entry) && entry != sizeof(Rela)))
            return Fail("relocations without their size");
        if (!Relocations<Rela>("relocations", address, length, symbolCount))
            return false;
    }
    if (Value(DT_JMPREL, &address)) {
        // DT_PLTREL tells which entry form the call relocations use, and only the two forms are
        // accepted.
        if (!Value(DT_PLTRELSZ, &length) || !Value(DT_PLTREL, &kind) || (kind != DT_REL && kind != DT_RELA))
            return Fail("call relocations without their size or kind");
        if (!(kind == DT_REL ? Relocations<Rel>("call relocations", address, length, symbolCount)
                             : Relocations<Rela>("call relocations", address, length, symbolCount)))
            return false;
    }
    return true;
}

// The versions a module defines and needs: chains of records whose offsets
// lead on until one is 0, each with a chain of names; every symbol's version
// index must name one of them.
template <class Layout>
bool ElfCheck<Layout>::Versions(uint64_t symbolCount)
{
    uint64_t address = 0, highest = 0, at = 0;
    // Each step of a chain moves forward and stays in the loaded image, so no
    // chain has more records than the image has bytes: the bound keeps a slip
    // in a chain's end from turning into an endless loop.
    const uint64_t image = loads_.back().p_vaddr + loads_.back().p_memsz - loads_.front().p_vaddr;
    const auto endless = [&](uint64_t *steps, const char *what) {
        // Counts a step and fails only once a chain has taken more steps than the image has bytes;
        // Fail stores the reason and returns false, so the negation returns true to stop the loop.
        return ++*steps > image && !Fail(std::string(what) + " that never end");
    };
    if (Value(DT_VERDEF, &address)) {
        for (uint64_t steps = 0;;) {
            if (endless(&steps, "version definitions"))
                return false;
            // The version records have the same layout in both ELF classes, so the 32-bit types
            // serve 64-bit files as well.
            if (!Table("version definitions", address, sizeof(Elf32_Verdef), &at))
                return false;
            const Elf32_Verdef definition = Read<Elf32_Verdef>(at);
            uint64_t aux = 0;
            if (!Table("version definitions", address + definition.vd_aux, sizeof(Elf32_Verdaux), &aux) ||
                !Name(Read<Elf32_Verdaux>(aux).vda_name, "a version name"))
                return false;
            // The top bit of a version index is the hidden flag, so only the low 15 bits are
            // compared.
            highest = std::max<uint64_t>(highest, definition.vd_ndx & 0x7FFF);
            if (definition.vd_next == 0)
                break;
            address += definition.vd_next;
        }
    }
    if (Value(DT_VERNEED, &address)) {
        for (uint64_t steps = 0;;) {
            if (endless(&steps, "needed versions"))
                return false;
            if (!Table("needed versions", address, sizeof(Elf32_Verneed), &at))
                return false;
            const Elf32_Verneed needed = Read<Elf32_Verneed>(at);
            if (!Name(needed.vn_file, "a library name"))
                return false;
            for (uint64_t auxAddress = address + needed.vn_aux, names = 0;;) {
                if (endless(&names, "needed version names"))
                    return false;
                uint64_t aux = 0;
                if (!Table("needed versions", auxAddress, sizeof(Elf32_Vernaux), &aux))
                    return false;
                const Elf32_Vernaux name = Read<Elf32_Vernaux>(aux);
                if (!Name(name.vna_name, "a version name"))
                    return false;
                highest = std::max<uint64_t>(highest, name.vna_other & 0x7FFF);
                if (name.vna_next == 0)
                    break;
                auxAddress += name.vna_next;
            }
            if (needed.vn_next == 0)
                break;
            address += needed.vn_next;
        }
    }
    // With no version records, or no DT_VERSYM table, the symbols' versions are not checked.
    if (highest == 0 || !Value(DT_VERSYM, &address))
        return true;
    // One 16-bit version index per symbol, 2 bytes each.
    if (!Table("symbol versions", address, 2 * symbolCount, &at))
        return false;
    for (uint64_t i = 0; i < symbolCount; ++i) {
        // Masking drops the hidden bit before the comparison, as above.
        if ((Read<uint16_t>(at + 2 * i) & 0x7FFFu) > highest)
            return Fail("symbol " + std::to_string(i) + " has a version that is not defined");
    }
    return true;
}

} // namespace

bool CheckElf(const uint8_t *bytes, size_t size, const ModuleExpectation &expectation, std::string *why)
{
    // A file that opens with "MZ" gets a reason naming it a Windows DLL.
    if (size < SELFMAG || memcmp(bytes, ELFMAG, SELFMAG) != 0) {
        *why = size >= 2 && bytes[0] == 'M' && bytes[1] == 'Z' ? "a Windows DLL, not an ELF shared object"
                                                                  : "not an ELF file";
        return false;
    }
    // Class, byte order and machine lie at the same places in both classes.
    constexpr size_t kMachineEnd = 20;
    if (size < kMachineEnd) {
        *why = "the file ends inside the ELF header (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (bytes[EI_DATA] != ELFDATA2LSB) {
        *why = bytes[EI_DATA] == ELFDATA2MSB ? "big-endian; " + expectation.target + " needs little-endian"
                                             : "an unknown byte order";
        return false;
    }
    const auto bitsOf = [](int elfClass) { return elfClass == ELFCLASS32 ? 32 : elfClass == ELFCLASS64 ? 64 : 0; };
    const int bits = bitsOf(bytes[EI_CLASS]);
    if (bits == 0) {
        *why = "an unknown ELF class";
        return false;
    }
    uint16_t machine;
    // Read little-endian, which this host is and the byte-order test just above requires of the
    // file.
    memcpy(&machine, bytes + 18, sizeof machine);
    if (bytes[EI_CLASS] != expectation.form.elfClass || machine != expectation.form.machine) {
        *why = "built for " + ElfMachineName(machine) + " (" + std::to_string(bits) + "-bit); " +
               expectation.target + " needs " + ElfMachineName(expectation.form.machine) + " (" +
               std::to_string(bitsOf(expectation.form.elfClass)) + "-bit)";
        return false;
    }
    // The class checked above picks the layout for the full check.
    if (bits == 32)
        return ElfCheck<Elf32Layout>(bytes, size, expectation, why).Run();
    return ElfCheck<Elf64Layout>(bytes, size, expectation, why).Run();
}

} // namespace zekhost
