// The numbering of a displacement grid's vertices and triangles, and the
// geomorph that blends its vertices between power-of-two lattices so that
// regions sharing an edge agree along it.
#pragma once

#include "utils/math/math.h"

namespace LUtils {
namespace grid {

// A grid of resolution n has n segments per edge, vertexCount(n) vertices
// numbered row by row (row r, 0..n, holds n + 1 - r of them) and 2 n^2
// triangle indices of which n^2 name real triangles. Vertex (r, c) has region
// coordinates u = c / n (weight of region corner 1), v = r / n (corner 2),
// w = 1 - u - v (corner 0).
inline int vertexCount(int n) { return (n + 1) * (n + 2) / 2; }
inline int rowStart(int n, int r) { return r * (2 * n + 3 - r) / 2; }
inline int vertexIndex(int n, int r, int c) { return rowStart(n, r) + c; }
// Bytes of a visibility array of nv vertices, one bit each.
inline int visibilityBytes(int nv) { return nv / 8 + 1; }

// The finest grid: its vertex and triangle counts fit an int with room.
constexpr int kMaxResolution = 1024;

// The smallest power of two not below the largest edge value (1 for values
// up to 1, and NaN), at most kMaxResolution. Edges: region corner 0 to 1, 1 to
// 2, 2 to 0.
int resolution(const float edges[3]);

// Triangle t (0 <= t < 2 n^2): t < n^2 is the lower triangle of row t / n,
// column t mod n; above, the upper one. lowerIndex and upperIndex name them.
inline int lowerIndex(int n, int r, int c) { return r * n + c; }
inline int upperIndex(int n, int r, int c) { return n * n + r * n + c; }
bool triangleExists(int n, int t);
// The vertex numbers of triangle t's corners 0, 1, 2, and their (row, column).
void triangleCells(int n, int t, int rows[3], int cols[3]);
void triangleVertices(int n, int t, int out[3]);

// The subdivision level wanted at region coordinates (u, v, w): each edge's
// value on it, the mean of the two meeting at a corner, at least 1.
double level(const float edges[3], float u, float v, float w);

// q (vertexCount(n) values) at vertex (r, c) as the lattice of resolution k
// (a power of two) interpolates it.
Vector latticeSample(const Vector *q, int n, int r, int c, int k);
// q at vertex (r, c) blended between the lattices 2^floor(g) and twice that by
// the fraction of g = log2 of the level there.
Vector geomorph(const Vector *q, int n, int r, int c, const float edges[3]);

} // namespace grid
} // namespace LUtils
