// The technique of the Gouraud triangle, as the triangle walk drives it (see
// triangle_walk.h). Exposed so that its span kernel can be checked against the
// plain per-pixel rule.
#pragma once

#include <cstdint>

#include "raster/raster.h"
#include "raster/triangle_walk.h"

// Edges carry depth, blue, green and red, each * 256. A row hands on the ends'
// depths with their fraction bits but the channels as whole numbers (the edge
// value shifted right by 8 with sign). In the span the depth slope is
// (zR - zL) / width and each channel slope ((cR - cL) * 256) / width; a left
// clip moves the depth exactly and each channel by (dc * skipped) >> 8, so the
// channel at the border is again a whole number. Pixel i then has depth
// zL + i * dz and channel values cL * 256 + i * dc; it shows each channel
// shifted right by 8 and limited to 0..255, alpha 255.
struct GouraudRule {
    using Edges = TruncatedEdges<4>;  // depth, blue, green, red
    struct Constants {};
    struct SpanEnd {
        int32_t depth;             // 24.8
        int32_t blue, green, red;  // whole channel values
    };
    static constexpr int32_t FIRST_ROW = 0;

    static SpanEnd span_end(const Edges::Values& v) { return {v[0], v[1] >> 8, v[2] >> 8, v[3] >> 8}; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};
