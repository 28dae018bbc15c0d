// Checking a module file before it is loaded; see module_check.h.  The ELF
// checks are in module_check_elf.cpp.
#include "module_check.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "module_check_elf.h"
#include "pe_image.h"

namespace zekhost {

namespace {

// What a file that is not a regular one is, for the message.
const char *FileKind(mode_t mode)
{
    // Called only for modes that failed S_ISREG; the tests run in order, and a mode that matches
    // none of them gets the general phrase.
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Stores the reason and returns false, so a caller can refuse in one return statement; on success
// nothing is written to *why.
bool Refuse(std::string *why, const std::string &reason)
{
    *why = reason;
    return false;
}

bool InFile(uint64_t offset, uint64_t length, uint64_t size)
{
    // Compares length with the room left instead of adding offset and length, so a huge length
    // cannot wrap: offset 10, length 2^64-5 and size 100 give 2^64-5 > 90, refused; size - offset
    // is only reached once offset <= size holds.
    return offset <= size && length <= size - offset;
}

// The raw data of every section and the symbol table after them lie inside
// the file: the PE reader needs only the part of a section that is loaded, so
// a file cut in the padding of its last section would pass it.
bool PeFileComplete(const uint8_t *bytes, size_t size, const PeImage &image, std::string *why)
{
    for (size_t i = 0; i < image.sections.size(); ++i) {
        const PeSection &section = image.sections[i];
        if (!InFile(section.rawOffset, section.rawSize, size))
            return Refuse(why, "the file (" + std::to_string(size) + " bytes) ends before the end of section " +
                                   ShownName(section.name));
    }
    // The word at 0x3C gives the offset of the 4-byte PE signature, which the COFF file header
    // follows; its symbol-table offset is at +8 and its symbol count at +12. CheckPe reaches this
    // only after ReadPeImage accepted the same bytes.
    const uint8_t *fileHeader = bytes + PeRead32(bytes + 0x3C) + 4;
    const uint32_t symbols = PeRead32(fileHeader + 8);
    const uint32_t symbolCount = PeRead32(fileHeader + 12);
    // Each COFF symbol record is 18 bytes.
    constexpr uint64_t kSymbolSize = 18;
    // An offset of 0 means the file carries no symbol table, so nothing after the sections needs
    // checking.
    if (symbols == 0)
        return true;
    // The string table follows the symbols and opens with its own 4-byte size; both that field and
    // the span it claims must lie in the file, e.g. symbols at 0x1000 with 10 entries put it at
    // 0x1000 + 180 = 0x10B4, computed in 64 bits so it cannot wrap.
    const uint64_t strings = symbols + kSymbolSize * symbolCount;
    if (!InFile(strings, 4, size) || !InFile(strings, PeRead32(bytes + strings), size))
        return Refuse(why, "the file (" + std::to_string(size) + " bytes) ends before the end of the symbol table");
    return true;
}

bool CheckPe(const uint8_t *bytes, size_t size, std::string *why)
{
    // An ELF file gets a reason that names it before it reaches the PE reader.
    if (size >= SELFMAG && memcmp(bytes, ELFMAG, SELFMAG) == 0)
        return Refuse(why, "an ELF file, not a Windows DLL");
    const std::vector<uint8_t> file(bytes, bytes + size);
    PeImage image;
    if (!ReadPeImage(file, &image, why))
        return false;
    return PeFileComplete(bytes, size, image, why);
}

} // namespace

// Keeps at most 40 bytes and turns every byte outside printable ASCII into '?', so a name taken
// from the file puts no control bytes into a message; bytes of 0x80 and above are caught whether
// char is signed (below ' ') or not (above '~').
std::string ShownName(const std::string &name)
{
    std::string shown = name.substr(0, 40);
    for (char &c : shown) {
        if (c < ' ' || c > '~')
            c = '?';
    }
    return shown;
}

std::string ElfMachineName(uint16_t machine)
{
    switch (machine) {
    case EM_ARM: return "ARM";
    case EM_386: return "i386";
    case EM_X86_64: return "x86-64";
    case EM_AARCH64: return "AArch64";
    }
    return "machine " + std::to_string(machine);
}

ModuleExpectation ThisMachineElf(const std::string &target)
{
    ModuleExpectation expectation;
    expectation.target = target;
    expectation.form.format = ModuleFormat::Elf;
    // The ELF class follows this build's pointer size: 64-bit on a 64-bit build, else 32-bit.
    expectation.form.elfClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
#if defined(__x86_64__)
    expectation.form.machine = EM_X86_64;
#elif defined(__i386__)
    expectation.form.machine = EM_386;
#elif defined(__aarch64__)
    expectation.form.machine = EM_AARCH64;
#elif defined(__arm__)
    expectation.form.machine = EM_ARM;
#else
#error "the ELF machine of this host is not known"
#endif
    return expectation;
}

bool ModuleExpectationFor(const std::string &target, ModuleExpectation *expectation)
{
    // On an unknown name the expectation is left as it was.
    const Target *known = TargetOf(target);
    if (known == nullptr)
        return false;
    expectation->target = target;
    expectation->form = known->form;
    return true;
}

bool ReadModuleFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error)
{
    // Cleared first, and again on every failure below, so the caller never sees bytes from an
    // earlier call or a half-read file.
    bytes->clear();
    // Not blocking: opening a pipe without a writer would wait for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Refuse(error, path + ": cannot open: " + strerror(errno));
    // fstat on the open descriptor, not on the path, so the tests judge the very file that is then
    // read.
    struct stat info;
    std::string why;
    // The first failing test sets the reason; the later ones are skipped.
    if (fstat(fd, &info) != 0)
        why = std::string("cannot read: ") + strerror(errno);
    else if (!S_ISREG(info.st_mode))
        why = std::string(FileKind(info.st_mode)) + ", not a module file";
    else if (info.st_size == 0)
        why = "an empty file, not a module file";
    else if (static_cast<uint64_t>(info.st_size) > kLargestModuleFile)
        why = std::to_string(info.st_size) + " bytes, more than a module file holds (at most " +
              std::to_string(kLargestModuleFile) + ")";
    if (why.empty()) {
        bytes->resize(static_cast<size_t>(info.st_size));
        size_t have = 0;
        // Reads until st_size bytes are in; an interrupted read is retried, and a read returning 0
        // early means the file got shorter after fstat. Bytes added after fstat are not read.
        while (have < bytes->size()) {
            const ssize_t got = read(fd, bytes->data() + have, bytes->size() - have);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                why = got < 0 ? std::string("cannot read: ") + strerror(errno)
                              : "the file shrank while it was read";
                break;
            }
            have += static_cast<size_t>(got);
        }
    }
    // Closed on every path, after a failed read as well as a good one.
    close(fd);
    if (!why.empty()) {
        bytes->clear();
        return Refuse(error, path + ": " + why);
    }
    return true;
}

bool CheckModuleBytes(const uint8_t *bytes, size_t size, const ModuleExpectation &expectation,
                      std::string *why)
{
    std::string reason;
    // Any format other than Pe goes to the ELF check.
    const bool good = expectation.form.format == ModuleFormat::Pe ? CheckPe(bytes, size, &reason)
                                                             : CheckElf(bytes, size, expectation, &reason);
    if (!good)
        *why = "not a module for " + expectation.target + ": " + reason;
    return good;
}

bool CheckModuleFile(const std::string &path, const ModuleExpectation &expectation,
                     std::vector<uint8_t> *bytes, std::string *error)
{
    if (!ReadModuleFile(path, bytes, error))
        return false;
    std::string why;
    if (!CheckModuleBytes(bytes->data(), bytes->size(), expectation, &why))
        return Refuse(error, path + ": " + why);
    return true;
}

} // namespace zekhost
