// The release version, stamped into the module file so that a file on a
// controller tells which release it is.  Nothing here is reached at run time:
// the host never reads it, and it sits apart from the table and the code.
//
//   "zek VERSION"   a plain string, found by searching the file's bytes
//   ELF note        owner "zek", type 1, text VERSION (readelf -n shows it)
//
// The Windows library carries a version resource instead of the note
// (version_windows.rc.in); frame/binding.h tells which.
#include <stdint.h>

#include "binding.h"

#ifndef ZEK_VERSION
#error "the build passes ZEK_VERSION, read from the file VERSION"
#endif

// ZEK_KEEP holds what nothing refers to: against the compiler's and, where
// the binding needs it, the linker's removal.
extern "C" {

ZEK_KEEP const char zekVersionText[] = "zek " ZEK_VERSION;

#if ZEK_VERSION_NOTE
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
