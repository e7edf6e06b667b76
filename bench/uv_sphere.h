// A UV sphere for the bench tool, so the figures of a known mesh can be
// reproduced without object files.
#pragma once

// The latitude rings and the segments of a sphere of about `triangles`
// triangles: rings * segments * 2 of them, the rings as near sqrt(triangles / 4)
// as a count dividing the triangles exactly allows.
struct SphereGrid {
    int rings, segments;
};
SphereGrid sphere_grid(int triangles);

// Triangles the grid gives, and vertices: every ring with its seam vertex
// doubled, plus the two poles.
inline int sphere_triangles(SphereGrid g) {
    return 2 * g.rings * g.segments;
}
inline int sphere_vertices(SphereGrid g) {
    return g.rings * (g.segments + 1) + 2;
}

// Replaces the Mesh by the unit sphere of that grid: rings of constant y
// between the poles (0, 1, 0) and (0, -1, 0), a fan of triangles at each pole
// and two triangles per quad between rings. False (and the Mesh untouched)
// when its counts do not fit 16 bits or the grid has fewer than two rings or
// three segments. The caller refreshes the derived geometry.
bool load_uv_sphere(SphereGrid g);
