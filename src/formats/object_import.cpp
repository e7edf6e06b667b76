// The only code that includes the importer's and the simplifier's headers.
#include "formats/object_import.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/cimport.h>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <meshoptimizer.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "formats/object_reader.h"

namespace {

// ---- the conversion ---------------------------------------------------------

// The simplifier's error bound, relative to the mesh's extent: the first try
// allows about a thousandth of it, each further try twice as much, the last
// a sixteenth. Beyond that the result would no longer be the file's shape.
constexpr float SIMPLIFY_FIRST_ERROR = 1.0f / 1024.0f;
constexpr float SIMPLIFY_LAST_ERROR = 1.0f / 16.0f;

Vec3 place(const float* m, const float* p) {
    const float x = p[0], y = p[1], z = p[2];
    // Adding +0 turns a -0 into +0, so that the two weld as one position.
    return {m[0] * x + m[1] * y + m[2] * z + m[3] + 0.0f, m[4] * x + m[5] * y + m[6] * z + m[7] + 0.0f,
            m[8] * x + m[9] * y + m[10] * z + m[11] + 0.0f};
}

bool finite(const Vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Every mesh a node names exists, and every index of its triangles names one
// of its vertices. Counts what the nodes place.
bool check_scene(const SceneArrays& scene, uint64_t& vertices, uint64_t& triangles) {
    vertices = triangles = 0;
    if (scene.node_count && !scene.nodes) return false;
    if (scene.mesh_count && !scene.meshes) return false;
    for (uint32_t n = 0; n < scene.node_count; ++n) {
        const SceneNode& node = scene.nodes[n];
        if (node.mesh_count && !node.meshes) return false;
        for (uint32_t k = 0; k < node.mesh_count; ++k) {
            if (node.meshes[k] >= scene.mesh_count) return false;
            const SceneMesh& mesh = scene.meshes[node.meshes[k]];
            if ((mesh.vertex_count && !mesh.positions) || (mesh.triangle_count && !mesh.triangles)) return false;
            const uint64_t corners = uint64_t(mesh.triangle_count) * 3;
            for (uint64_t c = 0; c < corners; ++c) {
                if (mesh.triangles[c] >= mesh.vertex_count) return false;
            }
            vertices += mesh.vertex_count;
            triangles += mesh.triangle_count;
        }
    }
    return true;
}

size_t used_vertex_count(const std::vector<uint32_t>& indices, size_t index_count, std::vector<uint8_t>& used) {
    std::fill(used.begin(), used.end(), uint8_t(0));
    size_t count = 0;
    for (size_t i = 0; i < index_count; ++i) {
        if (!used[indices[i]]) {
            used[indices[i]] = 1;
            ++count;
        }
    }
    return count;
}

// Collapses edges with the least error first until at most MESH_RECORD_LIMIT
// faces remain, raising the error bound step by step, and asks for fewer
// faces when the vertices they keep are still too many. False if even the
// loosest bound does not get there. indices shrinks to what was kept.
bool simplify_to_fit(const std::vector<Vec3>& positions, std::vector<uint32_t>& indices) {
    std::vector<uint32_t> kept(indices.size());
    std::vector<uint8_t> used(positions.size());
    // The simplifier may not be asked for more faces than it is given (it
    // asserts so): a mesh with too many vertices alone starts from its own count.
    size_t target_faces = std::min<size_t>(MESH_RECORD_LIMIT, indices.size() / 3);
    float error = SIMPLIFY_FIRST_ERROR;
    for (;;) {
        const size_t count = meshopt_simplify(kept.data(), indices.data(), indices.size(), &positions[0].x,
                                              positions.size(), sizeof(Vec3), target_faces * 3, error, 0, nullptr);
        const size_t faces = count / 3;
        if (faces <= MESH_RECORD_LIMIT) {
            const size_t vertices = used_vertex_count(kept, count, used);
            if (vertices <= MESH_RECORD_LIMIT) {
                kept.resize(count);
                indices.swap(kept);
                return faces > 0;
            }
            // Fewer faces keep fewer vertices; ask for a share that leaves a
            // margin, at the same bound first.
            const size_t fewer = size_t(double(faces) * MESH_RECORD_LIMIT / double(vertices) * 0.98);
            if (fewer < target_faces && fewer > 0) {
                target_faces = fewer;
                continue;
            }
        }
        if (error >= SIMPLIFY_LAST_ERROR) return false;
        error = std::min(error * 2.0f, SIMPLIFY_LAST_ERROR);
    }
}

}  // namespace

bool convert_scene(const SceneArrays& scene, ImportedMesh& out) {
    out = ImportedMesh{};
    uint64_t source_vertices = 0, triangles = 0;
    if (!check_scene(scene, source_vertices, triangles) || triangles == 0) return false;
    // The welder and the simplifier count corners in 32 bits.
    if (triangles * 3 > UINT32_MAX) {
        refuse_as_too_large(source_vertices, triangles);
        return false;
    }

    // Every corner placed in the scene, three per triangle in the scene's order.
    std::vector<Vec3> corners(size_t(triangles) * 3);
    size_t c = 0;
    for (uint32_t n = 0; n < scene.node_count; ++n) {
        const SceneNode& node = scene.nodes[n];
        for (uint32_t k = 0; k < node.mesh_count; ++k) {
            const SceneMesh& mesh = scene.meshes[node.meshes[k]];
            const size_t mesh_corners = size_t(mesh.triangle_count) * 3;
            for (size_t i = 0; i < mesh_corners; ++i) {
                const Vec3 p = place(node.transform, mesh.positions + size_t(mesh.triangles[i]) * 3);
                if (!finite(p)) return false;
                corners[c++] = p;
            }
        }
    }

    // Welding on position alone: corners with the same coordinates become one
    // vertex, numbered in the order of first use.
    std::vector<uint32_t> remap(corners.size());
    const size_t unique =
        meshopt_generateVertexRemap(remap.data(), nullptr, corners.size(), corners.data(), corners.size(), sizeof(Vec3));
    std::vector<Vec3> welded(unique);
    meshopt_remapVertexBuffer(welded.data(), corners.data(), corners.size(), sizeof(Vec3), remap.data());
    corners = std::vector<Vec3>();

    // Triangles that welding leaves with two corners at one vertex stay: they
    // have no area (the refresh gives them the zero normal) and draw as the
    // file's own degenerate triangles do.
    std::vector<uint32_t> indices = std::move(remap);
    const size_t used = welded.size();
    out.box_min = out.box_max = welded[0];
    for (const Vec3& p : welded) {
        out.box_min = {std::min(out.box_min.x, p.x), std::min(out.box_min.y, p.y), std::min(out.box_min.z, p.z)};
        out.box_max = {std::max(out.box_max.x, p.x), std::max(out.box_max.y, p.y), std::max(out.box_max.z, p.z)};
    }
    for (uint32_t m = 0; m < scene.mesh_count; ++m) {
        out.mesh_vertex_count += scene.meshes[m].vertex_count;
        out.mesh_face_count += scene.meshes[m].triangle_count;
    }
    out.source_vertex_count = source_vertices;
    out.source_face_count = triangles;
    out.welded_vertex_count = used;
    out.welded_face_count = indices.size() / 3;
    if (out.welded_face_count > MESH_RECORD_LIMIT || used > MESH_RECORD_LIMIT) {
        const auto start = std::chrono::steady_clock::now();
        const bool fits = simplify_to_fit(welded, indices);
        out.simplify_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!fits) {
            refuse_as_too_large(out.welded_vertex_count, out.welded_face_count);
            out = ImportedMesh{};
            return false;
        }
        out.simplified = true;
    }

