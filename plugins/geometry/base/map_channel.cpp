// MapChannel: uvw derivatives per face and smoothed over the uvw vertices.
#include "plugins/geometry/base/map_channel.h"

#include <vector>

#include "plugins/geometry/base/mesh_info.h"
#include "plugins/geometry/base/uvw_face_tree.h"

namespace LUtils {

namespace {

// Computes how uvw changes over object space, either per face or averaged at the uvw vertices and
// blended, and finds the face under a uv point. The averaged matrices and the face tree are built
// on first use: the pointer is tested, tested again under the channel's lock, and stored with
// release order only once the data is complete, so later readers need no lock.
struct DVec {
  double x, y, z;
};

// The product of two floats is exact in double, so nearly parallel edges lose less to cancellation
// before toFloat rounds the result.
DVec crossd(const Vector &a, const Vector &b) {
  return {double(a.y) * b.z - double(a.z) * b.y, double(a.z) * b.x - double(a.x) * b.z,
          double(a.x) * b.y - double(a.y) * b.x};
}

Vector toFloat(const DVec &v) { return Vector(float(v.x), float(v.y), float(v.z)); }

Matrix add(const Matrix &a, const Matrix &b) { return Matrix(a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2]); }

} // namespace

Matrix faceDerivMatrix(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &u0, const Vector &u1,
                       const Vector &u2, bool *degenerate) {
  Vector e1 = p1 - p0, e2 = p2 - p0;
  Vector n = toFloat(crossd(e1, e2));
  float n2 = n.lengthSqr();
  if (degenerate) *degenerate = n2 == 0.0f;
  if (n2 == 0.0f) return Matrix(0);
  // A has the rows e1, e2, n; its inverse has the columns below.
  Vector inv[3] = {crossf(e2, n) / n2, crossf(n, e1) / n2, n / n2};
  // The third entry pairs the face normal n with the cross product of the uvw edges, which defines
  // the matrix off the face's plane too. With object edges (2,0,0) and (0,1,0) and uvw edges
  // (1,0,0) and (0,1,0), column 0 comes out as (0.5,0,0): u grows by 0.5 per unit of x.
  Vector v[3] = {u1 - u0, u2 - u0, crossf(u1 - u0, u2 - u0)};
  Matrix m;
  for (int i = 0; i < 3; i++) m.f[i] = v[0] * inv[0][i] + v[1] * inv[1][i] + v[2] * inv[2][i];
  return m;
}

const Matrix *mesh::MapChannel::getSmoothDerivs(MeshInfo *mesh) {
  Matrix *d = smoothDerivs.load(std::memory_order_acquire);
  if (d || !smooth || numVerts <= 0 || numFaces <= 0) return d;
  CriticalSectionLocker guard(&lock);
  d = smoothDerivs.load(std::memory_order_acquire);
  if (d) return d;
  d = new Matrix[size_t(numVerts)];
  std::vector<int> counts(size_t(numVerts), 0);
  for (int i = 0; i < numVerts; i++) d[i].makeZero();
  const Vector *p = mesh->getVertices();
  const int *mf = mesh->getFaces();
  int faces = numFaces < mesh->getNumFaces() ? numFaces : mesh->getNumFaces();
  for (int k = 0; k < faces; k++) {
    if (!isFaceValid(k) || !(mesh->getFaceValidity(k) & meshface_vertices)) continue;
    const int *f = mf + 3 * k, *t = this->faces + 3 * k;
    bool degenerate;
    Matrix m = faceDerivMatrix(p[f[0]], p[f[1]], p[f[2]], verts[t[0]], verts[t[1]], verts[t[2]], &degenerate);
    // A face without area is left out of the counts as well, so its zero matrix does not pull the
    // average down.
    if (degenerate) continue;
    for (int j = 0; j < 3; j++) {
      d[t[j]] = add(d[t[j]], m);
      counts[size_t(t[j])]++;
    }
  }
  // Faces weigh equally whatever their area; a vertex that no counted face uses keeps its zero
  // matrix.
  for (int i = 0; i < numVerts; i++)
    if (counts[size_t(i)]) d[i] = d[i] * (1.0f / float(counts[size_t(i)]));
  smoothDerivs.store(d, std::memory_order_release);
  return d;
}

void mesh::MapChannel::getUVWAndDerivs(int face, const Vector &bary, Transform &result, MeshInfo *mesh) {
  result.m.makeZero();
  result.offs = Vector(0.0f, 0.0f, 0.0f);
  if (!isFaceValid(face) || face >= mesh->getNumFaces() || !(mesh->getFaceValidity(face) & meshface_vertices)) return;
  const int *t = faces + 3 * face;
  if (const Matrix *d = smooth ? getSmoothDerivs(mesh) : nullptr) {
    for (int i = 0; i < 3; i++) result.m.f[i] = d[t[0]].f[i] * bary.x + d[t[1]].f[i] * bary.y + d[t[2]].f[i] * bary.z;
  } else if (!smooth) {
    const Vector *p = mesh->getVertices();
    const int *f = mesh->getFaces() + 3 * face;
    result.m = faceDerivMatrix(p[f[0]], p[f[1]], p[f[2]], verts[t[0]], verts[t[1]], verts[t[2]]);
  }
  result.offs = verts[t[0]] * bary.x + verts[t[1]] * bary.y + verts[t[2]] * bary.z;
}

int mesh::MapChannel::findFace(const Vector &uvw, Vector &weights, float maxDist) {
  UvwFaceTree *g = faceTree.load(std::memory_order_acquire);
  if (!g) {
    CriticalSectionLocker guard(&lock);
    g = faceTree.load(std::memory_order_acquire);
    if (!g) {
      g = new UvwFaceTree(*this);
      faceTree.store(g, std::memory_order_release);
    }
  }
  return g->findFace(uvw.x, uvw.y, weights, maxDist);
}

// The exchange leaves null behind, so the next use builds afresh. Nothing here waits for readers,
// and a pointer got from getSmoothDerivs dangles afterwards, so no lookup may be running.
void mesh::MapChannel::releaseArrays() {
  delete[] smoothDerivs.exchange(nullptr);
  delete faceTree.exchange(nullptr);
}

} // namespace LUtils
