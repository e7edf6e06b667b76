#include "formats/file_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

char FileWriteReason[FILE_WRITE_REASON_SIZE] = {};

namespace {

// The reason of the failing call, before anything else can change errno.
bool fail_with_errno(int error) {
    return refuse_file_write(error ? std::strerror(error) : "unknown error");
}

}  // namespace

bool refuse_file_write(const char* reason) {
    std::snprintf(FileWriteReason, sizeof FileWriteReason, "%s", reason);
    return false;
}

bool write_file_replacing(const char* path, const void* bytes, size_t size) {
    if (!path || !*path || (size && !bytes)) return refuse_file_write("nothing to write");
    const std::string partial = std::string(path) + ".partial";
    errno = 0;
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return fail_with_errno(errno);
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    int error = written ? 0 : errno;
    // fclose flushes; a full disk can surface only here.
    const bool closed = std::fclose(file) == 0;
    if (!error && !closed) error = errno;
    if (!written || !closed) {
        std::remove(partial.c_str());
        return fail_with_errno(error);
    }
    // std::rename does not replace an existing file on Windows; the
    // library's rename replaces it everywhere, as the save must.
    std::error_code renamed;
    std::filesystem::rename(partial, path, renamed);
    if (!renamed) return true;
    std::remove(partial.c_str());
    return refuse_file_write(renamed.message().c_str());
}
