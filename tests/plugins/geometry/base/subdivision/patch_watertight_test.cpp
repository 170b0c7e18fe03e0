// Neighbouring patches meet without cracks: every leaf vertex on a patch's
// border lies on a leaf edge of the patch across it, for quad, triangle and
// mixed meshes with different levels on different edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/plugins/geometry/base/subdivision/subdivision_fixtures.h"

using namespace LUtils;
using namespace subdivtest;

namespace {

// Quad patches carry their two parameters in c[1] and c[2], with borders at 0 and 1; triangle
// patches carry barycentric coordinates, one of which is 0 on a border. The comparison is exact,
// so border leaves must have exactly these values.
bool onPatchBorder(const Vector &c, bool quad) {
  if (quad) return c[1] == 0.0f || c[1] == 1.0f || c[2] == 0.0f || c[2] == 1.0f;
  return c[0] == 0.0f || c[1] == 0.0f || c[2] == 0.0f;
}

} // namespace

TEST(SubdivisionWatertight, SharedPatchBordersMeet) {
  struct Case {
    const char *what;
    MeshSource src;
    int patches;
  } cases[] = {
      {"cube of six quads", cube(), 6},
      {"cube of three quads and six triangles", cube(0x15), 9},
      {"icosahedron", icosahedron(), 20},
  };
  // Taking the smaller and larger index makes the level independent of the edge's direction, so
  // both patches agree. Edge (1, 2) gives (7 + 6) % 4 = 1 either way round.
  const EdgeLevelFn mixed = [](int a, int b) { return (std::min(a, b) * 7 + std::max(a, b) * 3) % 4; };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SmoothedBaseMesh mesh = buildMesh(c.src);
    RecordingCallback cb;
    cb.amount = 0.05f;
    int numQuads = 0;
    for (int e = 0; e < mesh.numEdges; e++) numQuads += !mesh.edges[size_t(e)].visible;
    ASSERT_EQ(drawMesh(mesh, mixed, cb), c.patches);
    // Patch numbers put triangles before quads. Each hidden edge is one quad, so the mixed cube
    // has 9 - 3 = 6 triangle patches, numbered 0 to 5.
    const int firstQuad = c.patches - numQuads;
    int border = 0, worst = 0;
    for (const RecordedTriangle &t : cb.tris) {
      for (int i = 0; i < 3; i++) {
        if (!onPatchBorder(t.coords[i], t.patch >= firstQuad)) continue;
        border++;
        const Vector &p = t.pos[i].p[0];
        float best = 1e30f;
        for (const RecordedTriangle &o : cb.tris) {
          if (o.patch == t.patch) continue;
          for (int k = 0; k < 3; k++)
            best = std::min(best, distanceToSegment(p, o.pos[k].p[0], o.pos[(k + 1) % 3].p[0]));
        }
        // Despite its name, worst counts the vertices that are off; only the first five are
        // reported.
        if (best >= 1e-6f && worst++ < 5) ADD_FAILURE() << "patch " << t.patch << " vertex is " << best << " off";
      }
    }
    EXPECT_EQ(worst, 0);
    // Without this, a run in which no leaf vertex counted as a border one would pass unchecked.
    EXPECT_GT(border, 0);
  }
}
