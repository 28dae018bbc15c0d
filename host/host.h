// Our host: loads a deliverable through its binary interface, as a controller
// runtime would, offers the two host services, owns the controller data and
// the math status block, and calls the module's entry function and handlers.
//
// The same interface is built for every target: the Linux deliverables are
// loaded with dlopen (native, or an ARM host under qemu-arm), the Windows DLL
// by our own PE loader (an i386 host under qemu-i386).  Tests, the
// demonstration, the simulator, the sweep, the fuzzers (a module linked in,
// attached by its entry) and the benchmarks are its users; several hosts may
// run at once, one per thread.
#ifndef ZEK_HOST_HOST_H
#define ZEK_HOST_HOST_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "../src/interface/host_interface.h"
#include "targets.h"

namespace zekhost {

// One table entry, decoded from either layout.
struct OperandDescriptor {
    std::string label;
    uint16_t typeCode;
    uint16_t maxElements;
};

struct TableRow {
    std::string mnemonic;
    std::string description;
    void *handler;
    uint16_t reserved;
    int operandCount;
    std::vector<OperandDescriptor> operands; // all nine descriptors
};

// The name of an operand type code ("WordIn", ...; "unknown type" otherwise).
const char *TypeCodeName(uint16_t code);

// One row as a line a person reads: mnemonic, description, and each operand
// with its type (and its length, for files).
std::string DescribeRow(const TableRow &row);

// A module as loaded: what the binding-specific loader found.
struct LoadedModule {
    void *handle = nullptr;         // dlopen handle, or the mapped PE image
    void *entry = nullptr;          // mainEntry4, or _main
    void *exportedTable = nullptr;  // _FUNCTION_TABLE (Windows)
    void *entryAlias = nullptr;     // __main@8 (Windows)
    size_t imageSize = 0;           // mapped PE image size (Windows)
};

// One record of a service call the module made.
struct ServiceCall {
    uint32_t offset;  // byte offset of the service slot
    int32_t args[3];  // the status-block request's arguments (else 0)
};

class ModuleHost;

// The Linux service table a host hands over: the module calls entries[slot]
// with the address of `entries` as first argument, and the services find their
// host behind it.
struct LinuxServiceTable {
    void *entries[kServiceSlots];
    ModuleHost *host;
};
// Fills a table with our services (every other slot records its call).
void FillLinuxServiceTable(LinuxServiceTable *table, ModuleHost *host);

// Calls a handler with the calling convention of this host build's binding.
int32_t CallHandlerAt(void *handler, int32_t enable, int32_t operandCount, Operand *operands);

class ModuleHost {
public:
    // Controller data: one byte area whose addresses the operand records carry.
    static constexpr size_t kDataSize = 16384;
    // The math status block lives at the start of controller data, unless
    // statusBlockOffset says otherwise.
    static constexpr uint32_t kStatusBlockOffset = 0;
    static constexpr size_t kStatusBlockWords = 32;
    // First byte free for the user's data.
    static constexpr uint32_t kUserDataOffset = 0x100;

    explicit ModuleHost(const Target &target);
    ~ModuleHost();
    ModuleHost(const ModuleHost &) = delete;
    ModuleHost &operator=(const ModuleHost &) = delete;

    const Target &target() const { return target_; }

    // Loads the deliverable; no command is sent.  Loading again after Unload
    // gives a module in its initial state.  A Shared load of a file already
    // loaded in this process shares its static data with that load; a
    // Private one loads a copy of the file, with static data of its own (one
    // module per worker thread).
    enum class Copy { Shared, Private };
    bool Load(const std::string &path, std::string *error, Copy copy = Copy::Shared);
    // Drives a module linked into this program: `entry` is its entry function
    // (this binding's signature); commands, services, table and handlers work
    // as for a loaded one.
    void Attach(void *entry);
    void Unload();
    bool loaded() const { return module_.entry != nullptr; }
    const LoadedModule &module() const { return module_; }

    // --- Entry function -------------------------------------------------
    // Calls the entry function with a record made of these words; `pointer`
    // is the record's word 1, written back after the call.
    int32_t Command(int32_t command, void **pointer = nullptr, int32_t newMode = 0,
                    int32_t options = 0);

    // Binding-neutral commands.  HandOver gives the Linux module our service
    // table (command -2); on Windows it does nothing and returns -999.
    int32_t HandOver();
    int32_t Init(int32_t options);
    int32_t Deinstall();
    int32_t SetMode(int32_t mode);
    // Linux: Init with options 0 after HandOver; Windows: Init.  The usual
    // start of a host.
    void Start(int32_t options = 0);

    // This binding's facts, and its code of a command (Init, Deinstall).
    const BindingFacts &Facts() const;
    int32_t InitCode() const;
    int32_t DeinstallCode() const;

    // A message as this binding writes it (the newline before or after).
    std::string Message(const std::string &text) const;

    // Where this host's service table (Linux) or the service entry (Windows)
    // lies.
    void *ServiceLink();

