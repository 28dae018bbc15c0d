// The arithmetic flags by letter, as the demonstration and the simulator show
// them and as simulator programs name them (flags.V).
#ifndef ZEK_TOOLS_FLAG_LETTERS_H
#define ZEK_TOOLS_FLAG_LETTERS_H

#include <ctype.h>
#include <stdint.h>

#include <string>

#include "src/interface/host_interface.h"

namespace zektools {

struct FlagLetter {
    uint16_t mask;
    char letter;
};

// In the order they are shown: carry, overflow, zero, sign.
inline constexpr FlagLetter kFlagLetters[] = {
    {kFlagCarry, 'C'}, {kFlagOverflow, 'V'}, {kFlagZero, 'Z'}, {kFlagSign, 'S'}};

// The number of the one bit set in `mask`.
constexpr int BitNumber(uint16_t mask)
{
    int bit = 0;
    while ((mask >> bit) != 1u)
        ++bit;
    return bit;
}

// "-V-S": a letter where the flag is set, '-' where it is clear.
inline std::string FlagLetters(uint16_t flags)
{
    std::string letters;
    for (const FlagLetter &flag : kFlagLetters)
        letters += (flags & flag.mask) ? flag.letter : '-';
    return letters;
}

// The bit number of the flag a letter names (either case), or -1.
inline int FlagBit(char letter)
{
    for (const FlagLetter &flag : kFlagLetters) {
        if (toupper(static_cast<unsigned char>(letter)) == flag.letter)
            return BitNumber(flag.mask);
    }
    return -1;
}

} // namespace zektools

#endif
