#include "formats/object_3ds.h"

#include <cstring>

#include "formats/file_write.h"
#include "formats/object_reader.h"
#include "mesh/mesh.h"

static_assert(sizeof(Vec3) == 12, "vertex records are copied as 12-byte x, y, z triples");

namespace {

constexpr size_t VERTEX_RECORD_BYTES = 12;
constexpr size_t FACE_RECORD_BYTES = 8;  // a, b, c, flags
// A list chunk's header plus its 16-bit record count.
constexpr size_t LIST_HEAD_BYTES = CHUNK_HEADER_BYTES + 2;
constexpr uint32_t MAX_MESH_RECORDS = 65535;

uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void put_u16(uint8_t*& p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p += 2;
}

void put_u32(uint8_t*& p, uint32_t v) {
    put_u16(p, v & 0xFFFF);
    put_u16(p, v >> 16);
}

enum class Seek { FOUND, EXHAUSTED, BROKEN };

// Skips whole chunks from position until one with the given identifier.
// EXHAUSTED: no complete header left before limit. BROKEN: a skipped chunk's
// length is below the header size, so the chain cannot be followed.
Seek seek_chunk(const uint8_t* image, size_t& position, size_t limit, uint16_t id) {
    while (position < limit && limit - position >= CHUNK_HEADER_BYTES) {
        if (read_u16(image + position) == id) return Seek::FOUND;
        const uint32_t length = read_u32(image + position + 2);
        if (length < CHUNK_HEADER_BYTES) return Seek::BROKEN;
        if (length >= limit - position) {
            position = limit;
            return Seek::EXHAUSTED;
        }
        position += length;
    }
    return Seek::EXHAUSTED;
}

struct Walk {
    bool store;  // load pass: copy records into the Mesh arrays
    uint32_t vertex_total;
    uint32_t face_total;
    bool index_fault;  // a face refers past its own object's vertices
};

// What a failed step inside an object does to the walk.
enum class Step { NEXT_OBJECT, FINISH };

// The walk shared by both passes, so that they make the same decisions. The
// searches for an object's mesh, vertex list and face list stay inside the
// object chunk when its length field is usable (at least a header, not past
// the main chunk); a light or camera object is then skipped instead of
// letting the search run on through the objects behind it. Objects whose
// length field is unusable (files written with zero inner lengths) are
// searched up to the end of the main chunk.
void walk_3ds(const uint8_t* image, size_t end, Walk& walk) {
    if (end < CHUNK_HEADER_BYTES || read_u16(image) != CHUNK_MAIN) return;
    size_t position = CHUNK_HEADER_BYTES;
    if (seek_chunk(image, position, end, CHUNK_EDITOR) != Seek::FOUND) return;
    position += CHUNK_HEADER_BYTES;

    uint32_t index_offset = 0;
    for (;;) {
        if (seek_chunk(image, position, end, CHUNK_OBJECT) != Seek::FOUND) return;
        const size_t object = position;
        const uint32_t object_length = read_u32(image + object + 2);
        const bool bounded = object_length >= CHUNK_HEADER_BYTES && object_length <= end - object;
        const size_t limit = bounded ? object + object_length : end;
        // An object that runs out inside its own bounds is passed over; an
        // unbounded search that runs out has reached the end of the file.
        const auto exhausted = [&]() {
            position = limit;
            return bounded ? Step::NEXT_OBJECT : Step::FINISH;
        };

        position = object + CHUNK_HEADER_BYTES;
        while (position < limit && image[position] != 0) ++position;
        if (position >= limit) {
            if (exhausted() == Step::FINISH) return;
            continue;
        }
        ++position;

        Seek s = seek_chunk(image, position, limit, CHUNK_TRIANGLE_MESH);
        if (s == Seek::BROKEN) return;
        if (s == Seek::EXHAUSTED) {
            if (exhausted() == Step::FINISH) return;
            continue;
        }
        position += CHUNK_HEADER_BYTES;

        s = seek_chunk(image, position, limit, CHUNK_VERTEX_LIST);
        if (s == Seek::BROKEN) return;
        if (s == Seek::EXHAUSTED) {
            if (exhausted() == Step::FINISH) return;
            continue;
        }
        if (limit - position < LIST_HEAD_BYTES) return;
        const uint32_t n = read_u16(image + position + CHUNK_HEADER_BYTES);
        const size_t vertex_records = position + LIST_HEAD_BYTES;
        if ((limit - vertex_records) / VERTEX_RECORD_BYTES < n) return;
        if (walk.store) {
            // Never past the arrays, even if the image changed since counting.
            if (index_offset + n > Mesh.vertex_count) return;
            if (n) {
                std::memcpy(VertexPosition + index_offset, image + vertex_records, n * VERTEX_RECORD_BYTES);
            }
        }
        walk.vertex_total += n;
        // The position follows the records, not the chunk's length field,
        // which a walk through entered chunks never reads.
        position = vertex_records + n * VERTEX_RECORD_BYTES;

        s = seek_chunk(image, position, limit, CHUNK_FACE_LIST);
        if (s == Seek::BROKEN) return;
        if (s == Seek::EXHAUSTED) {
            // The vertices just read stay; later faces must not refer to them.
            index_offset += n;
            if (exhausted() == Step::FINISH) return;
            continue;
        }
        if (limit - position < LIST_HEAD_BYTES) return;
        const uint32_t m = read_u16(image + position + CHUNK_HEADER_BYTES);
        const size_t face_records = position + LIST_HEAD_BYTES;
        if ((limit - face_records) / FACE_RECORD_BYTES < m) return;
        if (walk.store && walk.face_total + m > Mesh.face_count) return;
        for (uint32_t j = 0; j < m; ++j) {
            const uint8_t* record = image + face_records + j * FACE_RECORD_BYTES;
            const uint32_t a = read_u16(record), b = read_u16(record + 2), c = read_u16(record + 4);
            if (a >= n || b >= n || c >= n) walk.index_fault = true;
            if (walk.store) {
                FaceIndices[walk.face_total + j] = {static_cast<uint16_t>(a + index_offset),
                                                    static_cast<uint16_t>(b + index_offset),
                                                    static_cast<uint16_t>(c + index_offset)};
            }
        }
        walk.face_total += m;
        index_offset += n;
        // Behind the face records (inside the face list when it has children,
        // such as material or smoothing groups); a bounded object is done.
        position = bounded ? limit : face_records + m * FACE_RECORD_BYTES;
        // A count pass can stop once the image is certain to be rejected for
        // a fault; one that is only too large is walked to the end, so that
        // the refusal names its full totals.
        if (!walk.store && walk.index_fault) return;
    }
}

}  // namespace

