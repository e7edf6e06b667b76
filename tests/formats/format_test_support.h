// Shared pieces of the object-file tests: a fixture that starts every test
// from an empty Mesh, the reader calling order, and a tiny 3DS chunk builder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "formats/object_3ds.h"
#include "formats/object_asc.h"
#include "mesh/mesh.h"

namespace format_test {

using Bytes = std::vector<uint8_t>;
using P3 = std::array<float, 3>;
using F3 = std::array<uint16_t, 3>;

class MeshFixture : public ::testing::Test {
  protected:
    void SetUp() override { reset_mesh(); }
    void TearDown() override { reset_mesh(); }
    static void reset_mesh() {
        release_mesh_arrays();
        Mesh = {0, 0};
    }
};

inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text without a terminator, so a read one byte past its end is caught by
// the address sanitizer.
inline Bytes text_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Count pass, allocation, load pass: the shell's order.
inline bool read_3ds(const Bytes& image) {
    if (!count_3ds_objects(image.data(), image.size())) return false;
    allocate_mesh_arrays();
    load_3ds_objects(image.data(), image.size());
    return true;
}

inline bool read_asc(const Bytes& image) {
    if (!count_asc_object(image.data(), image.size())) return false;
    allocate_mesh_arrays();
    load_asc_object(image.data(), image.size());
    return true;
}

inline std::vector<P3> mesh_positions() {
    std::vector<P3> v;
    for (int i = 0; i < Mesh.vertex_count; ++i)
        v.push_back({VertexPosition[i].x, VertexPosition[i].y, VertexPosition[i].z});
    return v;
}

inline std::vector<F3> mesh_faces() {
    std::vector<F3> f;
    for (int j = 0; j < Mesh.face_count; ++j) f.push_back({FaceIndices[j].a, FaceIndices[j].b, FaceIndices[j].c});
    return f;
}

inline std::vector<P3> as_p3(const std::vector<Vec3>& v) {
    std::vector<P3> r;
    for (const Vec3& p : v) r.push_back({p.x, p.y, p.z});
    return r;
}

inline std::vector<F3> as_f3(const std::vector<Face>& f) {
    std::vector<F3> r;
    for (const Face& t : f) r.push_back({t.a, t.b, t.c});
    return r;
}

// Sets up a Mesh of the given lists (model space and, for the ASC writer,
// the same values as the last frame's TransformedPosition).
inline void set_mesh(const std::vector<Vec3>& positions, const std::vector<Face>& faces) {
    Mesh.vertex_count = static_cast<uint16_t>(positions.size());
    Mesh.face_count = static_cast<uint16_t>(faces.size());
    allocate_mesh_arrays();
    for (size_t i = 0; i < positions.size(); ++i) VertexPosition[i] = TransformedPosition[i] = positions[i];
    for (size_t j = 0; j < faces.size(); ++j) FaceIndices[j] = faces[j];
}

// ---- 3DS chunk builder ----------------------------------------------------

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes u16(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

inline Bytes u32(uint32_t v) {
    return u16(v & 0xFFFF) + u16(v >> 16);
}

inline Bytes f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}

// A chunk whose length field is the true length unless given.
inline Bytes chunk(uint16_t id, const Bytes& body, std::optional<uint32_t> length = std::nullopt) {
    return u16(id) + u32(length ? *length : static_cast<uint32_t>(6 + body.size())) + body;
}

inline Bytes vertex_list(const std::vector<Vec3>& v, std::optional<uint32_t> length = std::nullopt) {
    Bytes body = u16(static_cast<uint32_t>(v.size()));
    body.reserve(2 + 12 * v.size());
    for (const Vec3& p : v) {
        for (float c : {p.x, p.y, p.z}) {
            const Bytes b = f32(c);
            body.insert(body.end(), b.begin(), b.end());
        }
    }
    return chunk(CHUNK_VERTEX_LIST, body, length);
}

inline Bytes face_list(const std::vector<Face>& f, const Bytes& children = {},
                       std::optional<uint32_t> length = std::nullopt) {
    Bytes body = u16(static_cast<uint32_t>(f.size()));
    for (const Face& t : f) {
        for (uint32_t w : {uint32_t(t.a), uint32_t(t.b), uint32_t(t.c), 0x0007u}) {
            const Bytes b = u16(w);
            body.insert(body.end(), b.begin(), b.end());
        }
    }
    return chunk(CHUNK_FACE_LIST, body + children, length);
}

inline Bytes named_object(const std::string& name, const Bytes& children,
                          std::optional<uint32_t> length = std::nullopt) {
    Bytes body(name.begin(), name.end());
    body.push_back(0);
    return chunk(CHUNK_OBJECT, body + children, length);
}

inline Bytes mesh_object(const std::string& name, const std::vector<Vec3>& v, const std::vector<Face>& f) {
    return named_object(name, chunk(CHUNK_TRIANGLE_MESH, vertex_list(v) + face_list(f)));
}

inline Bytes editor(const Bytes& children, std::optional<uint32_t> length = std::nullopt) {
    return chunk(CHUNK_EDITOR, children, length);
}

// The main chunk, its length equal to the file size.
inline Bytes file_3ds(const Bytes& children) {
    return chunk(CHUNK_MAIN, children);
}

// n vertices (i, 2i, -i) and a fan of n - 2 faces over them.
inline std::vector<Vec3> numbered_vertices(int n) {
    std::vector<Vec3> v;
    for (int i = 0; i < n; ++i) v.push_back({float(i), float(2 * i), -float(i)});
    return v;
}

inline std::vector<Face> fan_faces(int n) {
    std::vector<Face> f;
    for (int i = 1; i + 1 < n; ++i) f.push_back({0, uint16_t(i), uint16_t(i + 1)});
    return f;
}

}  // namespace format_test
