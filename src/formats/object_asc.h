// ASCII scene texts (".asc"): a keyword scanner over the whole file image,
// reading the first tri-mesh object, and the writer of the same layout.
//
// The scanner searches forward for fixed byte sequences ("Vertices", "Face",
// "Vert", the letters X, Y, Z) and for digits, ignoring everything between.
// Every pass is bounded by image + size. Usage: count_asc_object, then (if
// accepted) allocate_mesh_arrays, load_asc_object, refresh_derived_geometry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the two header counts and scans the vertex and face entries that
// follow without storing them. Sets Mesh.vertex_count and Mesh.face_count and
// returns true only if the counts are usable (face_count >= 1, 2 <= vertex_count,
// both <= 65535), every entry is present and every face index is less than
// vertex_count; otherwise returns false and leaves the Mesh untouched. A
// header count past 65535 is also recorded in ObjectRefusal.
bool count_asc_object(const uint8_t* image, size_t size);

// The same scan, filling VertexPosition and FaceIndices (allocated for the
// counts the count pass set). Stops where a search reaches the end of the
// image; records it did not get to keep their contents.
void load_asc_object(const uint8_t* image, size_t size);

// Value of the run of digits 0-9 starting at text[position] (0 if there is
// none). Saturates at UINT32_MAX instead of wrapping on very long runs.
uint32_t parse_decimal_count(const uint8_t* text, size_t size, size_t position);

// A coordinate starting at text[position]: optional '-', integer digits,
// optionally '.' and at most seven fractional digits (an eighth digit or any
// other character ends it). Summed in long double, rounded once to float.
// A lone '-' gives -0.
float parse_decimal_coordinate(const uint8_t* text, size_t size, size_t position);

// Unsigned decimal, no leading zeros, "0" for zero.
void format_decimal_integer(std::string& text, uint32_t value);

// Integer part, '.', one to six fractional digits truncated from the exact
// value. A set sign bit (negative values, -0) puts '-' over the space that
// ends text (appended if text does not end in a space). Magnitudes of 2^31 or
// more and infinities are written as 2147483647.0, NaNs as 0.0.
void format_decimal_coordinate(std::string& text, float value);

// The whole text for the current Mesh: counts, TransformedPosition (the last
// frame's screen-space positions) and FaceIndices.
void build_asc_text(std::string& text);

// Writes build_asc_text's text to path, replacing an existing file only once
// the whole text is on disk. False on failure (FileWriteReason says why),
// which leaves an old file intact.
bool write_asc_file(const char* path);
