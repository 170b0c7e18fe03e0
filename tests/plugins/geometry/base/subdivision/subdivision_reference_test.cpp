// Triangle patches against a reference Loop subdivision library: leaf corners
// are the reference's level-k vertices projected to the limit, with the same
// limit normals, on a closed and on an open mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include "tests/plugins/geometry/base/subdivision/subdivision_fixtures.h"

using namespace LUtils;
using namespace subdivtest;

namespace {

struct RefPoint {
  float p[3];
  void Clear(void * = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
  void AddWithWeight(const RefPoint &src, float w) {
    for (int i = 0; i < 3; i++) p[i] += w * src.p[i];
  }
  Vector vec() const { return Vector(p[0], p[1], p[2]); }
};

struct RefLimit {
  std::vector<Vector> pos, normal;
  std::vector<bool> boundary;
};

// The reference's vertices after k uniform Loop steps, taken to the limit,
// with borders as smooth boundary curves.
RefLimit referenceLimit(const MeshSource &src, int k) {
  using namespace OpenSubdiv;
  using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
  Sdc::Options opts;
  opts.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
  Far::TopologyDescriptor desc;
  std::vector<int> perFace(src.faces.size() / 3, 3);
  desc.numVertices = int(src.verts.size());
  desc.numFaces = int(perFace.size());
  desc.numVertsPerFace = perFace.data();
  desc.vertIndicesPerFace = src.faces.data();
  std::unique_ptr<Far::TopologyRefiner> refiner(Factory::Create(desc, Factory::Options(Sdc::SCHEME_LOOP, opts)));
  Far::TopologyRefiner::UniformOptions uniform(k);
  uniform.fullTopologyInLastLevel = true;
  refiner->RefineUniform(uniform);

  std::vector<RefPoint> all(size_t(refiner->GetNumVerticesTotal()));
  for (size_t v = 0; v < src.verts.size(); v++) all[v] = {{src.verts[v].x, src.verts[v].y, src.verts[v].z}};
  Far::PrimvarRefiner primvar(*refiner);
  RefPoint *level = all.data();
  for (int l = 1; l <= k; l++) {
    RefPoint *next = level + refiner->GetLevel(l - 1).GetNumVertices();
    primvar.Interpolate(l, level, next);
    level = next;
  }
  const Far::TopologyLevel &last = refiner->GetLevel(k);
  size_t n = size_t(last.GetNumVertices());
  std::vector<RefPoint> pos(n), du(n), dv(n);
  primvar.Limit(level, pos, du, dv);
  RefLimit out;
  for (size_t v = 0; v < n; v++) {
    out.pos.push_back(pos[v].vec());
    out.normal.push_back(normalize(crossf(du[v].vec(), dv[v].vec())));
    out.boundary.push_back(last.IsVertexBoundary(int(v)));
  }
  return out;
}

float angleBetween(const Vector &a, const Vector &b) {
  return std::atan2(crossf(a, b).length(), std::fabs(dotf(a, b)));
}

} // namespace

TEST(SubdivisionReference, LoopLimitOfClosedAndOpenMeshes) {
  struct Case {
    const char *what;
    MeshSource src;
    bool planar;
  } cases[] = {{"icosahedron", icosahedron(), false}, {"open hexagonal disc", hexDisc(), true}};
  for (const Case &c : cases) {
    SmoothedBaseMesh mesh = buildMesh(c.src);
    for (int k = 1; k <= 3; k++) {
      SCOPED_TRACE(testing::Message() << c.what << ", level " << k);
      RefLimit ref = referenceLimit(c.src, k);
      RecordingCallback cb;
      drawMesh(mesh, [k](int, int) { return k; }, cb);
      ASSERT_EQ(cb.tris.size(), (c.src.faces.size() / 3) << (2 * k));
      std::vector<bool> met(ref.pos.size(), false);
      int worst = 0;
      for (const RecordedTriangle &t : cb.tris) {
        for (int i = 0; i < 3; i++) {
          const Vector &p = t.pos[i].p[0];
          size_t best = 0;
          for (size_t v = 1; v < ref.pos.size(); v++)
            if (distance(p, ref.pos[v]) < distance(p, ref.pos[best])) best = v;
          if (distance(p, ref.pos[best]) >= 1e-5f && worst++ < 5)
            ADD_FAILURE() << "leaf corner " << p.x << " " << p.y << " " << p.z << " is "
                          << distance(p, ref.pos[best]) << " from the reference";
          met[best] = distance(p, ref.pos[best]) < 1e-5f;
          if (c.planar) {
            EXPECT_LT(std::fabs(p.z), 1e-6f);
          }
          const Vector &n = t.nrm[i].p[0];
          // Outward: away from the icosahedron's centre, up from the disc.
          EXPECT_GT(c.planar ? n.z : dotf(n, p), 0.0f);
          if (!ref.boundary[best]) {
            EXPECT_LT(angleBetween(n, ref.normal[best]), 1e-4f);
          }
        }
      }
      EXPECT_EQ(worst, 0);
      EXPECT_EQ(std::count(met.begin(), met.end(), false), 0);
    }
  }
}
