// Nothing of its own: the counter is measure/count_log.cpp (call_count.h).
#include "tools/sim/run/call_count.h"
