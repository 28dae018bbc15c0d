// Runs a parsed program on a loaded module through our host: checks each rung
// against the module's own definition table (check.cpp), then carries out the
// steps and records what each one did (simulator.cpp), with warnings where a
// controller would go wrong unseen (warnings.cpp).
#ifndef ZEK_SIM_SIMULATOR_H
#define ZEK_SIM_SIMULATOR_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "src/interface/instruction_rules.h"
#include "tools/sim/read/program.h"
#include "tools/sim/run/explain.h"

namespace zeksim {

class RecordSink;

// The user's part of the host's controller data.
DataArea HostDataArea();

// One word or single of controller data that changed.
struct Change {
    std::string name;     // "product", "steps[3]", "seq.status", "@0x0140"
    bool isSingle = false;
    uint16_t word = 0;
    uint32_t bits = 0;    // a single's bits
    bool isStatusWord = false; // a control element's status word
    std::string note;     // its bits by name
};

// The math status as the program sees it.
struct StatusView {
    uint16_t flags = 0;   // the flags word
    uint16_t high = 0;    // the math register's high word
    uint16_t low = 0;     // the math register's low word
    bool fault = false;   // the overflow fault bit
};

struct RungRecord {
    int index = 0;        // 1-based
    int line = 0;
    std::string text;
    bool enable = true;
    std::vector<Change> changes;
    StatusView status;
    std::vector<std::string> messages;
};

// Where the program makes the module go wrong in a way the module cannot see
// (it does not know how long a file is), or do nothing without a word.  The
// result the module computes is left as it is.
struct Warning {
    int rung = 0;          // 1-based
    int line = 0;          // the rung's line
    int scan = 0;          // the first scan that showed it
    std::string kind;      // "file-overrun", "no-math-status", "math-register-unwritten",
                           // "after-deinstall", "never-run" (scan 0)
    std::string message;
};

// "path:line: warning: rung R, scan S: message"
std::string FormatWarning(const std::string &path, const Warning &warning);

// What an `expect` statement found (run/expectations.cpp).
struct ExpectationResult {
    int line = 0;
    std::string text;       // the statement as written
    int scan = 0;           // the scans run before it
    bool isCost = false;
    int costRung = 0;       // cost: 1-based rung, 0 for the whole scan
    int64_t costLimit = 0;  // cost: at most this many instructions
    bool costLast = false;  // cost: the last scan alone, not every scan so far
    bool checked = true;    // false: a cost expectation without instruction counts
    bool passed = false;
    std::string expected;   // in the output's notation
    std::string found;
    std::string note;       // passed: what it held for ("holds for all 4,096 values of raw")
    std::string counterexample; // a failed `for every`: the failing inputs as a program
};


// "path:line: expectation failed after scan S: STATEMENT: expected X, found Y"
std::string FormatFailure(const std::string &path, const ExpectationResult &result);
// "1 instruction", "748 instructions".
std::string InstructionCount(int64_t count);
// "after scan S", or "before the first scan" for S = 0.
std::string WhenChecked(int scan);

// A ramped input's value in one scan.
struct RampInput {
    std::string name;
    bool isSingle = false;
    double value = 0.0; // a word's integer exactly
    std::string text;   // as the scan's header shows it
};

enum class EventKind { Init, Mode, Deinstall, Set, Scan, Expect };

// One call of a rung, with what decided it as the reference's steps find it
// (kNone: the call did nothing).
struct CallOutcome {
    int rung = 0; // 1-based
    bool enable = false;
    zekref::Outcome outcome = zekref::Outcome::kNone;
};

struct Event {
    EventKind kind = EventKind::Init;
    int line = 0;
    std::string text;       // the statement as written
    int32_t number = 0;     // Init options, new mode, scan number
    int32_t fromMode = 0;   // Mode
    int32_t result = 0;     // entry function result (Init, Mode, Deinstall)
    std::vector<std::string> messages;
    std::vector<std::string> toggled;   // Scan: "start.0=1", each bit toggled before it
    std::vector<RampInput> inputs;      // Scan: each ramped input's value
    std::vector<Change> given;          // Scan: what changed since the last scan, before this
                                        // one's rungs (initial values, set, toggle, ramp)
    std::vector<Change> changes;        // Scan: what its rungs changed
    StatusView status;                  // Scan
    bool traced = false;                // Scan: rungs holds one record per rung
    int rungsRun = 0;                   // Scan: it ran rungs 1..rungsRun
    std::vector<RungRecord> rungs;
    std::vector<Warning> warnings;      // Scan: those it showed first
    std::vector<Explanation> explanations; // Scan: the explained rungs' calls
    std::vector<CallOutcome> calls;     // Scan, with coverage: each call in order
    bool counted = false;               // Scan: the rungs' instruction counts are known
    std::vector<long> costs;            // Scan, counted: rung r+1's count, r < rungsRun
    long costTotal = 0;                 // Scan, counted: their sum
    ExpectationResult expectation;      // Expect
};

// The results of a run's expectations, in program order.
std::vector<ExpectationResult> ExpectationResults(const std::vector<Event> &events);
// Whether any of them failed.
bool AnyFailed(const std::vector<Event> &events);

// What `scan N ramp` gives its input in scan `scan` (0-based) of `scans`.
struct RampValue {
    bool isSingle = false;
    float single = 0.0f;
    int64_t integer = 0;
    std::string text; // as the scan's header shows it
};
RampValue RampAt(const Ramp &ramp, bool isSingle, int32_t scan, int32_t scans);
// Whether the ramp's input is a single.
bool RampsSingle(const Program &program, const Ramp &ramp);

// A message without the newline its binding adds (Linux after, Windows before).
std::string MessageText(const std::string &raw);

class Simulator {
public:
    Simulator(const Program &program, zekhost::ModuleHost &host);

