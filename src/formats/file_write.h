// Writing a file that was assembled whole in memory.
#pragma once

#include <cstddef>

// Why the last write that failed did not happen: the system's words for
// the error ("Permission denied", "No space left on device"), for whoever
// tells the user. Set only by a failure.
constexpr size_t FILE_WRITE_REASON_SIZE = 128;
extern char FileWriteReason[FILE_WRITE_REASON_SIZE];

// Writes bytes to a temporary file beside path (path + ".partial") in one
// call, then renames it over path. True when the file is in place; false if
// anything failed, with FileWriteReason set, the temporary file removed and
// an existing file at path as it was.
bool write_file_replacing(const char* path, const void* bytes, size_t size);
// A failure found before any writing: FileWriteReason := reason, false.
bool refuse_file_write(const char* reason);
