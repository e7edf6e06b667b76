// Lookups into the 512 x 512 maps (texture, environment, bump) from a pixel's
// interpolated 24.8 coordinates, and the bytewise product of two texels.
#pragma once

#include <cstdint>

#include "math/map_grid.h"
#include "math/simd.h"

// A wrapped index is masked into the map.
constexpr uint32_t MAP_INDEX_MASK = MAP_TEXEL_COUNT - 1;
static_assert((MAP_TEXEL_COUNT & MAP_INDEX_MASK) == 0, "the map grid wraps by a mask");

// Entry (v >> 8) * 512 + (u >> 8) modulo 262144 for 24.8 values u, v taken as
// unsigned: the wrap is of the linear index, so v = 512 addresses row 0 again
// and u = 512 the first texel of the next row. Any coordinate reads inside.
inline uint32_t wrapped_map_index(uint32_t u, uint32_t v) {
    return ((v >> 8) * MAP_SIZE + (u >> 8)) & MAP_INDEX_MASK;
}

inline __m128i wrapped_map_index4(__m128i u, __m128i v) {
    const __m128i row = _mm_slli_epi32(_mm_srli_epi32(v, 8), 9);
    return _mm_and_si128(_mm_add_epi32(row, _mm_srli_epi32(u, 8)), _mm_set1_epi32(int32_t{MAP_INDEX_MASK}));
}

// Byte k of the result is (byte k of a * byte k of b) >> 8 for all four
// bytes; 255 * 255 >> 8 = 254, so nothing saturates and a byte of 255 gives
// 255/256 of the other, truncated.
inline uint32_t modulate_bytes(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        result |= ((((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu)) >> 8) << shift;
    }
    return result;
}

// The same product for one pair, as packed 16-bit lanes: one multiply for
// the four bytes.
inline uint32_t modulate_bytes_packed(uint32_t a, uint32_t b) {
    const __m128i product = _mm_mullo_epi16(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(a))),
                                            _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(b))));
    const __m128i high = _mm_srli_epi16(product, 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(high, high)));
}

// The same for four texel pairs at once, as packed 16-bit products.
inline __m128i modulate_bytes4(__m128i a, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), 8);
    return _mm_packus_epi16(low, high);
}

// The four texels of map at the four indices, taken as unsigned (a wrapped
// index is below 2^18), out of the vector as two 64-bit halves: two
// transfers to integer registers instead of four, and no sign extensions.
inline __m128i gather4(const uint32_t* map, __m128i index) {
    const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
    const uint64_t high = static_cast<uint64_t>(_mm_extract_epi64(index, 1));
    return _mm_setr_epi32(static_cast<int32_t>(map[static_cast<uint32_t>(low)]), static_cast<int32_t>(map[low >> 32]),
                          static_cast<int32_t>(map[static_cast<uint32_t>(high)]),
                          static_cast<int32_t>(map[high >> 32]));
}
