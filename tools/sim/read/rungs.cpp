// Rungs: an instruction's mnemonic, its operands (data or literals) and an
// optional condition after 'if'.
#include "tools/sim/read/parser.h"

#include "tools/sim/read/number_text.h"

namespace zeksim {

// Reads the tokens after 'rung' as a mnemonic, operands up to "if", and an optional condition. Any
// failure returns before the push, so only a fully read rung reaches program_->rungs.
void Parser::RungLine()
{
    Rung rung;
    rung.line = line_;
    if (AtEnd()) {
        Fail(Column(), "expected an instruction mnemonic after 'rung'");
        return;
    }
    rung.column = tokens_[pos_].column;
    rung.mnemonic = Upper(tokens_[pos_].text);
    ++pos_;
    // The match on "if" is exact, so "IF" would be read as an operand.
    while (!AtEnd() && tokens_[pos_].text != "if") {
        OperandSpec operand;
        if (!ReadOperand(tokens_[pos_], &operand))
            return;
        rung.operands.push_back(operand);
        ++pos_;
    }
    if (!AtEnd()) {
        ++pos_;
        if (!ReadCondition(&rung.condition))
            return;
    }
    // The text is rebuilt from the tokens, so "add a, b  if start.0" is stored as "ADD a b if
    // start.0", with commas and extra blanks gone.
    rung.text = rung.mnemonic;
    for (const OperandSpec &operand : rung.operands)
        rung.text += " " + operand.text;
    if (!rung.condition.text.empty())
        rung.text += " if " + rung.condition.text;
    // A preceding 'explain' left its line number in explainLine_. Clearing it here makes it apply
    // to this one rung only.
    rung.explain = explainLine_ != 0;
    explainLine_ = 0;
    program_->rungs.push_back(rung);
}

// The column and raw text are kept for both kinds of operand, so error messages and the rebuilt
// rung text can use them.
bool Parser::ReadOperand(const Token &token, OperandSpec *operand)
{
    operand->column = token.column;
    operand->text = token.text;
    if (LooksLikeLiteral(token.text)) {
        operand->isLiteral = true;
        return ReadLiteral(token, &operand->literal);
    }
    return ParseRef(token, &operand->ref);
}

bool Parser::ReadCondition(Condition *condition)
{
    if (AtEnd()) {
        Fail(Column(), "expected a condition after 'if' (a bit such as start.0, or true / false)");
        return false;
    }
    const size_t start = pos_;
    const std::string lower = Lower(tokens_[pos_].text);
    // Here "true", "false", "1" and "0" are accepted in any case. The "not" below must be lower
    // case.
    if (lower == "true" || lower == "false" || lower == "1" || lower == "0") {
        condition->isLiteral = true;
        condition->value = lower == "true" || lower == "1";
        ++pos_;
    } else {
        if (tokens_[pos_].text == "not") {
            condition->negate = true;
            ++pos_;
            if (AtEnd()) {
                Fail(Column(), "expected a bit after 'not'");
                return false;
            }
        }
        condition->isLiteral = false;
        const Token &token = tokens_[pos_++];
        if (!ParseRef(token, &condition->ref))
            return false;
        // A negative bit means the reference names a whole word, which cannot serve as a yes/no
        // condition.
        if (condition->ref.bit < 0) {
            Fail(token.column, "expected a bit as the condition (such as " + token.text +
                                   ".0, or true / false), got '" + token.text + "'");
            return false;
        }
    }
    // Rebuilds the condition text from every token it used, for example "not start.0". ExpectEnd
    // then refuses anything left on the line.
    for (size_t k = start; k < pos_; ++k)
        condition->text += (k == start ? "" : " ") + tokens_[k].text;
    return ExpectEnd("the end of the line after the condition");
}

} // namespace zeksim
