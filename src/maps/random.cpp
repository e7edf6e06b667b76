#include "maps/random.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

uint16_t RandomState = 0;

int32_t random_range(int32_t lo, int32_t hi) {
    // Every step wraps at 16 bits, as the generator's callers expect: a span
    // is taken modulo 65536 and the sum is read back as a signed 16-bit value.
    uint16_t s = static_cast<uint16_t>(RandomState + 0x9248u);
    RandomState = static_cast<uint16_t>((s >> 3) | (s << 13));
    uint16_t span = static_cast<uint16_t>(hi - lo);
    uint16_t r = static_cast<uint16_t>((uint32_t(span) * RandomState) >> 16);
    return static_cast<int16_t>(static_cast<uint16_t>(lo + r));
}

void seed_random() {
#if defined(__x86_64__) || defined(__i386__)
    RandomState = static_cast<uint16_t>(__rdtsc());
#else
    // No cycle counter to read in WebAssembly; the finest clock there is
    // varies as much from run to run in its low bits.
    RandomState = static_cast<uint16_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}
