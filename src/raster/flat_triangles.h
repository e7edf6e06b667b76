// The techniques of the flat, float-depth and shadow triangles, as the
// triangle walk drives them (see triangle_walk.h). Exposed so that their span
// kernels can be checked against the plain per-pixel rules.
#pragma once

#include <cstdint>

#include "raster/raster.h"
#include "raster/triangle_walk.h"

// One color, fixed-point depth: the edges carry z * 256, the span hands on
// the ends' depths with their fraction bits, pixel i has depth zL + i * dz.
struct FlatRule {
    using Edges = TruncatedEdges<1>;
    struct Constants {
        uint32_t color;  // alpha already forced to 255
    };
    using SpanEnd = int32_t;  // depth, 24.8
    static constexpr int32_t FIRST_ROW = 0;

    static SpanEnd span_end(const Edges::Values& v) { return v[0]; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};

// Single-precision depth, the arithmetic of its own: edge and span slopes are
// divided in extended precision and rounded once to single precision; the
// edges then step by single-precision additions, and in a span lane k of a
// group holds zL + k * dz and every group adds 4 * dz to each lane, so pixel
// 4g + k has (zL + k * dz) + g additions of 4 * dz, each rounded.
struct FloatDepthVertex {
    ScreenPoint pos;
    float z;
};

struct FloatDepthEdges {
    using Vertex = FloatDepthVertex;
    using Values = float;
    static constexpr int X_FRACTION_BITS = 8;

    static int64_t x_slope(int32_t dx, int32_t dy) { return truncated_slope<8>(dx, dy); }
    static float start(const Vertex& v) { return v.z; }
    static float slopes(const Vertex& from, const Vertex& to, int32_t dy) {
        return static_cast<float>((static_cast<long double>(to.z) - static_cast<long double>(from.z)) / dy);
    }
    // Rounded additions do not add up to a product, so skipped rows are
    // stepped one at a time like drawn ones.
    static void advance(float& z, float slope, int32_t rows) {
        for (int32_t i = 0; i < rows; ++i) z += slope;
    }
};

struct FloatDepthRule {
    using Edges = FloatDepthEdges;
    struct Constants {
        uint32_t color;  // alpha already forced to 255
    };
    using SpanEnd = float;
    static constexpr int32_t FIRST_ROW = 0;

    static SpanEnd span_end(float z) { return z; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};

// No attributes, x with 16 fraction bits, no depth; row 0 is never drawn.
struct ShadowRule {
    using Edges = TruncatedEdges<0, 16>;
    struct Constants {
        uint32_t color;  // subtracted bytewise, saturating
    };
    struct SpanEnd {};
    static constexpr int32_t FIRST_ROW = 1;

    static SpanEnd span_end(const Edges::Values&) { return {}; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};