    // --- Services ---------------------------------------------------------
    // Messages, formatted as the host would show them, in order.
    std::vector<std::string> messages;
    // Every service call, in order, by the service's byte offset (anything
    // besides the two services recorded as it came).
    std::vector<ServiceCall> serviceCalls;
    // Whether the status-block service answers with the block or with null,
    // and where in controller data the block lies.
    bool statusServiceGivesBlock = true;
    uint32_t statusBlockOffset = kStatusBlockOffset;
    // Whether the module holds the block, as the host sees it: lent by an
    // answer with the block, given back by the module when SetMode takes it
    // into a program mode, and lost with an answer of null.
    bool StatusBlockLent() const { return statusBlockLent_; }
    void ClearRecords();
    size_t StatusRequests() const;
    // Status requests whose arguments are not the ones the interface defines.
    size_t MalformedStatusRequests() const;
    // Calls of any slot besides the two services.  Whether one is an error is
    // the caller's choice.
    size_t UnexpectedServiceCalls() const;

    // --- Controller data ----------------------------------------------------
    uint8_t *Data() { return data_; }
    void *At(uint32_t offset) { return data_ + offset; }
    uint16_t Word(uint32_t offset) const;
    void SetWord(uint32_t offset, uint16_t word);
    uint32_t Bits32(uint32_t offset) const;
    void SetBits32(uint32_t offset, uint32_t bits);
    float Single(uint32_t offset) const;
    void SetSingle(uint32_t offset, float single);
    // The block and its words, wherever statusBlockOffset puts it.
    uint16_t *StatusBlock() { return reinterpret_cast<uint16_t *>(data_ + statusBlockOffset); }
    uint16_t StatusWord(int index) const;
    void SetStatusWord(int index, uint16_t word);
    int32_t MathRegister() const; // words 7:6 as a signed 32-bit value
    void SetMathRegister(int32_t value);

    // Operand records pointing into controller data.
    static Operand IntegerOperand(int16_t value);
    static Operand SingleOperand(float value);
    static Operand RawOperand(uint32_t value, void *address, uint32_t isFloat);
    Operand WordDest(uint32_t offset) { return RawOperand(0, At(offset), 0); }
    Operand SingleDest(uint32_t offset) { return RawOperand(0, At(offset), 1); }
    Operand AddressOperand(uint32_t offset) { return RawOperand(0, At(offset), 0); }

    // --- Table and handlers ---------------------------------------------------
    // The table as the host gets it (Linux: the table query; Windows: the
    // export), and its size in this binding's layout.
    const uint8_t *Table();
    size_t EntrySize() const;
    size_t TableSize() const { return EntrySize() * kTableEntries; }
    TableRow Row(int index);
    // The instruction rows, up to the first one without a mnemonic (the end).
    std::vector<TableRow> Rows();
    // Row index of a mnemonic, or -1.
    int RowIndex(const std::string &mnemonic);
    // The row's handler, read from the table's handler field alone.
    void *Handler(int row);
    // Calls the row's handler as the host does.
    int32_t CallHandler(int row, int32_t enable, int32_t operandCount, Operand *operands);
    int32_t CallHandler(const std::string &mnemonic, int32_t enable,
                        std::vector<Operand> operands);
    // Calls a handler taken from Handler() once: nothing read from the table
    // per call, for callers that make billions of calls.
    int32_t CallHandlerDirect(void *handler, int32_t enable, int32_t operandCount, Operand *operands)
    {
        if (target_.binding == Binding::Linux)
            return reinterpret_cast<LinuxHandler>(handler)(enable, operandCount, operands);
        current = this;
        return CallHandlerAt(handler, enable, operandCount, operands);
    }

    // The host whose services the Windows service entry serves: the one that
    // called into its module last on this thread.  (Linux services find their
    // host from the service table they are given.)
    static thread_local ModuleHost *current;

    // Called by the service routines.
    void RecordMessage(const std::string &text);
    void *AnswerStatusRequest(int32_t a, int32_t b, int32_t c);
    void RecordUnexpectedService(uint32_t offset);

private:
    Target target_;
    LoadedModule module_;
    LinuxServiceTable linuxServices_;
    const uint8_t *table_ = nullptr;
    bool statusBlockLent_ = false;
    alignas(16) uint8_t data_[kDataSize];
};

// --- Binding-specific loading (one implementation per host build) ----------
// Loads the module file for the target after checking it (module_check.h):
// false with a message naming the file when this host cannot load modules
// for the target, or the file is not one for it.
bool LoadModule(const std::string &path, const Target &target, LoadedModule *module, std::string *error);
void UnloadModule(LoadedModule *module);
int32_t CallEntry(const LoadedModule &module, CommandRecord *record);
// The Windows service entry, as handed to the module (null in a host that
// loads Linux modules).
void *HostServiceLink();

// A second shared object beside the module, e.g. an empty handler every call
// is compared with: loads `path` and finds the function `name` in it (hosts
// that load Linux modules).
struct SharedFunction {
    void *handle = nullptr;
    void *address = nullptr;
};
bool LoadSharedFunction(const std::string &path, const std::string &name, SharedFunction *function,
                        std::string *error);

// Formats a message with a va_list, as the host's message service shows it.
std::string FormatMessage(const char *format, va_list arguments);

} // namespace zekhost

#endif
