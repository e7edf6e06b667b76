// The system's one random generator: a 16-bit state advanced by an add and
// a rotation, scaled into the wanted range by a 16 x 16 -> 32-bit product.
#pragma once

#include <cstdint>

extern uint16_t RandomState;

// An integer in lo .. hi - 1 for lo < hi (both within 16 bits); lo itself
// when lo == hi. Advances RandomState by one step in every case.
int32_t random_range(int32_t lo, int32_t hi);

// RandomState := the low 16 bits of the processor's cycle counter. Runs are
// not meant to repeat; a caller that wants a fixed sequence sets RandomState.
void seed_random();
