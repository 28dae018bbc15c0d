// The word an integer destination of the scaling instructions receives.
#ifndef ZEK_INSTRUCTIONS_SCALE_ROUND_TO_WORD_H
#define ZEK_INSTRUCTIONS_SCALE_ROUND_TO_WORD_H

#include <stdint.h>

// Halves away from zero, then the low 16 bits of the 32-bit truncation: no
// clamping into the word, a NaN gives 0, values beyond 32 bits their limit.
// The result is the two's complement bit pattern of the signed word.
uint16_t RoundToWord(double value);

#endif
