// MovingGrid: vertex build and release; MovingGridTriangle: its pool, ray
// test at the ray's time, normal, moving box and box split.
#include "plugins/geometry/base/ondemand/moving_grid.h"

#include <vector>

#include "plugins/geometry/base/ondemand/displacement_grid_impl.h"
#include "plugins/geometry/base/ondemand/leaf_triangle_math.h"

namespace LUtils {

namespace {

// Builds and frees the vertices of a moving grid, and answers ray tests, normals and boxes for its
// triangles. A triangle stores no corners: it works out its vertex numbers from its id and reads
// base and vel through owner, so the grid's arrays must stay in place while its triangles are in
// use. buildVertices fills those arrays in two passes, first sampling the displacement at both
// ends of the frame, then blending and placing the vertices. The triangles of all moving grids
// share one pool.
ObjectPool movingGridTrianglePool(sizeof(MovingGridTriangle), true, alignof(MovingGridTriangle) > 8 ? 16 : 8);

// The undisplaced point at region coordinates (w, u, v) moved by d, for
// corners, normals and face corners at one time.
Vector displacedPoint(const Vector p[3], const Vector nrm[3], const Vector f[3], float w, float u, float v,
                      const Vector &d) {
  const Vector at = p[0] * w + p[1] * u + p[2] * v;
  const Vector nn = nrm[0] * w + nrm[1] * u + nrm[2] * v;
  // The blended normal is not renormalised, so its length scales d.z. The tangential part follows
  // the face's edges, not the region's, so it does not depend on how the face was cut.
  return at + nn * d.z + (f[1] - f[0]) * d.x + (f[2] - f[0]) * d.y;
}

// Moves values from time 0 to time 1 by adding one whole unit of velocity.
void advance(const Vector a[3], const Vector da[3], Vector out[3]) {
  for (int k = 0; k < 3; k++) out[k] = a[k] + da[k];
}

} // namespace

ObjectPool &MovingGridTriangle::pool() { return movingGridTrianglePool; }

// Holds only while owner is the MovingGrid that made this triangle; the cast does no check of its
// own.
const MovingGrid *MovingGridTriangle::grid() const { return static_cast<const MovingGrid *>(owner); }

void MovingGridTriangle::vertexNumbers(int out[3]) const {
  const MovingGrid *g = grid();
  // With n = 4 and childIdBase 100, id 117 is triangle 17, the upper one at row 0, column 1, and
  // its vertices are 6, 5 and 1.
  grid::triangleVertices(g->n, id - g->childIdBase, out);
}

void MovingGridTriangle::cornersAt(float t, Vector out[3]) const {
  const MovingGrid *g = grid();
  int v[3];
  vertexNumbers(v);
  for (int k = 0; k < 3; k++) out[k] = g->vel[v[k]] * t + g->base[v[k]];
}

int MovingGridTriangle::intersect(RayHit &ray) {
  if (id == ray.skipID) return 0;
  const MovingGrid *g = grid();
  // The interval is half open: a ray at 0.5 belongs to [0.5, 1) and not to [0, 0.5), so adjoining
  // intervals never both report a hit. A NaN time fails the second test.
  if (g->t0 > ray.time || !(ray.time < g->t1)) return 0;
  Vector p[3];
  cornersAt(ray.time, p);
  return leaf::intersectCorners(this, p[0], p[1], p[2], ray);
}

Vector &MovingGridTriangle::getGeomNormalBundle(Vector &out, const RayBundle &rays) {
  Vector p[3];
  cornersAt(rays.time[rays.current], p);
  return leaf::faceNormal(out, p[0], p[1], p[2]);
}

Vector &MovingGridTriangle::getGeomNormal(Vector &out, const RayHit &ray) {
  Vector p[3];
  cornersAt(ray.time, p);
  return leaf::faceNormal(out, p[0], p[1], p[2]);
}

void MovingGridTriangle::cornerData(Vector base[3], Vector vel[3]) const {
  const MovingGrid *g = grid();
  int v[3];
  vertexNumbers(v);
  for (int k = 0; k < 3; k++) {
    base[k] = g->base[v[k]];
    vel[k] = g->vel[v[k]];
  }
}

// box0 bounds the corners at time 0 and box1 their velocities, so for t >= 0 the triangle lies
// within box0 + box1 * t.
void MovingGridTriangle::getBBox(MovingBox &box) {
  Vector base[3], vel[3];
  cornerData(base, vel);
  leaf::movingBoxOf(base, vel, grid()->t0, grid()->t1, box);
}

void MovingGridTriangle::splitBBox(int dim, float value, MovingBox &left, MovingBox &right) {
  Vector base[3], vel[3];
  cornerData(base, vel);
  leaf::splitMovingBox(base, vel, grid()->t0, grid()->t1, dim, value, left, right);
}

unsigned MovingGrid::buildVertices(MovingDisplacementFunc &displacement, int threadIndex, int face,
                                   const Vector position[3], const Vector positionVel[3], const Vector normal[3],
                                   const Vector normalVel[3], const Vector faceCorners[3],
                                   const Vector faceCornersVel[3], const float edges[3]) {
  // Must precede the new n, because the bytes released are counted from the old one. It also
  // resets visible to null before makeVisibility decides whether to allocate.
  freeVertices();
  incomplete = false;
  const float wl = displacement.getWaterLevel(0);
  n = grid::resolution(edges);
  const int nv = grid::vertexCount(n);
  base = new Vector[size_t(nv)]();
  vel = new Vector[size_t(nv)]();
  const unsigned bytes = unsigned(2 * size_t(nv) * sizeof(Vector)) + makeVisibility(nv, wl);
  std::vector<Vector> d0(static_cast<size_t>(nv)), d1(static_cast<size_t>(nv));
  const float inv = 1.0f / float(n);
  for (int r = 0; r <= n; r++)
    for (int c = 0; c <= n - r; c++) {
      const int k = grid::vertexIndex(n, r, c);
      // Region coordinates become face weights, since the displacement is looked up over the whole
      // face.
      const Vector b = faceWeightsAt(float(n - r - c) * inv, float(c) * inv, float(r) * inv);
      d0[size_t(k)] = displacement.getDisplacement(threadIndex, face, b.y, b.z, nullptr, 0.0f);
      d1[size_t(k)] = displacement.getDisplacement(threadIndex, face, b.y, b.z, nullptr, 1.0f);
      // Visibility is decided by the sampled height at time 0, before any lattice blending.
      if (visible && d0[size_t(k)].z >= wl) markVisible(k);
    }
  Vector p1[3], n1[3], f1[3];
  advance(position, positionVel, p1);
  advance(normal, normalVel, n1);
  advance(faceCorners, faceCornersVel, f1);
  // A second pass is needed because geomorph reads samples of other vertices. With edges 2, 4, 4
  // (n = 4), the vertex at row 0, column 1 takes the mean of columns 0 and 2, and column 2 comes
  // later in the row.
  for (int r = 0; r <= n; r++)
    for (int c = 0; c <= n - r; c++) {
      const int k = grid::vertexIndex(n, r, c);
      const float w = float(n - r - c) * inv, u = float(c) * inv, v = float(r) * inv;
      const Vector x0 =
          displacedPoint(position, normal, faceCorners, w, u, v, grid::geomorph(d0.data(), n, r, c, edges));
      const Vector x1 = displacedPoint(p1, n1, f1, w, u, v, grid::geomorph(d1.data(), n, r, c, edges));
      base[k] = x0;
      // As a difference over one unit of time, vel gives x1 exactly at t = 1 up to rounding, and a
      // straight path between.
      vel[k] = x1 - x0;
    }
  return bytes;
}

// A null base means nothing is held, so the destructor may call this again after a collapse. The
// byte count and freeVisibility both use n, which is why n is cleared last.
unsigned MovingGrid::freeVertices() {
  if (!base) return 0;
  const unsigned bytes = unsigned(2 * size_t(grid::vertexCount(n)) * sizeof(Vector)) + freeVisibility();
  delete[] base;
  delete[] vel;
  base = vel = nullptr;
  n = 0;
  return bytes;
}

// Compiles the grid template's members for the moving types here, so code that sees only their
// declarations can link to them.
template class DisplacementGrid<MovingBox, MovingGridTriangle>;

} // namespace LUtils