    // The vertices the faces use, in their welded order (the simplifier
    // leaves some unused).
    std::vector<uint32_t> vertex_number(welded.size(), UINT32_MAX);
    for (uint32_t i : indices) vertex_number[i] = 0;
    for (size_t i = 0; i < welded.size(); ++i) {
        if (vertex_number[i] == 0) {
            vertex_number[i] = uint32_t(out.positions.size());
            out.positions.push_back(welded[i]);
        }
    }
    out.faces.resize(indices.size() / 3);
    for (size_t f = 0; f < out.faces.size(); ++f) {
        out.faces[f] = {uint16_t(vertex_number[indices[3 * f]]), uint16_t(vertex_number[indices[3 * f + 1]]),
                        uint16_t(vertex_number[indices[3 * f + 2]])};
    }
    // Triangles that all shrink to one point leave nothing to turn.
    if (out.positions.size() < 2) {
        out = ImportedMesh{};
        return false;
    }
    return true;
}

// ---- the importer -----------------------------------------------------------

namespace {

// The importer's reads go through this: regular files below one folder only.
class FolderStream : public Assimp::IOStream {
  public:
    FolderStream(int fd, size_t size) : fd_(fd), size_(size) {}
    ~FolderStream() override { close(fd_); }
    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0 || position_ >= size_) return 0;
        const size_t wanted = std::min(count, (size_ - position_) / size);
        size_t done = 0;
        const size_t bytes = wanted * size;
        while (done < bytes) {
            const ssize_t n = pread(fd_, static_cast<char*>(buffer) + done, bytes - done, off_t(position_ + done));
            if (n <= 0) break;
            done += size_t(n);
        }
        position_ += done;
        return done / size;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        size_t base = 0;
        if (origin == aiOrigin_CUR) {
            base = position_;
        } else if (origin == aiOrigin_END) {
            base = size_;
        } else if (origin != aiOrigin_SET) {
            return aiReturn_FAILURE;
        }
        // Offsets are unsigned: from the end only 0 lands inside the file.
        if (offset > size_ || base > size_ - offset) return aiReturn_FAILURE;
        position_ = base + offset;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return position_; }
    size_t FileSize() const override { return size_; }
    void Flush() override {}

  private:
    int fd_;
    size_t size_;
    size_t position_ = 0;
};

