/*
 * Saves a finished byte block in two stages, so a write cut short leaves path untouched.
 */
#include "formats/file_write.h"

#include <cstdio>
#include <string>

void write_file_replacing(const char* path, const void* bytes, size_t size) {
    // Null bytes with size 0 pass: fwrite returns 0, which equals size, and path becomes an empty
    // file.
    if (!path || !*path || (size && !bytes)) return;
    const std::string partial = std::string(path) + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    // fclose flushes; a full disk can surface only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(partial.c_str(), path) != 0) {
        std::remove(partial.c_str());
    }
}
