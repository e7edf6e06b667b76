#include "shell/raw_texture.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "maps/textures.h"
#include "shell/platform/platform.h"
#include "shell/status_line.h"

RawFileBufferRecord RawFileBuffer = {nullptr, 0};

namespace {

// Room for any path the file chooser can return on this system.
constexpr size_t RAW_PATH_SIZE = 4096;

const FileFilter RAW_TEXTURE_FILTERS[] = {
    {"raw file 512X512 (*.raw)", "*.raw"},
    {"All files (*.*)", "*.*"},
};

void release_file_buffer() {
    std::free(RawFileBuffer.bytes);
    RawFileBuffer = {nullptr, 0};
}

// The whole file into RawFileBuffer; false on any failure, with the message
// left to the caller.
bool read_raw_file(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        return false;
    }
    // Only a regular file has a size worth trusting: a directory or a device
    // may report any length (a directory opens for reading here, then fails
    // every read).
    struct stat info;
    bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              uint64_t(info.st_size) >= RAW_TEXTURE_BYTES && uint64_t(info.st_size) <= SIZE_MAX;
    if (ok) {
        const size_t size = size_t(info.st_size);
        // A file too large to hold is a file that cannot be read, not a
        // reason to end the program: it gets the same message.
        void* grown = std::realloc(RawFileBuffer.bytes, size);
        if (grown) {
            RawFileBuffer = {static_cast<uint8_t*>(grown), size};
            ok = std::fread(RawFileBuffer.bytes, 1, size, file) == size;
        } else {
            ok = false;
        }
        if (!ok) {
            release_file_buffer();
        }
    }
    std::fclose(file);
    return ok;
}

}  // namespace

void load_raw_texture() {
    char path[RAW_PATH_SIZE] = {};
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    const DialogResult result = platform_open_file_dialog(error ? nullptr : here.c_str(), RAW_TEXTURE_FILTERS,
                                                          int(std::size(RAW_TEXTURE_FILTERS)), path, sizeof path);
    if (result == DialogResult::unavailable) {
        // The program goes on with its texture; the binding has given the
        // reason on standard error.
        show_status(RAW_DIALOG_UNAVAILABLE_TEXT);
        return;
    }
    if (result != DialogResult::chosen) {
        return;
    }
    if (load_raw_texture_file(path)) {
        platform_request_repaint();
    }
}

bool load_raw_texture_file(const char* path) {
    if (!path || !read_raw_file(path) || !convert_raw_texture(RawFileBuffer.bytes, RawFileBuffer.size)) {
        platform_message_box(RAW_TEXTURE_ERROR_TEXT, MessageStyle::file_error);
        return false;
    }
    return true;
}
