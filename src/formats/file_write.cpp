#include "formats/file_write.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

void write_file_replacing(const char* path, const void* bytes, size_t size) {
    if (!path || !*path || (size && !bytes)) return;
    const std::string partial = std::string(path) + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    // fclose flushes; a full disk can surface only here.
    const bool closed = std::fclose(file) == 0;
    // std::rename would refuse to replace an existing file on Windows; the
    // library's rename replaces it everywhere, as the save must.
    std::error_code error;
    if (written && closed) std::filesystem::rename(partial, path, error);
    if (!written || !closed || error) {
        std::remove(partial.c_str());
    }
}
