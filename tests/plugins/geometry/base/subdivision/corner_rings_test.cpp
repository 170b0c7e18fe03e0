// Corner rings gathered from the base mesh: layout around triangles and quads,
// border gaps, rings of high valence in the ring store, and malformed meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/plugins/geometry/base/subdivision/subdivision_fixtures.h"

using namespace LUtils;
using namespace subdivtest;

namespace {

std::vector<int> vertices(const CornerRing &r) {
  std::vector<int> v;
  for (const RingVertex &e : r) v.push_back(e.vertex);
  return v;
}
std::vector<int> flags(const CornerRing &r) {
  std::vector<int> f;
  for (size_t i = 0; i + 1 < r.size(); i++) f.push_back(r[i].edgeFlag);
  return f;
}

// A planar fan of n triangles round vertex 0, closed or open.
MeshSource fan(int n, bool closed) {
  MeshSource m;
  m.verts.push_back(Vector(0, 0, 0));
  for (int i = 0; i < n; i++) {
    float a = 6.2831853f * float(i) / float(n);
    m.verts.push_back(Vector(std::cos(a), std::sin(a), 0));
  }
  for (int i = 0; i < (closed ? n : n - 1); i++) m.faces.insert(m.faces.end(), {0, 1 + i, 1 + (i + 1) % n});
  return m;
}

// Draws face 0 of a mesh into a callback that, at its first leaf, draws
// another patch: the inner draw must not share the outer one's ring store.
struct NestingCallback : RecordingCallback {
  const SmoothedBaseMesh *inner = nullptr;
  int innerFace = 0;
  RecordingCallback innerLeaves;
  void drawTriangle(const VertexPair pos[3], const VertexPair nrm[3], const Vector coords[3], uint32_t index) override {
    if (tris.empty() && inner) {
      CornerRing rings[3];
      int gaps[3], levels[3] = {2, 2, 2};
      gatherCornerRings(*inner, innerFace, rings, gaps);
      drawTriPatch(*inner, levels, &innerLeaves, rings, gaps, nullptr, kAllSubTriangles);
    }
    RecordingCallback::drawTriangle(pos, nrm, coords, index);
  }
};

RecordingCallback drawFace(const SmoothedBaseMesh &m, int face, int level) {
  CornerRing rings[3];
  int gaps[3], levels[3] = {level, level, level};
  gatherCornerRings(m, face, rings, gaps);
  RecordingCallback cb;
  drawTriPatch(m, levels, &cb, rings, gaps, nullptr, kAllSubTriangles);
  return cb;
}

void expectSameLeaves(const RecordingCallback &a, const RecordingCallback &b) {
  ASSERT_EQ(a.tris.size(), b.tris.size());
  for (size_t i = 0; i < a.tris.size(); i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(a.tris[i].pos[k].p[0], b.tris[i].pos[k].p[0]);
}

} // namespace

TEST(CornerRings, TriangleRingsGoRoundEachCorner) {
  MeshSource src = icosahedron();
  SmoothedBaseMesh m = buildMesh(src);
  for (int f = 0; f < m.numFaces; f++) {
    CornerRing rings[3];
    int gaps[3];
    ASSERT_TRUE(gatherCornerRings(m, f, rings, gaps));
    const int *v = m.faces[size_t(f)].vertex;
    for (int i = 0; i < 3; i++) {
      const int c = v[(i + 1) % 3];
      ASSERT_EQ(rings[i].size(), 6u);
      EXPECT_EQ(gaps[i], -1);
      EXPECT_EQ(rings[i][0].vertex, v[i]);
      EXPECT_EQ(rings[i][4].vertex, v[(i + 2) % 3]);
      EXPECT_EQ(rings[i][5].vertex, c);
      EXPECT_EQ(flags(rings[i]), std::vector<int>(5, 1));
      std::vector<int> got = vertices(rings[i]);
      got.pop_back();
      // Consecutive entries are corners of one face round the centre.
      for (int j = 0; j < 5; j++) {
        int a = got[size_t(j)], b = got[size_t((j + 1) % 5)];
        bool shared = false;
        for (size_t g = 0; g < src.faces.size(); g += 3) {
          std::set<int> tri(src.faces.begin() + long(g), src.faces.begin() + long(g) + 3);
          shared |= tri.count(a) && tri.count(b) && tri.count(c);
        }
        EXPECT_TRUE(shared) << f << " " << i << " " << j;
      }
      EXPECT_EQ(std::set<int>(got.begin(), got.end()).size(), 5u);
    }
  }
}

TEST(CornerRings, QuadRingsOfAGrid) {
  // Four unit quads on a 3 x 3 grid of vertices (index 3y + x), each split
  // along its hidden diagonal from (x + 1, y + 1) to (x, y).
  MeshSource grid;
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) grid.verts.push_back(Vector(float(x), float(y), 0));
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) {
      int a = 3 * y + x, b = a + 1, c = a + 4, d = a + 3;
      grid.faces.insert(grid.faces.end(), {a, b, c, c, d, a});
      grid.visible.insert(grid.visible.end(), {3, 3});
    }
  SmoothedBaseMesh m = buildMesh(grid);
  int diagonal = -1;
  for (int e = 0; e < m.numEdges; e++) {
    const SmoothedBaseEdge &edge = m.edges[size_t(e)];
    if (!edge.visible && std::min(edge.vertex[0], edge.vertex[1]) == 0) diagonal = e;
  }
  ASSERT_GE(diagonal, 0);
  CornerRing rings[4];
  int gaps[4];
  ASSERT_TRUE(gatherQuadCornerRings(m, diagonal, rings, gaps));
  // Quad corners 0..3 are vertices 3, 0, 1, 4; ring i belongs to corner i + 1.
  struct Expect {
    std::vector<int> verts, flags;
    int gap;
  } expect[4] = {
      {{3, 1, 0}, {1, 1}, 1},                             // corner 1: the grid's corner
      {{0, 2, 5, 4, 1}, {1, 1, 0, 1}, 1},                 // corner 2: on the border
      {{1, 2, 5, 8, 7, 6, 3, 4}, {1, 0, 1, 0, 1, 0, 1}, -1}, // corner 3: the regular centre
      {{4, 7, 6, 0, 3}, {1, 0, 1, 1}, 3},                 // corner 0: on the border
  };
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vertices(rings[i]), expect[i].verts);
    EXPECT_EQ(flags(rings[i]), expect[i].flags);
    EXPECT_EQ(gaps[i], expect[i].gap);
  }
  // A visible edge is no quad's diagonal.
  EXPECT_FALSE(gatherQuadCornerRings(m, m.faces[0].edge[0], rings, gaps));
}

