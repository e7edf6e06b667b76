// The meshes of today's exchange formats (OBJ, PLY, STL, OFF, glTF, FBX,
// Collada and the rest the Open Asset Import Library reads), turned into one
// Mesh: every triangle of every mesh the scene's nodes place, node transforms
// applied, vertices welded on position alone, and, past what the 16-bit store
// holds, simplified until it fits.
//
// The conversion's core works on plain arrays (convert_scene), so that it can
// be tested and fuzzed with scenes built by hand; import_object_file only
// hands it what the importer parsed. This header names no importer type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/mesh.h"

// The most vertices and the most faces the Mesh store holds (16-bit counts).
constexpr uint32_t MESH_RECORD_LIMIT = 65535;

// One mesh of a scene: positions x, y, z per vertex, and its triangles as
// three vertex indices each. Indices are not trusted: convert_scene checks them.
struct SceneMesh {
    const float* positions;
    uint32_t vertex_count;
    const uint32_t* triangles;
    uint32_t triangle_count;
};

// A placement of meshes: the node's transform from its own space to the
// scene's (its parents' applied), four rows of four, for column vectors
// (x' = m[0] x + m[1] y + m[2] z + m[3], as the importer stores them), and the
// numbers of the meshes it draws. Nodes come in the scene's order (parents
// before children, as a depth-first walk meets them).
struct SceneNode {
    float transform[16];
    const uint32_t* meshes;
    uint32_t mesh_count;
};

struct SceneArrays {
    const SceneMesh* meshes;
    uint32_t mesh_count;
    const SceneNode* nodes;
    uint32_t node_count;
};

// What an imported file gives, kept for the run: the welded (and, past the
// limit, simplified) positions and faces, ready to be copied into the Mesh.
struct ImportedMesh {
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    uint64_t mesh_vertex_count;    // vertices of the scene's meshes, each counted once
    uint64_t mesh_face_count;      // their triangles
    uint64_t source_vertex_count;  // vertices of every mesh as the nodes place it (a mesh placed twice counts twice)
    uint64_t source_face_count;    // their triangles
    uint64_t welded_vertex_count;  // after welding
    uint64_t welded_face_count;
    Vec3 box_min, box_max;  // the placed corners' bounding box, before any simplification
    bool simplified;  // welded_face_count faces (or vertices) were too many; faces.size() is what was left
    double simplify_ms;  // how long the simplification took
};

// Builds the ImportedMesh of a scene. False when nothing usable comes out: no
// triangle (points and lines are left out), an index past its mesh's
// vertices, a node naming a mesh that does not exist, a position that is not
// finite once placed, or (ObjectRefusal.too_large) a mesh the simplifier
// cannot bring within MESH_RECORD_LIMIT. out is complete only on true.
bool convert_scene(const SceneArrays& scene, ImportedMesh& out);

// Reads the file at path with the importer and converts its scene. The
// importer reads only regular files in path's folder or below it (a glTF or
// OBJ file's companions): no absolute path, no "..", no device or pipe.
// False as convert_scene, or when the importer refuses the file.
bool import_object_file(const char* path, ImportedMesh& out);

// True if the file name's extension (compared case-insensitively) is one the
// importer reads, except ".asc", ".raw" and ".3ds": ASC texts and raw
// textures are ours, and a 3DS file that our reader does not take (no main
// chunk) goes to the ASC reader as it always has.
bool importer_reads_name(const char* path);

// One family of formats the importer reads (one of its readers), for the
// open-file dialog: a short name and its extensions (lower case, no dot),
// without the ones importer_reads_name leaves out. Families with the same
// extensions are listed once.
struct ImportFormat {
    std::string name;
    std::vector<std::string> extensions;
};
const std::vector<ImportFormat>& import_formats();
