// The object file chosen at start-up: read whole into memory once and kept
// for the whole run, so that "cur object" = "file" can rebuild it later.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/object_reader.h"

struct ObjectFileRecord {
    uint8_t* bytes;  // malloc'ed, size bytes
    size_t size;
    ObjectFileKind kind;
    // An imported file's welded and simplified mesh: the file on disk may
    // change or go while the program runs.
    ImportedMesh imported;
};
extern ObjectFileRecord ObjectFile;

// Longest path the open-file dialog may return, terminating zero included:
// any path this system can open, so that no chosen file is taken for a
// cancelled dialog.
constexpr size_t OBJECT_PATH_SIZE = 4096;

// Takes over a file image (malloc'ed) as the ObjectFile and classifies it.
void set_object_file(uint8_t* bytes, size_t size);
// Reads a regular, non-empty file whole into the ObjectFile, chooses its
// reader and, for an imported file, imports it. False (and the ObjectFile as
// it was) if it cannot be opened or read, is empty, or the importer refuses it.
bool read_object_file(const char* path);
// Count pass, allocation and load pass of the ObjectFile's reader. False (and
// the Mesh untouched) when the count pass rejects the image.
bool parse_object_file();
// read_object_file and parse_object_file as one step that keeps the
// ObjectFile and the Mesh as they were unless both succeed.
bool open_object_path(const char* path);
// The message for the file just refused: the too-large text with the counts
// the reader found, else "Not an 3d object file or read error.".
const char* object_refusal_text();
// Shows object_refusal_text in the file message box.
void report_object_refusal();
// For an imported file that had to be simplified, says so in the status
// line: "simplified from N to M faces".
void announce_simplification();

// The folder the start-up dialog opens in: the sample objects installed
// beside the program (<prefix>/share/tessaline/objects for <prefix>/bin), or
// the source tree's when the program runs from its build tree; empty if
// neither exists (the dialog then opens in the current directory).
const char* sample_objects_folder();

// The start-up dialog and read. True with the ObjectFile filled. False when
// the program must end: cancelled (ExitCode 0, nothing shown), no dialog
// could be shown (ExitCode 1, the binding has said why), or a file that
// cannot be read (the object-file message shown, ExitCode 1).
bool open_object_file();
