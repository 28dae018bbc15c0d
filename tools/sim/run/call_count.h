// The simulator's instruction count is measure/'s reading of qemu's block
// log (count_log.h), the same the benchmarks use through zek-count-log.
#ifndef ZEK_SIM_CALL_COUNT_H
#define ZEK_SIM_CALL_COUNT_H

#include "measure/count_log.h"

namespace zeksim {

using zekcount::CallCounter;
using zekcount::CountedSpan;

} // namespace zeksim

#endif
