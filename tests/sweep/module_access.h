// The sweep's access to the module: one private copy per worker thread, each
// in a host of its own (host/).
//
// The module keeps its math status block pointer in process-wide state, so
// threads sharing one copy would share one block.  Each copy is started as a
// host starts it (services handed over, Init, Run mode, the status block
// fetched) and then only its handlers are called.
#ifndef ZEK_TESTS_SWEEP_MODULE_ACCESS_H
#define ZEK_TESTS_SWEEP_MODULE_ACCESS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "host/host.h"

struct ModuleCopy;

// Words in the status block a copy is given.
constexpr int kStatusBlockWords = static_cast<int>(zekhost::ModuleHost::kStatusBlockWords);

// Loads a private copy of the module at `path` and starts it; null and
// `error` set when that fails.
ModuleCopy *OpenModuleCopy(const std::string &path, std::string *error);
void CloseModuleCopy(ModuleCopy *copy);

// The status block this copy's handlers read and write.
uint16_t *StatusBlock(ModuleCopy *copy);

// Calls the handler of table row `row` (the reference's instruction order).
int32_t CallHandler(ModuleCopy *copy, int row, int32_t enable, int32_t operandCount, Operand *operands);

// What the copy did besides its handlers' work since it was started: the
// messages it sent and the calls of services other than the two it uses.
size_t MessagesSent(const ModuleCopy *copy);
size_t UnexpectedServiceCalls(const ModuleCopy *copy);

// The calls of table row `row`'s handler this copy made.
uint64_t CallsOfRow(const ModuleCopy *copy, int row);

#endif
