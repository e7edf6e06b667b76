// The Mesh as the peer programs in bench/peer/ read a mesh file, so they can
// draw the same triangles at the same scale as the bench.
#pragma once

#include <string>

// Writes the Mesh, in canonical form, as text: a line "V F", V lines "x y z",
// F lines "a b c" (vertex indices from 0), in face order. Returns the fill
// the peer needs for the same scale: the bounding radius about the box
// centre (the peer's unit) over the largest half-extent (ours, which is 1),
// or a negative value when the file cannot be written.
double write_peer_mesh(const std::string& path);
