// P and G: pictures written in the current directory under the next free
// number, announced (or the reason they could not be written) in the status
// line. The program goes on either way.
#pragma once

constexpr const char* VIEW_PICTURE_PREFIX = "tessaline-";
constexpr const char* GALLERY_PICTURE_PREFIX = "tessaline-gallery-";
constexpr int PICTURE_NUMBER_MAX = 9999;  // four digits

// The first of prefix0001.png .. prefix9999.png that does not exist, into
// name (size at least 64); false when every one exists.
bool next_free_picture_name(const char* prefix, char* name, int size);
// P: the ColorBuffer as it was last shown.
void write_view_picture();
// G: the gallery of every draw model in the current state; says how long it took.
void write_gallery_picture();
