// The reader table: which reader takes an object file, and running it (the
// count pass, the allocation of the Mesh arrays, the load pass). Also why the
// last file was refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/object_import.h"

enum class ObjectFileKind : uint8_t {
    asc,
    three_ds,  // the first two bytes, little-endian, are the main chunk's 0x4D4D
    imported,  // a name the importer reads; its ImportedMesh is kept for the run
};

// An object file as the readers see it: the whole image read at start-up
// and, for an imported file, the mesh the importer made of it.
struct ObjectSource {
    const uint8_t* image;
    size_t size;
    const ImportedMesh* imported;
};

// One entry per file kind, tried in the table's order: the first whose
// claim holds reads the file.
struct ObjectReader {
    ObjectFileKind kind;
    const char* name;  // as the bench tool names it
    bool (*claims)(const char* path, const uint8_t* image, size_t size);
    // What the reader needs beyond the image, made once when the file is
    // opened and kept for the run (the importer's mesh); null if nothing.
    bool (*prepare)(const char* path, ImportedMesh& kept);
    // Sets Mesh.vertex_count and Mesh.face_count, or refuses (false, the Mesh
    // untouched, ObjectRefusal saying why).
    bool (*count)(const ObjectSource& source);
    // Fills VertexPosition and FaceIndices, allocated for the counts.
    void (*load)(const ObjectSource& source);
};
extern const ObjectReader OBJECT_READERS[];
extern const size_t OBJECT_READER_COUNT;
const ObjectReader& object_reader(ObjectFileKind kind);

// 3DS when the image starts with the main chunk's identifier, ASC otherwise
// (also for an image of fewer than two bytes): the reader table's choice for
// an image without a name, which the importer never claims.
ObjectFileKind object_file_kind(const uint8_t* image, size_t size);
// The choice for a named file: 3DS by its main chunk, then the importer by
// the name's extension (where the importer is built in), then ASC.
ObjectFileKind object_file_kind(const char* path, const uint8_t* image, size_t size);

// Every extension (lower case, no dot) of a name that opens: "3ds", "asc",
// then the importer's, each once.
std::vector<std::string> object_file_extensions();
// The importer's format families; none where the importer is left out.
const std::vector<ImportFormat>& imported_formats();

// Count pass of the kind's reader; if it accepts, allocate_mesh_arrays and the
// load pass. Returns false, with the Mesh untouched, when the count pass
// rejects the source (an empty or missing image included).
bool load_object_image(const uint8_t* image, size_t size, ObjectFileKind kind);
bool load_object_source(const ObjectSource& source, ObjectFileKind kind);
// The kind's prepare step (true when it has none); clears ObjectRefusal first.
bool prepare_object_file(const char* path, ObjectFileKind kind, ImportedMesh& kept);

// Why the last count pass or import refused a file: too_large with the
// counts it found (the 3DS and ASC readers' totals, the importer's welded
// mesh that could not be simplified to fit), or any other fault.
struct ObjectRefusalRecord {
    bool too_large;
    uint64_t vertex_count;
    uint64_t face_count;
};
extern ObjectRefusalRecord ObjectRefusal;

void clear_object_refusal();
void refuse_as_too_large(uint64_t vertex_count, uint64_t face_count);
// "Object too large: N vertices, M faces (at most 65535 of each)."
std::string object_too_large_text(uint64_t vertex_count, uint64_t face_count);
