// Map lookups eight lanes at a time (AVX2) for the eight-lane span fills of
// the map-sampling techniques: the wrapped texel index and the texels at
// eight indices. Only code compiled for AVX2 includes it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "math/simd.h"
#include "raster/map_texels.h"
#include "raster/span_pixels_eight.h"

// Nothing here where the eight-lane spans are not built (math/simd.h).
#if TESSALINE_EIGHT_LANES

// wrapped_map_index of eight lanes of 24.8 coordinates taken as unsigned.
[[gnu::target("avx2")]] inline __m256i wrapped_map_index8(__m256i u, __m256i v) {
    const __m256i row = _mm256_slli_epi32(_mm256_srli_epi32(v, 8), 9);
    return _mm256_and_si256(_mm256_add_epi32(row, _mm256_srli_epi32(u, 8)), _mm256_set1_epi32(int32_t{MAP_INDEX_MASK}));
}

// The texels of map at the eight indices (each below 2^18), read one by
// one: the indices leave the vector as four 64-bit pairs.
[[gnu::target("avx2")]] inline __m256i gather8(const uint32_t* map, __m256i index) {
    return _mm256_setr_m128i(gather4(map, _mm256_castsi256_si128(index)),
                             gather4(map, _mm256_extracti128_si256(index, 1)));
}

// The texels of map at the eight indices (each inside the map), of which only
// the lanes in wanted matter. Where a texel covers several pixels those lanes
// mostly address a run of eight neighbouring texels that starts at lane 0's
// (back = 0, the coordinates rising along the span) or ends there (back = 7,
// falling): one load of that run and a permutation give them. Where any
// wanted lane lies outside it, or the run outside the map, each texel is read
// on its own. Lanes not wanted only pick an entry of the run loaded, so
// whatever they hold reads nothing outside the map.
[[gnu::target("avx2")]] inline __m256i texels8(const uint32_t* map, __m256i index, __m256i wanted, uint32_t back) {
    const uint32_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(index))) - back;
    const __m256i offset = _mm256_sub_epi32(index, _mm256_set1_epi32(static_cast<int32_t>(first)));
    // An unsigned comparison: a run starting before the map wraps to a huge first.
    if (first <= MAP_TEXEL_COUNT - 8 && _mm256_testz_si256(_mm256_and_si256(offset, _mm256_set1_epi32(~7)), wanted)) {
        return _mm256_permutevar8x32_epi32(load8(map + first), offset);
    }
    return gather8(map, index);
}

// modulate_bytes for eight texel pairs; the unpacks and the pack work within
// each 128-bit half, so every texel keeps its lane.
[[gnu::target("avx2")]] inline __m256i modulate_bytes8(__m256i a, __m256i b) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)), 8);
    const __m256i high =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)), 8);
    return _mm256_packus_epi16(low, high);
}

#endif
