// What the simulator shows: the events of a run as aligned text for a person,
// or as JSON for programs.  Neither names the target, so the outputs of all
// deliverables can be compared as they are.
#ifndef ZEK_SIM_REPORT_H
#define ZEK_SIM_REPORT_H

#include <string>
#include <vector>

#include "simulator.h"

namespace zeksim {

std::string TextReport(const std::vector<Event> &events, size_t nameWidth);
std::string JsonReport(const std::vector<Event> &events);

// "-V-S": carry, overflow, zero, sign; a letter where the flag is set.
std::string FlagLetters(uint16_t flags);

} // namespace zeksim

#endif
