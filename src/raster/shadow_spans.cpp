/*
 * Marks the pixels under shadow triangles, then darkens the marked ones in a separate sweep. The
 * triangle walk hands spans to fill_span, which finds the row in the shadow buffer and has
 * mark_span write it. The two steps share only t.shadow, so the triangles must be marked before
 * darken_marked_pixels runs. The sweep leaves the marks set, so a second one over the same rows
 * darkens them again.
 */
#include "raster/shadow_spans.h"

#include <algorithm>
#include <cstring>

#include "math/simd.h"

// The span must hold at least one pixel: the final branch writes a mark without checking the
// count.
void ShadowMarkRule::mark_span(uint8_t* marks, int32_t begin, int32_t end) {
    const int32_t count = end - begin;
    if (count >= 16) {
        // Stores only: sixteen at a time, the last sixteen ending at the end.
        const __m128i ones = _mm_set1_epi8(1);
        // For 40 marks the loop stores at offsets 0 and 16, and the store after it covers 24 to
        // 39, rewriting 24 to 31 with the same value.
        for (int32_t x = begin; end - x > 16; x += 16) store4(marks + x, ones);
        store4(marks + end - 16, ones);
        return;
    }
    // Two stores of the largest power of two not above the count, one from
    // each end, overlapping: stores only, nothing past the end touched.
    uint8_t* const first = marks + begin;
    uint8_t* const last = marks + end;
    if (count >= 8) {
        const uint64_t ones = 0x0101010101010101u;
        std::memcpy(first, &ones, 8);
        std::memcpy(last - 8, &ones, 8);
    } else if (count >= 4) {
        const uint32_t ones = 0x01010101u;
        std::memcpy(first, &ones, 4);
        std::memcpy(last - 4, &ones, 4);
    } else if (count >= 2) {
        const uint16_t ones = 0x0101u;
        std::memcpy(first, &ones, 2);
        std::memcpy(last - 2, &ones, 2);
    } else {
        *first = 1;
    }
}

void ShadowMarkRule::fill_span(const RasterTarget& t, const Constants&, int32_t y, const SpanExtent& s, SpanEnd,
                               SpanEnd) {
    const ptrdiff_t row = ptrdiff_t{y} * t.width;
    mark_span(t.shadow + row, s.begin, s.end);
}

// Walk and span fill compiled as one function, as for the other triangles.
[[gnu::flatten]] void mark_shadow_triangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, const RasterTarget& t) {
    walk_triangle<ShadowMarkRule>({p0, {}}, {p1, {}}, {p2, {}}, t, {});
}

void darken_marked_pixels(uint32_t color, int32_t first_row, int32_t last_row, const RasterTarget& t) {
    first_row = std::max(first_row, 0);
    last_row = std::min(last_row, t.height);
    if (first_row >= last_row || t.width <= 0) return;
    uint32_t* const pixels = t.color + ptrdiff_t{first_row} * t.width;
    const uint8_t* const marks = t.shadow + ptrdiff_t{first_row} * t.width;
    // Rows lie back to back, so they are swept as one run and a group of sixteen may cross a row
    // end.
    const ptrdiff_t n = ptrdiff_t{last_row - first_row} * t.width;
    const __m128i subtract = _mm_set1_epi32(static_cast<int32_t>(color));
    const __m128i zero = _mm_setzero_si128();
    ptrdiff_t i = 0;
    for (; n - i >= 16; i += 16) {
        const __m128i m = load4(marks + i);
        if (_mm_testz_si128(m, m)) continue;
        // All ones in the bytes of marked pixels.
        const __m128i marked = _mm_xor_si128(_mm_cmpeq_epi8(m, zero), _mm_set1_epi8(-1));
        // Sign extension widens each 0xFF byte to a full 32-bit lane mask; the shifts bring the
        // next four bytes down.
        const __m128i groups[4] = {_mm_cvtepi8_epi32(marked), _mm_cvtepi8_epi32(_mm_srli_si128(marked, 4)),
                                   _mm_cvtepi8_epi32(_mm_srli_si128(marked, 8)),
                                   _mm_cvtepi8_epi32(_mm_srli_si128(marked, 12))};
        for (int g = 0; g < 4; ++g) {
            uint32_t* const p = pixels + i + 4 * g;
            const __m128i c = load4(p);
            // Unmarked pixels of the group get back the color just loaded.
            store4(p, _mm_blendv_epi8(c, _mm_subs_epu8(c, subtract), groups[g]));
        }
    }
    for (; i < n; ++i) {
        if (marks[i] == 0) continue;
        const __m128i c = _mm_cvtsi32_si128(static_cast<int32_t>(pixels[i]));
        pixels[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_subs_epu8(c, subtract)));
    }
}
