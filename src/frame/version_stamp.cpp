// The release version, stamped into the module file so that a file on a
// controller tells which release it is.  Nothing here is reached at run time:
// the host never reads it, and it sits apart from the table and the code.
//
//   "zek VERSION"   a plain string, found by searching the file's bytes
//   ELF note        owner "zek", type 1, text VERSION (readelf -n shows it)
//
// The Windows library carries a version resource as well (version_windows.rc).
#include <stdint.h>

#ifndef ZEK_VERSION
#error "the build passes ZEK_VERSION, read from the file VERSION"
#endif

// Kept although nothing refers to them: `used` against the compiler, `retain`
// against the linker's removal of unreferenced sections (ELF only).
#if defined(__ELF__)
#define ZEK_KEEP __attribute__((used, retain))
#else
#define ZEK_KEEP __attribute__((used))
#endif

extern "C" {

ZEK_KEEP const char zekVersionText[] = "zek " ZEK_VERSION;

#if defined(__ELF__)
enum : uint32_t { kVersionNoteType = 1 };

// An ELF note: three words, then the owner's name and the description, each
// NUL-terminated and padded to a multiple of four bytes.
struct VersionNote {
    uint32_t nameSize;
    uint32_t descriptionSize;
    uint32_t type;
    char name[4];
    char description[(sizeof(ZEK_VERSION) + 3) & ~3u];
};

ZEK_KEEP __attribute__((section(".note.zek.version"), aligned(4)))
const VersionNote zekVersionNote = {
    4, sizeof(ZEK_VERSION), kVersionNoteType, "zek", ZEK_VERSION,
};
#endif
}
