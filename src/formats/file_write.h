// Writing a file that was assembled whole in memory.
#pragma once

#include <cstddef>

// Writes bytes to a temporary file beside path (path + ".partial") in one
// call, then renames it over path. If anything fails the temporary file is
// removed and an existing file at path stays as it was. Reports nothing.
void write_file_replacing(const char* path, const void* bytes, size_t size);