// A path below the folder, its separators made '/', or empty when the path
// leaves it (absolute, "..") or names nothing.
std::string below_folder(const char* path) {
    if (!path || !*path) return {};
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p[0] == '/') return {};
    std::string result;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const std::string_view part(p.data() + start, end - start);
        if (part == "..") return {};
        if (!part.empty() && part != ".") {
            if (!result.empty()) result += '/';
            result += part;
        }
        start = end + 1;
    }
    return result;
}

// Opens a regular file below the folder for reading; -1 otherwise. The
// kernel keeps the whole resolution beneath the folder, links included; a
// pipe or device is opened without waiting and then refused.
int open_below(int folder, const std::string& relative) {
    if (relative.empty()) return -1;
    open_how how = {};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd = int(syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how));
    if (fd < 0 && errno == ENOSYS) {
        // Older kernels: ".." and absolute paths are already refused; a last
        // component that is a link is not followed.
        fd = openat(folder, relative.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    }
    if (fd < 0) return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

class FolderIO : public Assimp::IOSystem {
  public:
    explicit FolderIO(int folder) : folder_(folder) {}
    ~FolderIO() override { close(folder_); }
    bool Exists(const char* path) const override {
        const int fd = open_below(folder_, below_folder(path));
        if (fd < 0) return false;
        close(fd);
        return true;
    }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode) override {
        // Reading only; a mode that writes is refused.
        if (!mode || std::string_view(mode).find_first_of("wa+") != std::string_view::npos) return nullptr;
        const int fd = open_below(folder_, below_folder(path));
        if (fd < 0) return nullptr;
        struct stat status;
        if (fstat(fd, &status) != 0) {
            close(fd);
            return nullptr;
        }
        return new FolderStream(fd, size_t(status.st_size));
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

  private:
    int folder_;
};

void to_matrix(const aiMatrix4x4& m, float* out) {
    const float values[16] = {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4,
                              m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4};
    std::copy(values, values + 16, out);
}

// A scene graph is a tree; a walk that meets more nodes than this is not one.
constexpr size_t MAX_SCENE_NODES = size_t(1) << 22;

// The importer's scene as plain arrays: each mesh's triangles (faces of
// three corners; points and lines left out), each node with its transform
// to the scene's space, in depth-first order.
struct PlainScene {
    std::vector<std::vector<uint32_t>> triangles;
    std::vector<uint32_t> every_mesh;  // for a scene without nodes
    std::vector<SceneMesh> meshes;
    std::vector<SceneNode> nodes;
};

bool plain_scene(const aiScene& scene, PlainScene& plain) {
    if (scene.mNumMeshes && !scene.mMeshes) return false;
    plain.triangles.resize(scene.mNumMeshes);
    plain.meshes.resize(scene.mNumMeshes);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        if (!mesh) return false;
        std::vector<uint32_t>& t = plain.triangles[m];
        if (mesh->mNumFaces && !mesh->mFaces) return false;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            if (!face.mIndices) return false;
            t.insert(t.end(), face.mIndices, face.mIndices + 3);
        }
        static_assert(sizeof(aiVector3D) == 3 * sizeof(float), "positions are read as x, y, z floats");
        plain.meshes[m] = {mesh->mVertices ? &mesh->mVertices[0].x : nullptr, mesh->mNumVertices, t.data(),
                           uint32_t(t.size() / 3)};
    }
    if (!scene.mRootNode) {
        // No graph: every mesh once, as it stands.
        std::vector<uint32_t>& all = plain.every_mesh;
        all.resize(scene.mNumMeshes);
        for (unsigned m = 0; m < scene.mNumMeshes; ++m) all[m] = m;
        SceneNode node = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, all.data(), uint32_t(all.size())};
        plain.nodes.push_back(node);
        return true;
    }
    struct Visit {
        const aiNode* node;
        aiMatrix4x4 parent;
    };
    std::vector<Visit> stack = {{scene.mRootNode, aiMatrix4x4()}};
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        if (plain.nodes.size() >= MAX_SCENE_NODES) return false;
        const aiMatrix4x4 global = visit.parent * visit.node->mTransformation;
        SceneNode node;
        to_matrix(global, node.transform);
        node.meshes = visit.node->mMeshes;
        node.mesh_count = visit.node->mNumMeshes;
        plain.nodes.push_back(node);
        if (visit.node->mNumChildren && !visit.node->mChildren) return false;
        // Pushed last to first, so the first child is walked first.
        for (unsigned k = visit.node->mNumChildren; k-- > 0;) {
            if (!visit.node->mChildren[k]) return false;
            stack.push_back({visit.node->mChildren[k], global});
        }
    }
    return true;
}