bool count_3ds_objects(const uint8_t* image, size_t size) {
    if (!image || size < CHUNK_HEADER_BYTES || read_u16(image) != CHUNK_MAIN) return false;
    if (read_u32(image + 2) != size) return false;
    Walk walk = {false, 0, 0, false};
    walk_3ds(image, size, walk);
    if (walk.index_fault) return false;
    // The totals are 32-bit sums of 16-bit counts in a file whose length
    // fits 32 bits, so they cannot wrap.
    if (walk.vertex_total > MAX_MESH_RECORDS || walk.face_total > MAX_MESH_RECORDS) {
        refuse_as_too_large(walk.vertex_total, walk.face_total);
        return false;
    }
    if (walk.face_total == 0 || walk.vertex_total < 2) return false;
    Mesh.vertex_count = static_cast<uint16_t>(walk.vertex_total);
    Mesh.face_count = static_cast<uint16_t>(walk.face_total);
    return true;
}

void load_3ds_objects(const uint8_t* image, size_t size) {
    if (!image || size < CHUNK_HEADER_BYTES || !VertexPosition || !FaceIndices) return;
    const uint32_t main_length = read_u32(image + 2);
    Walk walk = {true, 0, 0, false};
    walk_3ds(image, main_length < size ? main_length : size, walk);
}

void build_3ds_image(std::vector<uint8_t>& image) {
    const uint32_t v = Mesh.vertex_count, f = Mesh.face_count;
    const uint32_t length = 41 + 12 * v + 8 * f;
    image.assign(length, 0);
    uint8_t* p = image.data();
    put_u16(p, CHUNK_MAIN);
    put_u32(p, length);
    put_u16(p, CHUNK_EDITOR);
    put_u32(p, length - 6);
    put_u16(p, CHUNK_OBJECT);
    put_u32(p, length - 12);
    *p++ = 0;  // empty object name
    put_u16(p, CHUNK_TRIANGLE_MESH);
    put_u32(p, length - 19);
    put_u16(p, CHUNK_VERTEX_LIST);
    put_u32(p, 8 + 12 * v);
    put_u16(p, v);
    if (v && VertexPosition) std::memcpy(p, VertexPosition, v * VERTEX_RECORD_BYTES);
    p += v * VERTEX_RECORD_BYTES;
    put_u16(p, CHUNK_FACE_LIST);
    put_u32(p, 8 + 8 * f);
    put_u16(p, f);
    for (uint32_t j = 0; j < f && FaceIndices; ++j) {
        put_u16(p, FaceIndices[j].a);
        put_u16(p, FaceIndices[j].b);
        put_u16(p, FaceIndices[j].c);
        put_u16(p, 0);  // edge flags
    }
}

bool write_3ds_file(const char* path) {
    if ((Mesh.vertex_count && !VertexPosition) || (Mesh.face_count && !FaceIndices)) {
        return refuse_file_write("no object to write");
    }
    std::vector<uint8_t> image;
    build_3ds_image(image);
    return write_file_replacing(path, image.data(), image.size());
}
