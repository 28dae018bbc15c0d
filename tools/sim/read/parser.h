// The parser of simulator programs, shared by the files that read each kind of
// statement: parser.cpp (lines, problems, values), declarations.cpp,
// data_refs.cpp (names of data and status), rungs.cpp and steps.cpp (init,
// mode, deinstall, set, toggle, scan, trace).  ParseProgram (program.h) is
// its only user.
#ifndef ZEK_SIM_PARSER_H
#define ZEK_SIM_PARSER_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "tools/sim/read/program.h"
#include "tools/sim/read/tokens.h"

namespace zeksim {

class Parser {
public:
    Parser(const std::string &path, const DataArea &area, Program *program,
           std::vector<Problem> *problems);

    void ParseLine(int line, const std::string &text);
    // After the last line: lays out the data.
    void Finish();

private:
    // --- problems and tokens (parser.cpp) ---------------------------------
    void Fail(int column, const std::string &message);
    bool AtEnd() const { return pos_ >= tokens_.size(); }
    int Column() const { return AtEnd() ? EndColumn() : tokens_[pos_].column; }
    int EndColumn() const
    {
        const Token &last = tokens_.back();
        return last.column + static_cast<int>(last.text.size());
    }
    bool ExpectEnd(const std::string &what);
    bool Expect(const std::string &text, const std::string &what);
    Step NewStep(StepKind kind);

    // --- values (parser.cpp) ------------------------------------------------
    bool ReadLiteral(const Token &token, Literal *literal);
    bool WordValue(const Token &token, uint16_t *word);
    bool SingleValue(const Token &token, float *single);
    bool BitValue(const Token &token, bool *bit);

    // --- names and references (data_refs.cpp) -------------------------------
    int Find(const std::string &name) const;
    bool ParseBitNumber(const std::string &text, int column, int *bit);
    bool ParseRef(const Token &token, DataRef *ref);
    bool SplitRef(const Token &token, std::string *base, int *index, std::vector<std::string> *suffixes);
    bool ControlField(const Token &token, const Declaration &d, const std::string &field, DataRef *ref);
    bool StatusRef(const Token &token, const std::string &base, int index,
                   const std::vector<std::string> &suffixes, DataRef *ref);

    // --- statements -----------------------------------------------------------
    void Declare(const std::string &keyword); // declarations.cpp
    void DeclareLine(const std::string &keyword, Declaration *declaration, std::string *declared);
    bool DeclarePlace(const std::string &name, Declaration *d);
    bool DeclareInitial(const std::string &name, Declaration *d);
    void RungLine(); // rungs.cpp
    bool ReadOperand(const Token &token, OperandSpec *operand);
    bool ReadCondition(Condition *condition);
    void Init(); // steps.cpp
    void Mode();
    void Deinstall();
    void Trace();
    void Explain();
    void Set(bool toggle);
    bool AssignmentValues(const DataRef &target, const Token &targetToken, Assignment *assignment);
    void Scan();
    bool ScanRamp(Step *step); // expectations.cpp
    void ExpectLine();
    bool ExpectValues(const Token &targetToken, Expectation *expectation);
    bool ExpectRange(const Token &targetToken, Expectation *expectation);
    bool ExpectFlags(const Token &token, Expectation *expectation);
    bool ExpectCost(Expectation *expectation);
    bool SplitRange(const Token &token, Token *low, Token *high);
    void EveryLine(); // every.cpp
    bool EveryInputLine(EveryInput *input);
    bool EveryBound(const Token &bound, EveryInput *input, int64_t *value);
    void FinishEvery();
    int scansSoFar_ = 0; // scans the steps read so far run
    int everyLine_ = 0;  // the line of the `for every`, or 0

    DataArea area_;
    Program *program_;
    std::vector<Problem> *problems_;
    std::map<std::string, int> names_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    int line_ = 0;
    std::string statement_;
    bool failed_ = false; // the current line has a problem
    int explainLine_ = 0; // an 'explain' waits for its rung
};

} // namespace zeksim

#endif