TEST(CornerRings, HighValenceRingsAndNestedDraws) {
  // Forty neighbours need more ring entries than the store keeps on the stack.
  SmoothedBaseMesh disc = buildMesh(fan(40, true)), open = buildMesh(fan(30, false));
  RecordingCallback cb = drawFace(disc, 7, 2);
  ASSERT_EQ(cb.tris.size(), 16u);
  for (const RecordedTriangle &t : cb.tris)
    for (int k = 0; k < 3; k++) EXPECT_LT(std::fabs(t.pos[k].p[0].z), 1e-6f);
  // The centre, corner 0 of every face, is the same point from each of them.
  EXPECT_LT(distance(drawFace(disc, 7, 0).tris[0].pos[0].p[0], drawFace(disc, 20, 0).tris[0].pos[0].p[0]), 1e-6f);

  NestingCallback nest;
  nest.inner = &open;
  nest.innerFace = 3;
  CornerRing rings[3];
  int gaps[3], levels[3] = {2, 2, 2};
  gatherCornerRings(disc, 7, rings, gaps);
  drawTriPatch(disc, levels, &nest, rings, gaps, nullptr, kAllSubTriangles);
  expectSameLeaves(nest, cb);
  expectSameLeaves(nest.innerLeaves, drawFace(open, 3, 2));
}

TEST(CornerRings, MalformedMeshesGiveBoundedRings) {
  struct Case {
    const char *what;
    MeshSource src;
  } cases[] = {
      {"a face turned the other way", icosahedron()},
      {"a fin on an edge and a face with a repeated vertex", icosahedron()},
      {"a bow tie of two fans sharing their centre", fan(6, true)},
  };
  std::swap(cases[0].src.faces[1], cases[0].src.faces[2]);
  cases[1].src.verts.push_back(Vector(3, 3, 3));
  cases[1].src.faces.insert(cases[1].src.faces.end(), {0, 11, 12, 5, 5, 12});
  {
    MeshSource &b = cases[2].src;
    size_t n = b.verts.size();
    for (int i = 0; i < 6; i++) b.verts.push_back(b.verts[size_t(1 + i)] + Vector(0, 0, 1));
    for (int i = 0; i < 6; i++) b.faces.insert(b.faces.end(), {0, int(n) + i, int(n) + (i + 1) % 6});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SmoothedBaseMesh m = buildMesh(c.src);
    for (int f = 0; f < m.numFaces; f++) {
      CornerRing rings[3];
      int gaps[3];
      if (!gatherCornerRings(m, f, rings, gaps)) continue;
      for (int i = 0; i < 3; i++) {
        EXPECT_LE(rings[i].size(), size_t(2 * m.numFaces + 3));
        EXPECT_TRUE(gaps[i] == -1 || (gaps[i] >= 1 && gaps[i] < int(rings[i].size()) - 1));
      }
    }
    RecordingCallback cb;
    drawMesh(m, [](int, int) { return 2; }, cb);
    EXPECT_FALSE(cb.tris.empty());
  }
}
