// The paths every measurement and the soft-float check call: named operand
// sets that take each handler along one of its ways (integer sources, single
// sources, overflow and the other special cases), and the covering sets of
// inputs the worst-case counts run over.  The call driver (zek-count), the
// benchmark and the integer-path check all call the same paths, through the
// module's table.
#ifndef ZEK_MEASURE_PATHS_H
#define ZEK_MEASURE_PATHS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace zekpaths {

// Where a path keeps its data in the host's controller data.
constexpr uint32_t kDest = zekhost::ModuleHost::kUserDataOffset;
constexpr uint32_t kControl = zekhost::ModuleHost::kUserDataOffset + 0x10;
constexpr uint32_t kFile = zekhost::ModuleHost::kUserDataOffset + 0x400;
constexpr uint32_t kReferenceFile = zekhost::ModuleHost::kUserDataOffset + 0x800;

// The empty handler every call is compared with, in a shared object of its own
// (floor_handler.cpp).
#define ZEK_FLOOR_HANDLER_NAME "HandleNothing"

struct Path {
    std::string name;     // e.g. "MUL int*int->int"
    std::string mnemonic; // the table row; empty for the floor
    int32_t enable = 1;
    std::vector<Operand> operands;
    uint16_t select = 0; // the select word during the calls
    // State a call consumes, put back before every call.
    bool setMathRegister = false;
    int32_t mathRegister = 0;
    bool setControl = false;
    uint16_t control[3] = {0, 0, 0};
};

// The main paths, the floor first.
std::vector<Path> MainPaths(zekhost::ModuleHost &host);

// The covering set of one family of inputs (see CoveringFamilies), each input
// one path.
std::vector<Path> CoveringSet(zekhost::ModuleHost &host, const std::string &family);
std::vector<std::string> CoveringFamilies();

// Calls whose sources are all integers, along every integer way of MUL, DIV,
// DDV, ABS and the bit instructions (into integer and single destinations),
// and of SCL and SCP (into an integer destination away from SCP's exact
// halves and values beyond 31 bits; into a single destination wherever the
// value lies clear of a boundary between singles): the calls that must not
// reach the floating-point library.
std::vector<Path> IntegerOnlyPaths(zekhost::ModuleHost &host);

// Calls of MUL and DIV with single sources (and mixed ones) along their
// integer paths, into every kind of Dest: every source for MUL, finite ones
// away from the quotients it leaves to the double steps for DIV.  They too must not reach the
// floating-point library.
std::vector<Path> ExactSinglePaths(zekhost::ModuleHost &host);

// A module loaded, serviced and in RUN, and the floor's handler.
struct PathHost {
    zekhost::ModuleHost host;
    zekhost::SharedFunction floor;
    explicit PathHost(const zekhost::Target &target) : host(target) {}
};
// Loads both; prints the reason and returns false on failure.
bool Open(PathHost *paths, const std::string &modulePath, const std::string &floorPath);

// The handler a path calls: its table row's, or the floor's.
void *HandlerOf(PathHost *paths, const Path &path);

// Sets the state of the status block and controller data a path needs before
// its calls, and before every call.
void Prepare(PathHost *paths, const Path &path);
inline void BeforeCall(PathHost *paths, const Path &path)
{
    if (path.setMathRegister)
        paths->host.SetMathRegister(path.mathRegister);
    if (path.setControl) {
        for (int i = 0; i < 3; ++i)
            paths->host.SetWord(kControl + 2 * i, path.control[i]);
    }
}

} // namespace zekpaths

#endif
