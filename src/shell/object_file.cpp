/*
 * Reads an object file into a malloc'ed block, lets its reader prepare it, and keeps the result in
 * ObjectFile for later parses. A file is first read into a local ObjectFileRecord, and take_over
 * moves it into ObjectFile only once the required steps have succeeded, so a failure leaves the
 * former file in place. open_object_path also parses before that move, while read_object_file
 * leaves parsing to a later parse_object_file. open_object_file puts the dialog in front of
 * read_object_file and sets ExitCode when it fails.
 */
#include "shell/object_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "shell/platform/platform.h"
#include "shell/shell.h"
#include "shell/status_line.h"

ObjectFileRecord ObjectFile = {nullptr, 0, ObjectFileKind::asc, {}};

namespace {

// The dialog's filters: "all objects" (every extension that opens), the
// three of the 3DS and ASC readers, then one per family of formats the
// importer reads. Built on the first dialog and kept.
struct ObjectFiltersRecord {
    // These strings own the characters that filters points into, so they must stay unchanged once
    // filters is filled.
    std::vector<std::string> names, patterns;
    std::vector<FileFilter> filters;
};
ObjectFiltersRecord ObjectFilters;

// With ";" the extensions 3ds and asc become "*.3ds;*.asc".
std::string patterns_of(const std::vector<std::string>& extensions, const char* separator) {
    std::string text;
    for (const std::string& extension : extensions) {
        if (!text.empty()) text += separator;
        text += "*." + extension;
    }
    return text;
}

const std::vector<FileFilter>& object_filters() {
    ObjectFiltersRecord& f = ObjectFilters;
    if (!f.filters.empty()) return f.filters;
    // names[i] belongs to patterns[i], so both lists must be extended together.
    f.names = {"all objects", "3ds objects (*.3ds)", "asc objects (*.asc)", "All files (*.*)"};
    f.patterns = {patterns_of(object_file_extensions(), ";"), "*.3ds", "*.asc", "*.*"};
    for (const ImportFormat& format : imported_formats()) {
        f.names.push_back(format.name + " (" + patterns_of(format.extensions, " ") + ")");
        f.patterns.push_back(patterns_of(format.extensions, ";"));
    }
    // The pointers are taken only after both lists are complete. A push_back can move the strings
    // to new storage, which would leave earlier c_str pointers dangling.
    for (size_t i = 0; i < f.names.size(); ++i) f.filters.push_back({f.names[i].c_str(), f.patterns[i].c_str()});
    return f.filters;
}

std::string SampleFolder;
bool SampleFolderFound = false;

// The error_code overload makes a missing or unreadable path simply false instead of an exception.
bool directory_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Where an installed program keeps its samples, found from its own path.
std::filesystem::path installed_samples_folder(std::error_code& error) {
#ifdef _WIN32
    // The Windows zip has them in "objects" beside the program.
    const char* program = _pgmptr;
    if (!program || !*program) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }
    return std::filesystem::path(program).parent_path() / "objects";
#else
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // Two steps up from the executable give the prefix: /usr/bin/tessaline leads to
    // /usr/share/tessaline/objects.
    return program.parent_path().parent_path() / "share/tessaline/objects";
#endif
}

}  // namespace

// The previous block is freed first, so bytes must not be the block ObjectFile already holds. With
// no path given, the kind is judged from the contents alone, and the imported mesh is emptied so
// that none from an earlier file remains.
void set_object_file(uint8_t* bytes, size_t size) {
    std::free(ObjectFile.bytes);
    ObjectFile.bytes = bytes;
    ObjectFile.size = size;
    ObjectFile.kind = object_file_kind(bytes, size);
    ObjectFile.imported = ImportedMesh{};
}

namespace {

// A regular, non-empty file read whole into a new block; null otherwise.
uint8_t* read_whole_file(const char* path, size_t& size) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        return nullptr;
    }
    // A directory opens, but has no size to read.
    struct stat status;
    uint8_t* bytes = nullptr;
    size = 0;
    bool ok = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    if (ok) {
        size = size_t(status.st_size);
        bytes = static_cast<uint8_t*>(std::malloc(size));
        // A file that became shorter since fstat fails here instead of leaving the end of the
        // block unset.
        ok = bytes && std::fread(bytes, 1, size, file) == size;
    }
    std::fclose(file);
    if (!ok) {
        std::free(bytes);
        return nullptr;
    }
    return bytes;
}

