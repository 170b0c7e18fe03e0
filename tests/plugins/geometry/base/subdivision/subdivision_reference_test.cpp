// Triangle patches against a reference Loop subdivision library: leaf corners
// are the reference's level-k vertices projected to the limit, with the same
// limit normals, on a closed and on an open mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/plugins/geometry/base/subdivision/reference_loop.h"

using namespace LUtils;
using namespace subdivtest;

namespace {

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
