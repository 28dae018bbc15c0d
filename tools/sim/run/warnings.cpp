// The warnings of a run: their text, the files an instruction reaches past
// (by its rules), the data it reaches there, and each warning reported once
// per rung.
#include "tools/sim/run/simulator.h"

#include <stdio.h>

#include <algorithm>

namespace zeksim {

std::string FormatWarning(const std::string &path, const Warning &warning)
{
    const std::string scan = warning.scan > 0 ? ", scan " + std::to_string(warning.scan) : "";
    return Printable(path, false) + ":" + std::to_string(warning.line) + ": warning: rung " +
           std::to_string(warning.rung) + scan + ": " + Printable(warning.message, false);
}

// The data in bytes [first, end): declared names where there are some,
// @0xOFFSET for words outside every declaration.
std::string Simulator::NamesAt(uint32_t first, uint32_t end) const
{
    constexpr size_t kShown = 6;
    std::vector<std::string> names;
    for (uint32_t offset = first; offset < end; offset += 2) {
        std::string name;
        for (const Cell &cell : cells_) {
            const uint32_t size = cell.isSingle ? 4 : 2;
            if (offset < cell.offset + size && cell.offset < offset + 2) {
                name = cell.name;
                break;
            }
        }
        if (name.empty()) {
            char text[16];
            snprintf(text, sizeof text, "@0x%04X", offset);
            name = text;
        }
        if (names.empty() || names.back() != name)
            names.push_back(name);
    }
    std::string text;
    for (size_t k = 0; k < names.size() && k < kShown; ++k)
        text += (k ? ", " : "") + names[k];
    if (names.size() > kShown)
        text += " and " + std::to_string(names.size() - kShown) + " more";
    return text;
}

// Elements `file` has not got, up to element `last`: a warning text naming
// what lies there, added to `found`.
void Simulator::FileOverrun(const std::string &mnemonic, const std::string &operand, const DataRef &file,
                            int last, const char *what, std::vector<std::string> *found)
{
    const Declaration &d = program_.data[static_cast<size_t>(file.decl)];
    if (last < d.words)
        return;
    const uint32_t first = d.offset + 2u * static_cast<uint32_t>(d.words);
    const uint32_t end = d.offset + 2u * static_cast<uint32_t>(last + 1);
    const std::string elements = last == d.words ? "element " + std::to_string(last)
                                                 : "elements " + std::to_string(d.words) + ".." +
                                                       std::to_string(last);
    found->push_back(mnemonic + " " + operand + " reaches past the end of file " + d.name + " (" +
                     std::to_string(d.words) + " words): it " + what + " " + elements +
                     ", outside the file: " + NamesAt(first, end));
}

// The length a file reach is measured by, as the rung gives it now.
int Simulator::ReachLength(const Rung &rung, const FileReach &reach)
{
    const OperandSpec &from = rung.operands[static_cast<size_t>(reach.lengthFrom)];
    if (reach.measure == ReachMeasure::ControlLength)
        return host_.Word(program_.data[static_cast<size_t>(from.ref.decl)].offset + 2);
    return static_cast<int16_t>(OperandWord(from));
}

// The elements a call is about to reach outside its files, as warning texts.
std::vector<std::string> Simulator::Overruns(const Rung &rung, const InstructionRules &rules)
{
    std::vector<std::string> overruns;
    for (const FileReach &reach : rules.reaches) {
        if (reach.measure == ReachMeasure::None)
            continue;
        const int length = ReachLength(rung, reach);
        if (length < reach.lowest || length > reach.highest)
            continue;
        FileOverrun(rung.mnemonic, std::string(reach.lengthName) + " " + std::to_string(length),
                    rung.operands[static_cast<size_t>(reach.file)].ref, length + reach.lastFromLength,
                    reach.verb, &overruns);
    }
    return overruns;
}

void Simulator::Warn(int index, const std::string &kind, const std::string &message,
                     std::vector<Warning> *warnings)
{
    const std::string key = std::to_string(index) + "|" + message;
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end())
        return;
    warned_.push_back(key);
    const Rung &rung = program_.rungs[static_cast<size_t>(index)];
    warnings->push_back({index + 1, rung.line, scanNumber_, kind, message});
}

std::vector<Warning> Simulator::NeverRun() const
{
    int scanned = 0;
    for (const Step &step : program_.steps) {
        if (step.kind == StepKind::Scan)
            scanned = std::max(scanned, step.rungCount);
    }
    std::vector<Warning> warnings;
    for (size_t r = static_cast<size_t>(scanned); r < program_.rungs.size(); ++r)
        warnings.push_back({static_cast<int>(r) + 1, program_.rungs[r].line, 0, "never-run",
                            program_.rungs[r].mnemonic + " never runs: no scan follows it"});
    return warnings;
}

} // namespace zeksim