    // Resolves every rung against the module's table; false with problems
    // when a mnemonic, an operand count or an operand kind does not fit.
    bool Check(std::vector<Problem> *problems);

    // Carries out the program, handing each event to `sink` as it happens,
    // then the warnings of the whole program (NeverRun); `forceTrace`
    // reports every rung of every scan.  Begin is the caller's.
    void Run(bool forceTrace, RecordSink *sink);
    // The same, every event kept (for small programs and tests).
    std::vector<Event> Run(bool forceTrace);

    // The rungs that no scan runs, since none follows them (kind "never-run").
    std::vector<Warning> NeverRun() const;

    // Display names of all data cells, for the report's column width.
    size_t NameWidth() const;

    // For the check over every input (every.cpp).  A lean run hands on the
    // same events without the data each scan changed, which nothing of the
    // check reads; `for every` sets `values` where it stands, and shows
    // `result` (a lean run shows nothing of it).
    void SetLean(bool lean) { lean_ = lean; }
    void SetEvery(const std::vector<Assignment> &values, const ExpectationResult &result)
    {
        everyValues_ = values;
        everyResult_ = result;
    }


private:
    struct Cell {
        std::string name;
        uint32_t offset;
        bool isSingle;
        bool isControlStatus;
    };
    struct BoundRung {
        int row = -1;                          // in the module's table
        const InstructionRules *rules = nullptr;
    };

    uint32_t WordOffset(const DataRef &ref) const;
    bool ReadBit(const DataRef &ref);
    void WriteBit(const DataRef &ref, bool value);
    void Apply(const Assignment &assignment, std::vector<std::string> *toggled);
    Operand MakeOperand(const OperandSpec &spec);
    std::vector<Change> Changes(const std::vector<uint8_t> &before);
    StatusView Status();
    std::vector<std::string> TakeMessages();
    bool CheckOperand(const Rung &rung, size_t index, const zekhost::TableRow &row,
                      std::vector<Problem> *problems);
    void CallRung(int index, bool enable, std::vector<Warning> *warnings);
    int ReachLength(const Rung &rung, const FileReach &reach);
    std::vector<std::string> Overruns(const Rung &rung, const InstructionRules &rules);
    bool WroteMathRegister(const Rung &rung, const InstructionRules &rules);
    void FileOverrun(const std::string &mnemonic, const std::string &operand, const DataRef &file,
                     int last, const char *what, std::vector<std::string> *found);
    std::string NamesAt(uint32_t first, uint32_t end) const;
    uint16_t OperandWord(const OperandSpec &spec);
    // explain.cpp: the reference's view of a call, taken before it, and its
    // steps checked against the module after it.
    struct CallSnapshot {
        int which = -1; // a zekref::Instruction the reference records, or -1
        std::vector<zekref::Number> inputs;
        uint32_t destOffset = 0;
        bool destIsSingle = false;
        uint32_t destBits = 0;
        zekref::StatusWords status{};
    };
    CallSnapshot Snapshot(int index, bool enable, const std::vector<Operand> &operands);
    void Reconsider(int index, const CallSnapshot &snapshot, std::vector<Warning> *warnings);
    // run/coverage_call.cpp, with coverage only: the data as a call finds
    // it, and the call's outcome by the reference from that data.
    std::vector<uint8_t> CoverageData() const;
    void RecordOutcome(int index, bool enable, const std::vector<Operand> &operands,
                       const std::vector<uint8_t> &before);
    ExpectationResult CheckExpectation(const Step &step);
    bool CheckEqual(const Expectation &expectation, ExpectationResult *result);
    bool CheckRange(const Expectation &expectation, ExpectationResult *result);
    void CheckCost(const Expectation &expectation, ExpectationResult *result);
    void ApplyRamp(const Ramp &ramp, int32_t scan, int32_t scans, Event *event);
    // expect always: checked after every scan once reached, shown at the end.
    struct Always {
        const Step *step;
        bool reached = false;
        bool failed = false;
        int from = 0; // the first scan it checked
        ExpectationResult result;
    };
    void StartAlways();
    void CheckAlways();
    void EndAlways(RecordSink *sink);
    void Warn(int index, const std::string &kind, const std::string &message,
              std::vector<Warning> *warnings);

    const Program &program_;
    zekhost::ModuleHost &host_;
    std::vector<Cell> cells_;
    std::vector<BoundRung> bound_;
    int32_t mode_ = kModeProgram; // the module starts in it
    // Whether anything wrote the math register yet.
    bool mathWritten_ = false;
    bool deinstalled_ = false; // since the last init
    int scanNumber_ = 0;
    std::vector<std::string> warned_; // "rung|message" already reported
    std::vector<Explanation> explained_; // this scan's, so far
    std::vector<CallOutcome> calls_;     // this scan's, so far (coverage)
    bool lean_ = false;
    std::vector<Assignment> everyValues_;
    ExpectationResult everyResult_;
    std::vector<Always> always_;
};

} // namespace zeksim

#endif
