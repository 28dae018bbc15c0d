/*
 * Wraps one privately loaded module copy in a host of its own, caches each table row's handler
 * once the copy is started, and forwards handler calls while counting them per row. OpenModuleCopy
 * builds the host for the native target, loads the file as a private copy, and calls Start. Start
 * checks the table against the reference, starts the host and enters Run mode, and only then
 * caches the handlers. Callers then use StatusBlock, CallHandler and the tallies, and
 * CloseModuleCopy deletes the copy together with its host.
 */
#include "module_access.h"

#include <memory>

#include "reference.h"

using zekhost::ModuleHost;

struct ModuleCopy {
    std::unique_ptr<ModuleHost> host;
    // Filled by Start in the reference's row order; CallHandler indexes this array and calls by
    // the same row number.
    void *handlers[zekref::kInstructionCount] = {};
    uint64_t calls[zekref::kInstructionCount] = {};
};

namespace {

// The table's rows are the reference's, no more and no fewer.
bool ModelledByReference(ModuleHost &host, std::string *error)
{
    std::vector<std::pair<std::string, int>> rows;
    for (const zekhost::TableRow &row : host.Rows())
        rows.emplace_back(row.mnemonic, row.operandCount);
    *error = zekref::CoverageGap(rows);
    // CoverageGap's text becomes the error, and an empty text means the rows match the reference.
    return error->empty();
}

// Services handed over, Init, Run mode (which fetches the block), then the
// handlers from the table, row by row as the reference names them.
bool Start(ModuleCopy *copy, std::string *error)
{
    ModuleHost &host = *copy->host;
    if (!ModelledByReference(host, error))
        return false;
    host.Start(0);
    // Run mode must succeed after exactly one well-formed status request; anything else leaves the
    // copy without its block.
    if (host.SetMode(kModeRun) != kResultOk || host.StatusRequests() != 1 || host.MalformedStatusRequests() != 0) {
        *error = "the status block was not fetched";
        return false;
    }
    host.ClearRecords();
    for (int row = 0; row < zekref::kInstructionCount; ++row) {
        // A row out of the reference's order would send CallHandler to the wrong handler, so any
        // mismatch fails the whole start.
        if (host.Row(row).mnemonic != zekref::kMnemonics[row]) {
            *error = std::string("row ") + std::to_string(row) + " is not " + zekref::kMnemonics[row];
            return false;
        }
        copy->handlers[row] = host.Handler(row);
    }
    return true;
}

} // namespace

ModuleCopy *OpenModuleCopy(const std::string &path, std::string *error)
{
    zekhost::Target target;
    zekhost::TargetNamed("native", &target);
    ModuleCopy *copy = new ModuleCopy;
    copy->host = std::make_unique<ModuleHost>(target);
    // On either failure `error` already holds the reason, and the half-built copy is deleted
    // before null is returned.
    if (!copy->host->Load(path, error, ModuleHost::Copy::Private) || !Start(copy, error)) {
        CloseModuleCopy(copy);
        return nullptr;
    }
    return copy;
}

void CloseModuleCopy(ModuleCopy *copy)
{
    delete copy;
}

uint16_t *StatusBlock(ModuleCopy *copy)
{
    return copy->host->StatusBlock();
}

int32_t CallHandler(ModuleCopy *copy, int row, int32_t enable, int32_t operandCount, Operand *operands)
{
    // `row` is not range-checked and must lie in 0 .. kInstructionCount - 1.
    ++copy->calls[row];
    return copy->host->CallHandlerDirect(copy->handlers[row], enable, operandCount, operands);
}

uint64_t CallsOfRow(const ModuleCopy *copy, int row)
{
    return copy->calls[row];
}

size_t MessagesSent(const ModuleCopy *copy)
{
    return copy->host->messages.size();
}

size_t UnexpectedServiceCalls(const ModuleCopy *copy)
{
    return copy->host->UnexpectedServiceCalls();
}