std::string lower_case(std::string_view text) {
    std::string s(text);
    for (char& ch : s) {
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    }
    return s;
}

bool ours(const std::string& extension) {
    return extension == "asc" || extension == "raw" || extension == "3ds";
}

}  // namespace

bool import_object_file(const char* path, ImportedMesh& out) {
    out = ImportedMesh{};
    if (!path || !*path) return false;
    // The folder of the file itself, so that a link to a model elsewhere
    // finds the companions beside the model.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error || !real.has_filename()) return false;
    const int folder = open(real.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    Assimp::Importer importer;
    importer.SetIOHandler(new FolderIO(folder));  // the importer owns it from here on
    const aiScene* scene = importer.ReadFile(real.filename().c_str(), aiProcess_Triangulate);
    if (!scene) return false;
    PlainScene plain;
    if (!plain_scene(*scene, plain)) return false;
    return convert_scene({plain.meshes.data(), uint32_t(plain.meshes.size()), plain.nodes.data(),
                          uint32_t(plain.nodes.size())},
                         out);
}

const std::vector<ImportFormat>& import_formats() {
    static std::vector<ImportFormat> formats;
    static bool listed = false;
    if (listed) return formats;
    listed = true;
    for (size_t i = 0; i < aiGetImportFormatCount(); ++i) {
        const aiImporterDesc* description = aiGetImportFormatDescription(i);
        if (!description || !description->mFileExtensions) continue;
        ImportFormat format;
        // "Wavefront Object Importer" -> "Wavefront Object".
        std::string name = description->mName ? description->mName : "";
        for (const char* word : {" Importer", " Reader"}) {
            const size_t at = name.find(word);
            if (at != std::string::npos) name.resize(at);
        }
        format.name = name;
        std::string_view list(description->mFileExtensions);
        while (!list.empty()) {
            const size_t space = list.find(' ');
            const std::string extension = lower_case(list.substr(0, space));
            if (!extension.empty() && !ours(extension)) format.extensions.push_back(extension);
            if (space == std::string_view::npos) break;
            list.remove_prefix(space + 1);
        }
        if (format.extensions.empty() || format.name.empty()) continue;
        const bool known = std::any_of(formats.begin(), formats.end(),
                                       [&](const ImportFormat& f) { return f.extensions == format.extensions; });
        if (!known) formats.push_back(format);
    }
    return formats;
}

bool importer_reads_name(const char* path) {
    if (!path) return false;
    const std::string name = lower_case(std::filesystem::path(path).filename().string());
    for (const ImportFormat& format : import_formats()) {
        for (const std::string& extension : format.extensions) {
            if (name.size() > extension.size() + 1 && name.compare(name.size() - extension.size(), std::string::npos,
                                                                   extension) == 0 &&
                name[name.size() - extension.size() - 1] == '.') {
                return true;
            }
        }
    }
    return false;
}
