/*
 * Chooses a reader for an object file by walking an ordered table and then drives that reader's
 * function pointers. The caller gets a kind, runs its prepare step, which may fill an
 * ImportedMesh, and then loads. Loading is two passes over one source: the count step puts the
 * sizes in Mesh, the arrays are allocated from them, and the load step fills the arrays. A load
 * step therefore relies on a count that has just succeeded. ObjectRefusal is shared state, cleared
 * at the start of both preparing and loading.
 */
#include "formats/object_reader.h"

#include <algorithm>

#include "formats/object_3ds.h"
#include "formats/object_asc.h"
#include "mesh/mesh.h"

ObjectRefusalRecord ObjectRefusal = {false, 0, 0};

namespace {

// The size test runs before either byte is read, so a null or one-byte image goes unclaimed. Bytes
// 0x4D 0x4D combine to 0x4D4D on a host of either byte order.
bool has_main_chunk(const char*, const uint8_t* image, size_t size) {
    return image && size >= 2 && uint16_t(image[0] | image[1] << 8) == CHUNK_MAIN;
}

bool any_file(const char*, const uint8_t*, size_t) {
    return true;
}

// The readers of an image refuse an empty or missing one.
bool has_image(const ObjectSource& source) {
    return source.image && source.size != 0;
}

bool count_3ds(const ObjectSource& source) {
    return has_image(source) && count_3ds_objects(source.image, source.size);
}

void load_3ds(const ObjectSource& source) {
    load_3ds_objects(source.image, source.size);
}

bool count_asc(const ObjectSource& source) {
    return has_image(source) && count_asc_object(source.image, source.size);
}

void load_asc(const ObjectSource& source) {
    load_asc_object(source.image, source.size);
}

#ifdef TESSALINE_IMPORT
bool importer_claims(const char* path, const uint8_t*, size_t) {
    return importer_reads_name(path);
}

// The kept mesh was converted to fit the store when the file was opened.
bool count_imported(const ObjectSource& source) {
    const ImportedMesh* mesh = source.imported;
    // A null mesh is refused here, which is how the imported kind ends when it comes through
    // load_object_image.
    if (!mesh || mesh->faces.empty() || mesh->positions.size() < 2 || mesh->faces.size() > MESH_RECORD_LIMIT ||
        mesh->positions.size() > MESH_RECORD_LIMIT) {
        return false;
    }
    // The casts lose nothing because of the limit tests above: 65535 still fits, while 65536 would
    // have become 0.
    Mesh.vertex_count = uint16_t(mesh->positions.size());
    Mesh.face_count = uint16_t(mesh->faces.size());
    return true;
}

void load_imported(const ObjectSource& source) {
    // Dereferenced without a test because count_imported has already turned down a null mesh.
    const ImportedMesh& mesh = *source.imported;
    // Taking the smaller of the two sizes keeps each copy inside its source vector and within the
    // number of records counted.
    const size_t vertices = std::min<size_t>(mesh.positions.size(), Mesh.vertex_count);
    const size_t faces = std::min<size_t>(mesh.faces.size(), Mesh.face_count);
    std::copy(mesh.positions.begin(), mesh.positions.begin() + vertices, VertexPosition);
    std::copy(mesh.faces.begin(), mesh.faces.begin() + faces, FaceIndices);
}
#endif

}  // namespace

// The 3DS main chunk decides first, so every 3DS file opens as it always
// has, whatever its name; a name the importer reads comes next; everything
// else is given to the ASC scanner, as before the importer existed.
const ObjectReader OBJECT_READERS[] = {
    {ObjectFileKind::three_ds, "3DS", has_main_chunk, nullptr, count_3ds, load_3ds},
#ifdef TESSALINE_IMPORT
    {ObjectFileKind::imported, "importer", importer_claims, import_object_file, count_imported, load_imported},
#endif
    {ObjectFileKind::asc, "ASC", any_file, nullptr, count_asc, load_asc},
};
const size_t OBJECT_READER_COUNT = std::size(OBJECT_READERS);

const ObjectReader& object_reader(ObjectFileKind kind) {
    for (const ObjectReader& reader : OBJECT_READERS) {
        if (reader.kind == kind) return reader;
    }
    // A kind without an entry (the importer where it is left out) is never
    // chosen; the last entry takes anything.
    return OBJECT_READERS[OBJECT_READER_COUNT - 1];
}

ObjectFileKind object_file_kind(const uint8_t* image, size_t size) {
    // The null path still reaches importer_claims when the bytes are not 3DS, so that test has to
    // accept null.
    return object_file_kind(nullptr, image, size);
}

ObjectFileKind object_file_kind(const char* path, const uint8_t* image, size_t size) {
    for (const ObjectReader& reader : OBJECT_READERS) {
        if (reader.claims(path, image, size)) return reader.kind;
    }
    // Not reached while the table ends with any_file, which claims everything.
    return ObjectFileKind::asc;
}

bool prepare_object_file(const char* path, ObjectFileKind kind, ImportedMesh& kept) {
    clear_object_refusal();
    const ObjectReader& reader = object_reader(kind);
    // A reader without a prepare step succeeds at once and leaves kept as it was.
    return !reader.prepare || reader.prepare(path, kept);
}

bool load_object_source(const ObjectSource& source, ObjectFileKind kind) {
    clear_object_refusal();
    const ObjectReader& reader = object_reader(kind);
    // Counting comes first because the allocation takes its sizes from Mesh; after a refusal
    // nothing is allocated or loaded.
    if (!reader.count(source)) {
        return false;
    }
    allocate_mesh_arrays();
    reader.load(source);
    return true;
}

bool load_object_image(const uint8_t* image, size_t size, ObjectFileKind kind) {
    return load_object_source({image, size, nullptr}, kind);
}

const std::vector<ImportFormat>& imported_formats() {
#ifdef TESSALINE_IMPORT
    return import_formats();
#else
    // Static, so the returned reference stays valid after the call.
    static const std::vector<ImportFormat> none;
    return none;
#endif
}

std::vector<std::string> object_file_extensions() {
    std::vector<std::string> extensions = {"3ds", "asc"};
    for (const ImportFormat& format : imported_formats()) {
        for (const std::string& extension : format.extensions) {
            // The search keeps the first occurrence and the table's order: families {obj} and
            // {ply, obj} give 3ds, asc, obj, ply.
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
                extensions.push_back(extension);
            }
        }
    }
    return extensions;
}

void clear_object_refusal() {
    ObjectRefusal = {false, 0, 0};
}

void refuse_as_too_large(uint64_t vertex_count, uint64_t face_count) {
    ObjectRefusal = {true, vertex_count, face_count};
}

std::string object_too_large_text(uint64_t vertex_count, uint64_t face_count) {
    return "Object too large: " + std::to_string(vertex_count) + " vertices, " + std::to_string(face_count) +
           " faces (at most " + std::to_string(MESH_RECORD_LIMIT) + " of each).";
}
