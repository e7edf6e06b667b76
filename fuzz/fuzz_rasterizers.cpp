// Every rasterizer of the draw models on arbitrary faces: vertices anywhere in
// the signed 16-bit range (including -32768), any depths, texel coordinates
// and colors, drawn one after another into a small view whose buffers sit
// between guard bands. A write outside the view, into a guard band or
// outside the face's bounding box, and a textured face with a coordinate
// outside 0..511 that draws anything, are turned into crashes.
//
// Input: view width and height (one byte each), then records of RECORD_BYTES:
// the rasterizer (low six bits of one byte, modulo the number of rasterizers;
// the quotient's lowest bit picks a variant where a rasterizer has two paths; bit 6 folds the positions to a
// few pixels around the view, bit 7 the texel coordinates to a few texels
// around the map, so faces that touch the borders are common), three vertices of x, y, z, u, v (signed 16-bit,
// little-endian) and blue, green, red (one byte each), a face color (four
// bytes) and three float depths (four bytes each).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "math/map_grid.h"
#include "raster/bump_textured_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/depth_lines.h"
#include "raster/double_textured_triangle.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/raster.h"
#include "raster/shadow_spans.h"
#include "raster/simple_line.h"

namespace {

constexpr int MAX_WIDTH = 64, MAX_HEIGHT = 48;
constexpr size_t GUARD = 256;  // entries before and after every buffer
constexpr uint8_t GUARD_BYTE = 0xA7;
constexpr int VERTEX_BYTES = 13;
constexpr size_t RECORD_BYTES = 1 + 3 * VERTEX_BYTES + 4 + 12;

enum Rasterizer : uint8_t {
    FLAT,
    FLAT_FLOAT_DEPTH,
    SHADOW,
    GOURAUD,
    TEXTURED,
    SIMPLE_LINE,
    GOURAUD_LINE,
    TEXTURED_LINE,
    BUMP,
    BUMP_TEXTURED,
    DOUBLE_TEXTURED,
    GOURAUD_TEXTURED,
    SHADOW_MARK,  // the shadow pass's marking triangle, then its darkening sweep
    RASTERIZER_COUNT,
};

struct Vertex {
    ScreenPoint pos;
    int16_t z;
    TexelCoord uv;
    ChannelColor color;
};

// A buffer of count entries of T with guard bands on both sides, as one
// heap block of bytes so the address sanitizer also sees reads beyond it.
template <typename T>
struct Guarded {
    std::vector<uint8_t> bytes;
    size_t count = 0;

    void reset(size_t n) {
        count = n;
        bytes.assign((2 * GUARD + n) * sizeof(T), GUARD_BYTE);
        std::memset(bytes.data() + GUARD * sizeof(T), 0, n * sizeof(T));
    }
    T* data() { return reinterpret_cast<T*>(bytes.data() + GUARD * sizeof(T)); }
    void check_guards() const {
        const size_t band = GUARD * sizeof(T), body = count * sizeof(T);
        for (size_t i = 0; i < band; ++i) {
            if (bytes[i] != GUARD_BYTE || bytes[band + body + i] != GUARD_BYTE) __builtin_trap();
        }
    }
};

Guarded<uint32_t> Color;
Guarded<int32_t> Depth;
Guarded<uint8_t> Shadow;
std::vector<uint32_t> Map;     // exactly one 512 x 512 map, so an over-read leaves the block
std::vector<uint8_t> Heights;  // the same for the bump map
std::vector<uint32_t> ColorBefore;
std::vector<int32_t> DepthBefore;
std::vector<uint8_t> ShadowBefore;

int16_t get_i16(const uint8_t* p) {
    return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8));
}

uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float get_f32(const uint8_t* p) {
    const uint32_t bits = get_u32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// v folded into lo .. lo + span - 1.
int16_t fold(int16_t v, int32_t lo, int32_t span) {
    return int16_t(lo + ((int32_t(v) % span) + span) % span);
}

Vertex get_vertex(const uint8_t* p, bool near_view, int width, int height, bool near_map) {
    Vertex v = {{get_i16(p), get_i16(p + 2)}, get_i16(p + 4), {get_i16(p + 6), get_i16(p + 8)}, {p[10], p[11], p[12]}};
    if (near_view) v.pos = {fold(v.pos.x, -4, width + 8), fold(v.pos.y, -4, height + 8)};
    if (near_map) v.uv = {fold(v.uv.u, -2, MAP_SIZE + 4), fold(v.uv.v, -2, MAP_SIZE + 4)};
    return v;
}

TexelCoord swapped(TexelCoord t) {
    return {t.v, t.u};
}

bool texel_inside(TexelCoord t) {
    return t.u >= 0 && t.u < MAP_SIZE && t.v >= 0 && t.v < MAP_SIZE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int width = 1 + data[0] % MAX_WIDTH, height = 1 + data[1] % MAX_HEIGHT;
    const size_t pixels = size_t(width) * size_t(height);
    Color.reset(pixels);
    Depth.reset(pixels);
    Shadow.reset(pixels);
    std::fill(Depth.data(), Depth.data() + pixels, DEPTH_CLEAR_FIXED);
    if (Map.empty()) {
        Map.resize(MAP_TEXEL_COUNT);
        for (int i = 0; i < MAP_TEXEL_COUNT; ++i) Map[size_t(i)] = 0x01000000u + uint32_t(i);
        Heights.resize(MAP_TEXEL_COUNT);
        for (int i = 0; i < MAP_TEXEL_COUNT; ++i) Heights[size_t(i)] = uint8_t(i * 37 + i / 512 * 11);
    }
    const RasterTarget target = {Color.data(), Depth.data(), Shadow.data(), width, height};

    for (const uint8_t* r = data + 2; r + RECORD_BYTES <= data + size; r += RECORD_BYTES) {
        const Rasterizer kind = Rasterizer((r[0] & 0x3F) % RASTERIZER_COUNT);
        const bool variant = ((r[0] & 0x3F) / RASTERIZER_COUNT) & 1;
        const bool near_view = r[0] & 0x40, near_map = r[0] & 0x80;
        const Vertex a = get_vertex(r + 1, near_view, width, height, near_map);
        const Vertex b = get_vertex(r + 1 + VERTEX_BYTES, near_view, width, height, near_map);
        const Vertex c = get_vertex(r + 1 + 2 * VERTEX_BYTES, near_view, width, height, near_map);
        const uint32_t color = get_u32(r + 1 + 3 * VERTEX_BYTES);
        const uint8_t* depths = r + 1 + 3 * VERTEX_BYTES + 4;

        ColorBefore.assign(Color.data(), Color.data() + pixels);
        DepthBefore.assign(Depth.data(), Depth.data() + pixels);
        ShadowBefore.assign(Shadow.data(), Shadow.data() + pixels);

        int32_t xs[3] = {a.pos.x, b.pos.x, c.pos.x}, ys[3] = {a.pos.y, b.pos.y, c.pos.y};
        int vertices = 3;
        switch (kind) {
            case FLAT:
                draw_flat_triangle(a.pos, b.pos, c.pos, a.z, b.z, c.z, color, target);
                break;
            case FLAT_FLOAT_DEPTH:
                draw_flat_triangle_float_depth(a.pos, b.pos, c.pos, get_f32(depths), get_f32(depths + 4),
                                               get_f32(depths + 8), color, target);
                break;
            case SHADOW:
                draw_shadow_triangle(a.pos, b.pos, c.pos, color, target);
                break;
            case GOURAUD:
                draw_gouraud_triangle(a.pos, a.z, a.color, b.pos, b.z, b.color, c.pos, c.z, c.color, target);
                break;
            case TEXTURED:
                draw_textured_triangle(a.pos, a.z, a.uv, b.pos, b.z, b.uv, c.pos, c.z, c.uv, Map.data(), target);
                break;
            case SIMPLE_LINE: {
                // Its callers keep both ends inside the target, so the input
                // is folded into the view.
                const auto fold = [](int32_t v, int n) { return ((v % n) + n) % n; };
                xs[0] = fold(a.pos.x, width), ys[0] = fold(a.pos.y, height);
                xs[1] = fold(b.pos.x, width), ys[1] = fold(b.pos.y, height);
                vertices = 2;
                LineTarget = {Color.data(), width, height, LINE_COLOR};
                draw_simple_line(xs[0], ys[0], xs[1], ys[1]);
                break;
            }
            case GOURAUD_LINE:
                draw_gouraud_line(target, {a.pos.x, a.pos.y, a.z, {a.color.blue, a.color.green, a.color.red}},
                                  {b.pos.x, b.pos.y, b.z, {b.color.blue, b.color.green, b.color.red}});
                vertices = 2;
                break;
            case TEXTURED_LINE:
                draw_textured_line(target, Map.data(), {a.pos.x, a.pos.y, a.z, a.uv}, {b.pos.x, b.pos.y, b.z, b.uv});
                vertices = 2;
                break;
            // The map-sampling triangles take a second coordinate pair, here the
            // first one with u and v swapped.
            case BUMP:
                draw_bump_triangle({a.pos, a.z, swapped(a.uv), a.uv}, {b.pos, b.z, swapped(b.uv), b.uv},
                                   {c.pos, c.z, swapped(c.uv), c.uv}, Map.data(), Heights.data(), target);
                break;
            case BUMP_TEXTURED: {
                // The draw model gives bump and texture the same coordinates;
                // the variant gives the texture the light's, so the walk of two
                // coordinate sets runs too.
                const auto texture = [&](TexelCoord t) { return variant ? swapped(t) : t; };
                draw_bump_textured_triangle(
                    {a.pos, a.z, swapped(a.uv), a.uv, texture(a.uv)}, {b.pos, b.z, swapped(b.uv), b.uv, texture(b.uv)},
                    {c.pos, c.z, swapped(c.uv), c.uv, texture(c.uv)}, Map.data(), Heights.data(), Map.data(), target);
                break;
            }
            case DOUBLE_TEXTURED:
                draw_double_textured_triangle({a.pos, a.z, swapped(a.uv), a.uv}, {b.pos, b.z, swapped(b.uv), b.uv},
                                              {c.pos, c.z, swapped(c.uv), c.uv}, Map.data(), Map.data(), target);
                break;
            case GOURAUD_TEXTURED:
                draw_gouraud_textured_triangle({a.pos, a.z, a.color, a.uv}, {b.pos, b.z, b.color, b.uv},
                                               {c.pos, c.z, c.color, c.uv}, Map.data(), target);
                break;
            case SHADOW_MARK:
                mark_shadow_triangle(a.pos, b.pos, c.pos, target);
                break;
            case RASTERIZER_COUNT:
                __builtin_trap();
        }

        Color.check_guards();
        Depth.check_guards();
        Shadow.check_guards();

        // Every changed pixel lies in the face's bounding box (a pixel
        // written past a row's end would show up at the next row's start).
        int32_t left = *std::min_element(xs, xs + vertices), right = *std::max_element(xs, xs + vertices);
        const int32_t top = *std::min_element(ys, ys + vertices), bottom = *std::max_element(ys, ys + vertices);
        if (kind == BUMP_TEXTURED) {
            // Its x slopes round to nearest, off by at most half of 1/256
            // pixel per row: a row end may lie up to a pixel plus one per 512
            // rows outside the vertices' range.
            const int32_t drift = 1 + (bottom - top) / 512;
            left -= drift;
            right += drift;
        }
        const bool textured_rejected =
            kind == TEXTURED && !(texel_inside(a.uv) && texel_inside(b.uv) && texel_inside(c.uv));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                const bool changed = Color.data()[i] != ColorBefore[i] || Depth.data()[i] != DepthBefore[i] ||
                                     Shadow.data()[i] != ShadowBefore[i];
                if (!changed) continue;
                if (x < left || x > right || y < top || y > bottom) __builtin_trap();
                if (textured_rejected) __builtin_trap();
                if ((kind == SHADOW || kind == SHADOW_MARK) && y == 0) __builtin_trap();
            }
        }

        if (kind == SHADOW_MARK) {
            // The sweep over any row range, also one reaching past the view:
            // it changes only marked pixels of those rows, by the bytewise
            // saturating subtraction, and no mark.
            const int32_t first_row = fold(a.z, -4, height + 8), last_row = fold(b.z, -4, height + 8);
            ColorBefore.assign(Color.data(), Color.data() + pixels);
            ShadowBefore.assign(Shadow.data(), Shadow.data() + pixels);
            darken_marked_pixels(color, first_row, last_row, target);
            Color.check_guards();
            Shadow.check_guards();
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const size_t i = size_t(y) * size_t(width) + size_t(x);
                    if (Shadow.data()[i] != ShadowBefore[i]) __builtin_trap();
                    uint32_t expected = ColorBefore[i];
                    if (Shadow.data()[i] != 0 && y >= first_row && y < last_row) {
                        expected = 0;
                        for (int shift = 0; shift < 32; shift += 8) {
                            const int byte = int(ColorBefore[i] >> shift & 0xFF) - int(color >> shift & 0xFF);
                            expected |= uint32_t(std::max(byte, 0)) << shift;
                        }
                    }
                    if (Color.data()[i] != expected) __builtin_trap();
                }
            }
        }
    }
    return 0;
}
