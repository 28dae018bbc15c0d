// The sweep's access to the module: one private copy per worker thread.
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

#include "src/interface/host_interface.h"

struct ModuleCopy;

// Words in the status block a copy is given.
enum { kStatusBlockWords = 32 };

// Loads copy number `index` of the module at `path` and starts it; null and
// `error` set when that fails.
ModuleCopy *OpenModuleCopy(const std::string &path, int index, std::string *error);
void CloseModuleCopy(ModuleCopy *copy);

// The status block this copy's handlers read and write.
uint16_t *StatusBlock(ModuleCopy *copy);

// Calls the handler of table row `row` (the reference's instruction order).
int32_t CallHandler(ModuleCopy *copy, int row, int32_t enable, int32_t operandCount, Operand *operands);

// Messages the copy sent since it was started.
size_t MessagesSent(const ModuleCopy *copy);

#endif
