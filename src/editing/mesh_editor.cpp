#include "editing/mesh_editor.h"

#include <cmath>
#include <cstring>

#include "math/kernels.h"
#include "mesh/mesh.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"

namespace {

// Markers are 6 x 6: columns x - 3 .. x + 2, rows y - 3 .. y + 2.
constexpr int MARKER_BEFORE = 3;
constexpr int MARKER_AFTER = 2;
// A centre must lie strictly between this margin and the far edge minus it.
constexpr float MARKER_MARGIN = 4.0f;

template <typename Entry>
Entry* pick_entries() {
    return reinterpret_cast<Entry*>(PickBuffer);
}

template <typename Entry>
void draw_marker(float x, float y, const Entry& entry) {
    // Compared as floats so that a centre far outside (or not a number)
    // never reaches the integer conversion.
    const float cx = std::nearbyint(x), cy = std::nearbyint(y);
    const float w = float(RenderWidth), h = float(RenderHeight);
    if (!(cx > MARKER_MARGIN && cx < w - MARKER_MARGIN && cy > MARKER_MARGIN && cy < h - MARKER_MARGIN)) {
        return;
    }
    const size_t width = RenderWidth;
    const int px = int(cx), py = int(cy);
    Entry* pick = pick_entries<Entry>();
    for (int row = py - MARKER_BEFORE; row <= py + MARKER_AFTER; ++row) {
        const size_t line = size_t(row) * width;
        for (int column = px - MARKER_BEFORE; column <= px + MARKER_AFTER; ++column) {
            ColorBuffer[line + size_t(column)] = MARKER_COLOR;
            pick[line + size_t(column)] = entry;
        }
    }
}

bool face_in_mesh(const Face& f) {
    const int n = Mesh.vertex_count;
    return f.a < n && f.b < n && f.c < n;
}

void draw_vertex_markers() {
    const Vec3* p = TransformedPosition;
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        draw_marker(p[i].x, p[i].y, VertexPick{uint16_t(i + 1)});
    }
}

void draw_face_markers() {
    const Vec3* p = TransformedPosition;
    for (int f = 0; f < Mesh.face_count; ++f) {
        const Face face = FaceIndices[f];
        if (!face_in_mesh(face)) continue;
        const float x = (p[face.a].x + p[face.b].x + p[face.c].x) / 3.0f;
        const float y = (p[face.a].y + p[face.b].y + p[face.c].y) / 3.0f;
        draw_marker(x, y, FacePick{face.a, face.b, face.c});
    }
}

void draw_edge_markers() {
    const Vec3* p = TransformedPosition;
    for (int f = 0; f < Mesh.face_count; ++f) {
        const Face face = FaceIndices[f];
        if (!face_in_mesh(face)) continue;
        const uint16_t ends[3][2] = {{face.a, face.b}, {face.b, face.c}, {face.c, face.a}};
        for (const auto& e : ends) {
            draw_marker((p[e[0]].x + p[e[1]].x) / 2.0f, (p[e[0]].y + p[e[1]].y) / 2.0f, EdgePick{e[0], e[1]});
        }
    }
}

bool in_view(int x, int y) {
    return x >= 0 && x < RenderWidth && y >= 0 && y < RenderHeight;
}

// True when the pixel holds an entry in the mode's layout; false for an
// empty pixel and for a mode that has no layout ("off").
bool pick_entry_at(uint8_t mode, int x, int y) {
    const size_t at = size_t(y) * RenderWidth + size_t(x);
    if (mode == EDIT_VERTEX) {
        return pick_entries<VertexPick>()[at].vertex_plus_one != 0;
    }
    if (mode == EDIT_FACE) {
        const FacePick& e = pick_entries<FacePick>()[at];
        return e.a != 0 || e.b != 0;
    }
    if (mode == EDIT_EDGE) {
        const EdgePick& e = pick_entries<EdgePick>()[at];
        return e.first != 0 || e.second != 0;
    }
    return false;
}

bool is_zero(const Mat3& m) {
    for (const auto& row : m.m) {
        for (float e : row) {
            if (e != 0.0f) return false;
        }
    }
    return true;
}

}  // namespace

void clear_pick_buffer() {
    std::memset(PickBuffer, 0, size_t(RenderWidth) * RenderHeight * sizeof(FacePick));
}

void draw_edit_markers(uint8_t mode) {
    // Markers are drawn over the frame, outside what its clear keeps track of.
    invalidate_frame_clear();
    if (mode == EDIT_VERTEX) {
        draw_vertex_markers();
    } else if (mode == EDIT_FACE) {
        draw_face_markers();
    } else if (mode == EDIT_EDGE) {
        draw_edge_markers();
    }
}

void edit_press(uint8_t mode, int x, int y) {
    if (!in_view(x, y) || !pick_entry_at(mode, x, y)) {
        return;
    }
    clear_drag_state();
    const size_t at = size_t(y) * RenderWidth + size_t(x);
    if (mode == EDIT_VERTEX) {
        DragVertex = pick_entries<VertexPick>()[at].vertex_plus_one;
    } else if (mode == EDIT_FACE) {
        const FacePick& e = pick_entries<FacePick>()[at];
        DragFace[0] = e.a;
        DragFace[1] = e.b;
        DragFace[2] = e.c;
    } else {
        const EdgePick& e = pick_entries<EdgePick>()[at];
        DragEdge[0] = uint16_t(e.first + 1);
        DragEdge[1] = e.second;
    }
    DragStart = DragCurrent = {int16_t(x), int16_t(y)};
}

void edit_release(uint8_t mode, int x, int y) {
    // The PickBuffer was rebuilt in the current mode's layout by the frame
    // before this message, so that is the layout its emptiness is read in.
    if (!in_view(x, y) || !pick_entry_at(mode, x, y)) {
        return;
    }
    // What moves is what the press recorded, whatever the mode is now.
    uint16_t moved[3];
    int count = 0;
    if (DragVertex != 0) {
        moved[count++] = uint16_t(DragVertex - 1);
    } else if (DragFace[0] != 0 || DragFace[1] != 0) {
        moved[count++] = DragFace[0];
        moved[count++] = DragFace[1];
        moved[count++] = DragFace[2];
    } else if (DragEdge[0] != 0 || DragEdge[1] != 0) {
        moved[count++] = uint16_t(DragEdge[0] - 1);
        moved[count++] = DragEdge[1];
    }
    // A drag that outlived its Mesh (another object, or a subdivision, while
    // the button was held) may name vertices that no longer exist.
    for (int i = 0; i < count; ++i) {
        if (moved[i] >= Mesh.vertex_count) return;
    }
    // A scale zoomed out to 0 leaves no way back into model space; the
    // inverse then comes back as the zero matrix, which would put every
    // dragged vertex at the origin.
    const Mat3 inverse = mat3_inverse(FrameMatrix);
    if (count == 0 || is_zero(inverse)) {
        return;
    }
    const float cx = float(ScreenCenter.x), cy = float(ScreenCenter.y);
    for (int i = 0; i < count; ++i) {
        const Vec3& shown = TransformedPosition[moved[i]];
        const Vec3 q = {shown.x - cx, shown.y - cy, shown.z};
        transform_points(&q, inverse, &VertexPosition[moved[i]], 1);
    }
}
