// The bump-mapped light of eight pixels at once (AVX2), for the eight-lane
// spans of the bump-mapping techniques. Only code compiled for AVX2
// includes it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "math/simd.h"
#include "raster/bump_triangle.h"
#include "raster/map_texels_eight.h"

// Nothing here where the eight-lane spans are not built (math/simd.h).
#if TESSALINE_EIGHT_LANES

// The BumpMap's slopes at the eight texels b of a group, lane by lane those
// of bump_slopes_at, for the lanes in wanted. On a magnified map the wanted
// texels of a group mostly lie within a run of eight that starts (back = 0)
// or ends (back = 7) at lane 0's: then the run's row and the rows above and
// below it are read once each, as sixteen bytes from four texels before the
// run, and every lane takes its neighbours out of them by a byte shuffle.
// Those reads lie inside the map where the run's rows are 1..510 wholly;
// elsewhere, or where a wanted lane lies outside the run, each lane reads
// its own neighbours. Lanes not wanted take bytes of the rows read.
struct BumpSlopes8 {
    __m256i u, v;
};

[[gnu::target("avx2")]] inline BumpSlopes8 bump_slopes8(const uint8_t* bump_map, __m256i b, __m256i wanted,
                                                        uint32_t back) {
    const uint32_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(b))) - back;
    const uint32_t base = first - 4;
    const __m256i offset = _mm256_sub_epi32(b, _mm256_set1_epi32(static_cast<int32_t>(first)));
    // Unsigned: a base before row 1 wraps to a huge value.
    if (base - MAP_SIZE <= MAP_TEXEL_COUNT - 2 * MAP_SIZE - 16 &&
        _mm256_testz_si256(_mm256_and_si256(offset, _mm256_set1_epi32(~7)), wanted)) {
        const uint8_t* h = bump_map + size_t{base};
        const __m256i row = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)));
        const __m256i above =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h - MAP_SIZE)));
        const __m256i below =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + MAP_SIZE)));
        // Byte k of a row read is texel base + k; a lane's texel is byte
        // offset + 4. The upper three bytes of each control lane pick zero,
        // so every shuffle gives the byte zero-extended in its lane.
        const __m256i at = _mm256_or_si256(_mm256_and_si256(offset, _mm256_set1_epi32(7)),
                                           _mm256_set1_epi32(static_cast<int32_t>(0x80808000u)));
        const __m256i left = _mm256_add_epi32(at, _mm256_set1_epi32(3));
        const __m256i centre = _mm256_add_epi32(at, _mm256_set1_epi32(4));
        const __m256i right = _mm256_add_epi32(at, _mm256_set1_epi32(5));
        return {_mm256_sub_epi32(_mm256_shuffle_epi8(row, left), _mm256_shuffle_epi8(row, right)),
                _mm256_sub_epi32(_mm256_shuffle_epi8(above, centre), _mm256_shuffle_epi8(below, centre))};
    }
    alignas(32) uint32_t texel[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(texel), b);
    alignas(32) int32_t u[8], v[8];
    for (int k = 0; k < 8; ++k) {
        const BumpSlopes s = bump_slopes_at(bump_map, texel[k]);
        u[k] = s.u;
        v[k] = s.v;
    }
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(u)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(v))};
}

// bump_light_at for eight pixels: the bump texels b (each below 262144) and
// the light coordinates (24.8, taken as unsigned) of each lane; a lane whose
// lookup falls off the map reads texel 0 and is black.
[[gnu::target("avx2")]] inline __m256i bump_lights8(const uint32_t* environment_map, const BumpSlopes8& slope,
                                                    __m256i light_u, __m256i light_v) {
    const __m256i column = _mm256_add_epi32(_mm256_srli_epi32(light_u, 8), slope.u);
    const __m256i row = _mm256_add_epi32(_mm256_srli_epi32(light_v, 8), slope.v);
    // A negative column or row, taken as unsigned, is beyond 511 too.
    const __m256i on_map =
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_or_si256(column, row), _mm256_set1_epi32(~int32_t{MAP_SIZE - 1})),
                           _mm256_setzero_si256());
    const __m256i index = _mm256_and_si256(_mm256_add_epi32(_mm256_slli_epi32(row, 9), column), on_map);
    return _mm256_and_si256(gather8(environment_map, index), on_map);
}

#endif
