// The reference form of a technique whose rule struct keeps its plain parts
// (array edges stepped by integer quotients, span(), the plain per-pixel
// color): the shared walk over those edges with every span pixel drawn one by
// one. Tests draw the same triangles with this and with the technique's
// vector paths and compare.
#pragma once

#include <cstdint>

#include "raster/raster.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

template <class Rule>
struct PlainWalkOf {
    using Edges = typename Rule::Edges;
    using Constants = typename Rule::Constants;
    using SpanEnd = typename Rule::SpanEnd;
    static constexpr int32_t FIRST_ROW = Rule::FIRST_ROW;

    static SpanEnd span_end(const typename Edges::Values& v) { return Rule::span_end(v); }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right) {
        fill_span_scalar<Rule>(span_row(t, y, s.begin), k, Rule::span(s, left, right), s.end - s.begin);
    }
};
