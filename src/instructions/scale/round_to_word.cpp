/*
 * RoundToWord as a callable function, giving the same word as the inlined RoundedWord.
 */
#include "round_to_word.h"

#include "../number_forms.h"

uint16_t RoundToWord(double value)
{
    return RoundedWord(value);
}
