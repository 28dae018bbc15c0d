// Where declared data lies in controller data.
#ifndef ZEK_SIM_MEMORY_LAYOUT_H
#define ZEK_SIM_MEMORY_LAYOUT_H

#include <vector>

#include "tools/sim/read/program.h"

namespace zeksim {

// Gives every declaration its byte offset inside `area`: those placed with
// 'at' keep theirs (an overlap is a problem), the others go in declaration
// order into the first gap that fits, a single on a multiple of 4, anything
// else of 2.  Rejected declarations get no place.  Problems are added at the
// declaration's line.
void LayOutData(const DataArea &area, std::vector<Declaration> *data, std::vector<Problem> *problems);

} // namespace zeksim

#endif
