// StaticGrid: vertex build and release; StaticGridTriangle: its pool, ray
// test, normal, box and box split over the grid's vertices.
#include "plugins/geometry/base/ondemand/static_grid.h"

#include <vector>

#include "plugins/geometry/base/ondemand/displacement_grid_impl.h"
#include "plugins/geometry/base/ondemand/leaf_triangle_math.h"

namespace LUtils {

namespace {
// Stores the displaced vertices of a region's grid and answers ray, normal and box queries for
// triangles that hold no corners of their own. A triangle finds its corners through its owner and
// its id, so the grid's vertices, n and childIdBase must stay unchanged while triangles are in
// use. The vertices are built in two passes, first the raw displacement at every lattice point,
// then the blended and displaced positions.
ObjectPool staticGridTrianglePool(sizeof(StaticGridTriangle), true, alignof(StaticGridTriangle) > 8 ? 16 : 8);
} // namespace

ObjectPool &StaticGridTriangle::pool() { return staticGridTrianglePool; }

const StaticGrid *StaticGridTriangle::grid() const { return static_cast<const StaticGrid *>(owner); }

void StaticGridTriangle::corners(Vector out[3]) const {
  const StaticGrid *g = grid();
  int v[3];
  // The id less the grid's first child id is the local index, which together with the resolution n
  // determines the three vertex indices.
  grid::triangleVertices(g->n, id - g->childIdBase, v);
  for (int k = 0; k < 3; k++) out[k] = g->vertices[v[k]];
}

int StaticGridTriangle::intersect(RayHit &ray) {
  // The ray can name one primitive id to pass over; that triangle reports no hit before its
  // corners are fetched.
  if (id == ray.skipID) return 0;
  Vector p[3];
  corners(p);
  return leaf::intersectCorners(this, p[0], p[1], p[2], ray);
}

Vector &StaticGridTriangle::getGeomNormalBundle(Vector &out, const RayBundle &) {
  Vector p[3];
  corners(p);
  return leaf::faceNormal(out, p[0], p[1], p[2]);
}

Vector &StaticGridTriangle::getGeomNormal(Vector &out, const RayHit &) {
  Vector p[3];
  corners(p);
  return leaf::faceNormal(out, p[0], p[1], p[2]);
}

void StaticGridTriangle::getBBox(StaticBox &box) {
  Vector p[3];
  corners(p);
  box.makeEmpty();
  for (const Vector &q : p) box.extend(q);
}

void StaticGridTriangle::splitBBox(int dim, float value, StaticBox &left, StaticBox &right) {
  Vector p[3];
  corners(p);
  leaf::splitStaticBox(p, dim, value, left, right);
}

unsigned StaticGrid::buildVertices(StaticDisplacementFunc &displacement, int threadIndex, int face,
                                   const Vector position[3], const Vector normal[3], const Vector faceCorners[3],
                                   const float edges[3]) {
  // Drops an earlier build first, so a return on the abort below leaves no old vertices behind.
  freeVertices();
  incomplete = false;
  if (displacement.checkAbort()) {
    incomplete = true;
    return 0;
  }
  const float wl = displacement.getWaterLevel(0);
  n = grid::resolution(edges);
  const int nv = grid::vertexCount(n);
  vertices = new Vector[size_t(nv)]();
  unsigned bytes = unsigned(size_t(nv) * sizeof(Vector)) + makeVisibility(nv, wl);
  // The raw samples need their own array because geomorph is handed the whole lattice, so the
  // second pass can start only when the first is complete.
  std::vector<Vector> d(static_cast<size_t>(nv));
  const float inv = 1.0f / float(n);
  // Setting incomplete ends this loop and also keeps the second one from starting.
  for (int r = 0; r <= n && !incomplete; r++) {
    if (displacement.checkAbort()) {
      incomplete = true;
      break;
    }
    for (int c = 0; c <= n - r; c++) {
      const int k = grid::vertexIndex(n, r, c);
      // The weights come from whole steps: with n = 4, r = 1 and c = 2 they are 0.25, 0.5 and
      // 0.25.
      const Vector b = faceWeightsAt(float(n - r - c) * inv, float(c) * inv, float(r) * inv);
      d[size_t(k)] = displacement.getDisplacement(threadIndex, face, b.y, b.z, nullptr);
      // Visibility is judged on the raw z before geomorphing, and a value equal to the water level
      // counts as visible.
      if (visible && d[size_t(k)].z >= wl) markVisible(k);
    }
  }
  const Vector e1 = faceCorners[1] - faceCorners[0], e2 = faceCorners[2] - faceCorners[0];
  for (int r = 0; r <= n && !incomplete; r++) {
    if (displacement.checkAbort()) {
      incomplete = true;
      break;
    }
    for (int c = 0; c <= n - r; c++) {
      const float w = float(n - r - c) * inv, u = float(c) * inv, v = float(r) * inv;
      const Vector dd = grid::geomorph(d.data(), n, r, c, edges);
      const Vector p = position[0] * w + position[1] * u + position[2] * v;
      const Vector nn = normal[0] * w + normal[1] * u + normal[2] * v;
      // Position and normal are blended over the region, but e1 and e2 are edges of the whole
      // face, matching the directions used when the box was sampled.
      vertices[grid::vertexIndex(n, r, c)] = p + nn * dd.z + e1 * dd.x + e2 * dd.y;
    }
  }
  return bytes;
}

unsigned StaticGrid::freeVertices() {
  if (!vertices) return 0;
  // The size is worked out from n, so it has to be read before n is reset; freeVisibility releases
  // its data within the same sum.
  const unsigned bytes = unsigned(size_t(grid::vertexCount(n)) * sizeof(Vector)) + freeVisibility();
  delete[] vertices;
  vertices = nullptr;
  n = 0;
  return bytes;
}

// The grid template is instantiated here, where its implementation header is included.
template class DisplacementGrid<StaticBox, StaticGridTriangle>;

} // namespace LUtils