// The file read, its reader chosen and prepared, not yet the ObjectFile.
bool read_into(const char* path, ObjectFileRecord& record) {
    // Done before the read, so that a file that cannot even be opened is not reported with the
    // counts of an earlier refusal.
    clear_object_refusal();
    size_t size = 0;
    uint8_t* bytes = read_whole_file(path, size);
    if (!bytes) {
        return false;
    }
    record.bytes = bytes;
    record.size = size;
    record.kind = object_file_kind(path, bytes, size);
    // On failure the block is freed and the pointer nulled, so the caller has nothing to release.
    // On success the record owns the block until take_over or an explicit free.
    if (!prepare_object_file(path, record.kind, record.imported)) {
        std::free(bytes);
        record.bytes = nullptr;
        return false;
    }
    return true;
}

// Moves ownership: the old block is freed, and the record's pointer is nulled so that one owner
// remains. The record must not be ObjectFile itself.
void take_over(ObjectFileRecord& record) {
    std::free(ObjectFile.bytes);
    ObjectFile.bytes = record.bytes;
    ObjectFile.size = record.size;
    ObjectFile.kind = record.kind;
    ObjectFile.imported = std::move(record.imported);
    record.bytes = nullptr;
}

// The source only points into the record, which must therefore outlive the call. It serves the
// kept ObjectFile and a candidate not yet taken over alike.
bool parse_record(const ObjectFileRecord& record) {
    return load_object_source({record.bytes, record.size, &record.imported}, record.kind);
}

}  // namespace

bool read_object_file(const char* path) {
    ObjectFileRecord record = {nullptr, 0, ObjectFileKind::asc, {}};
    if (!read_into(path, record)) {
        return false;
    }
    take_over(record);
    return true;
}

bool parse_object_file() {
    return parse_record(ObjectFile);
}

bool open_object_path(const char* path) {
    ObjectFileRecord record = {nullptr, 0, ObjectFileKind::asc, {}};
    if (!read_into(path, record)) {
        return false;
    }
    // Parsing works on the local record, so a refusal has just this block to free and ObjectFile
    // is never touched.
    if (!parse_record(record)) {
        std::free(record.bytes);
        return false;
    }
    take_over(record);
    return true;
}

// The too-large text lives in a static string, so the returned pointer holds only until the next
// call that builds one. Call it before another file is read, since reading clears the refusal.
const char* object_refusal_text() {
    static std::string text;
    if (!ObjectRefusal.too_large) {
        return OBJECT_FILE_ERROR_TEXT;
    }
    text = object_too_large_text(ObjectRefusal.vertex_count, ObjectRefusal.face_count);
    return text.c_str();
}

void report_object_refusal() {
    platform_message_box(object_refusal_text(), MessageStyle::file_error);
}

void announce_simplification() {
    const ImportedMesh& mesh = ObjectFile.imported;
    // A mesh welded to 12000 faces and reduced to 8000 shows "simplified from 12000 to 8000
    // faces". Other kinds of file, and meshes that kept their faces, show nothing.
    if (ObjectFile.kind != ObjectFileKind::imported || !mesh.simplified) return;
    const std::string text = "simplified from " + std::to_string(mesh.welded_face_count) + " to " +
                             std::to_string(mesh.faces.size()) + " faces";
    show_status(text.c_str());
}

const char* sample_objects_folder() {
    if (!SampleFolderFound) {
        // Set before the search, so a search that finds nothing is remembered too and not repeated
        // on each call.
        SampleFolderFound = true;
        std::error_code error;
        const std::filesystem::path installed = installed_samples_folder(error);
        // The error is tested first: after a failed symlink read the path would be the relative
        // "share/tessaline/objects", which could match a folder under the current directory.
        if (!error && directory_exists(installed)) {
            SampleFolder = installed.string();
#ifdef TESSALINE_SAMPLE_OBJECTS_DIR
        } else if (directory_exists(TESSALINE_SAMPLE_OBJECTS_DIR)) {
            SampleFolder = TESSALINE_SAMPLE_OBJECTS_DIR;
#endif
        }
    }
    return SampleFolder.c_str();
}

// Fills ObjectFile without parsing it, so the Mesh still has to be built by parse_object_file. An
// empty samples folder is passed to the dialog as null.
bool open_object_file() {
    char path[OBJECT_PATH_SIZE] = {};
    const char* folder = sample_objects_folder();
    const std::vector<FileFilter>& filters = object_filters();
    const DialogResult result = platform_open_file_dialog(*folder ? folder : nullptr, filters.data(),
                                                          int(filters.size()), path, sizeof path);
    if (result == DialogResult::unavailable) {
        // Not a cancel: nothing was asked. The binding has said why on
        // standard error; a box would need the toolkit that just failed.
        ExitCode = 1;
        return false;
    }
    if (result == DialogResult::cancelled) {
        ExitCode = 0;
        return false;
    }
    if (!read_object_file(path)) {
        // Ending with 0 here would tell a calling script that all went well.
        report_object_refusal();
        ExitCode = 1;
        return false;
    }
    platform_request_repaint();
    return true;
}
