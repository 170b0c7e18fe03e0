// The subdivision rules as weights (stencils) of a patch's ring points, the
// sub-triangle index and leaf coordinates, coarse edges, displacement and the
// clamping of edge levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/plugins/geometry/base/subdivision/subdivision_fixtures.h"

using namespace LUtils;
using namespace subdivtest;

namespace {

// A patch whose corner 0 has a ring of the given edge flags and gap, the other
// corners minimal border rings; every point zero. weight() sets one ring point
// to (1, 0, 0) in both samples and reads the x of what a step computes, which
// is that point's weight in the rule.
template <class Patch, int N> struct StencilPatch {
  // Constructed before the patch and destroyed after it, since the patch is handed a pointer to
  // this buffer's store.
  RingStoreBuffer<N> buffer{12};
  Patch patch;
  StencilPatch(const std::vector<uint8_t> &flags, int gap) {
    // The store goes in ahead of the first setRing, which writes through patch.ring.
    patch.setRingStore(&buffer.store, 0);
    setRing(0, flags, gap);
    // Flags {1, 1} with gap 1 give two neighbours at entries 0 and 1 and the centre at entry 2.
    for (int k = 1; k < N; k++) setRing(k, {1, 1}, 1);
  }
  // Lays out L neighbours at entries 0 to L - 1 and the centre at entry L with flag 0, so six
  // flags put the centre at 6. A gap of -1 means the ring is closed; a gap g places the opening
  // between entries g - 1 and g.
  void setRing(int k, const std::vector<uint8_t> &flags, int gap) {
    int L = int(flags.size());
    for (int j = 0; j <= L; j++) patch.ring[k][j] = {VertexPair{}, j < L ? flags[size_t(j)] : uint8_t(0)};
    patch.lastIndex[k] = L;
    patch.boundaryGap[k] = gap;
  }
  // Works because the rules are linear in the points: with one point at x = 1 and the rest at
  // zero, the result's x is that point's coefficient. A mesh vertex held by several rings is set
  // in ring k alone, so its copies elsewhere stay at zero and have to be probed by a call of their
  // own.
  float weight(int k, int entry, const std::function<Vector(Patch &)> &step) {
    // Clears what the previous call left at 1; otherwise weights would add up from call to call.
    for (int c = 0; c < N; c++)
      for (int j = 0; j <= patch.lastIndex[c]; j++) patch.ring[c][j].point = VertexPair{};
    // Both samples are set because refined() reads sample 1 while limit() reads sample 0.
    patch.ring[k][entry].point = {{Vector(1, 0, 0), Vector(1, 0, 0)}};
    Vector v = step(patch);
    return v.x;
  }
  // Refined value of corner 0's ring entry `out` (its centre at lastIndex).
  std::function<Vector(Patch &)> refined(int out) {
    // Captures `out` by value, as the returned function outlives this call. Each run refines into
    // a fresh patch, so no result carries over from one probed entry to the next.
    return [out](Patch &p) {
      Patch a;
      p.refine(a);
      return a.ring[0][out].point.p[1];
    };
  }
  // Weight of a point in corner 0's limit position, read from sample 0 after evaluateCorners has
  // filled pos.
  static Vector limit(Patch &p) {
    p.evaluateCorners();
    return p.pos[0].p[0];
  }
};

using TriStencil = StencilPatch<TriSubdivMesh, 3>;
using QuadStencil = StencilPatch<QuadSubdivMesh, 4>;

// The table is indexed by ring entry with the centre last. Weights of a complete rule add up to 1;
// where a table sums to less, the remainder belongs to a point in another corner's ring and is
// checked on its own.
void expectWeights(const char *what, const std::vector<float> &expect, const std::function<float(int)> &weightOf) {
  SCOPED_TRACE(what);
  for (size_t e = 0; e < expect.size(); e++) EXPECT_NEAR(weightOf(int(e)), expect[e], 1e-6f) << "entry " << e;
}

// One triangle or one quad of its own, every edge on the border.
MeshSource loneTriangle() {
  // The empty visibility list leaves all three edges shown, so this draws as a triangle patch.
  return {{Vector(0, 0, 0), Vector(1, 0, 0), Vector(0.2f, 1, 0.3f)}, {0, 1, 2}, {}};
}
// Mask 3 shows edges 0 and 1 of each triangle and hides edge 2, which is 2-0 in the first and 0-2
// in the second: the same mesh edge, hence one quad patch. Raising vertex 2 to 0.2 keeps the quad
// from being flat.
MeshSource loneQuad() {
  return {{Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0.2f), Vector(0, 1, 0)}, {0, 1, 2, 2, 3, 0}, {3, 3}};
}

// One patch of a mesh together with its gathered rings, so that a test can draw it repeatedly with
// other levels, leaf index, displacement or end positions.
struct Drawn {
  SmoothedBaseMesh mesh;
  CornerRing rings[4];
  int gaps[4];
  bool quad;
  explicit Drawn(const MeshSource &src, int face = 0) : mesh(buildMesh(src)) {
    quad = false;
    // Stops at the first hidden edge that yields a quad. `face` counts only when none does.
    for (int e = 0; e < mesh.numEdges && !quad; e++) {
      if (!mesh.edges[size_t(e)].visible) quad = gatherQuadCornerRings(mesh, e, rings, gaps);
    }
    if (!quad) gatherCornerRings(mesh, face, rings, gaps);
  }
  // Takes the levels by value because they are resized below. `index` selects one leaf, or all of
  // them with kAllSubTriangles, and `end` supplies the positions of the second motion sample.
  RecordingCallback draw(std::vector<int> levels, uint32_t index = kAllSubTriangles, float amount = 0.0f,
                         const Vector *end = nullptr) const {
    RecordingCallback cb;
    cb.amount = amount;
    // Callers with a triangle pass three levels; padding to four keeps the array long enough for
    // either kind of patch.
    levels.resize(4, 0);
    if (quad) drawQuadPatch(mesh, levels.data(), &cb, rings, gaps, end, index);
    else drawTriPatch(mesh, levels.data(), &cb, rings, gaps, end, index);
    return cb;
  }
};

} // namespace

TEST(SubdivisionStencils, TriangleVertexEdgeAndLimitRules) {
  // A closed ring of six neighbours, entries 0 to 5, with the centre at entry 6.
  TriStencil regular(std::vector<uint8_t>(6, 1), -1);
  const float n = 1.0f / 16, l = 1.0f / 12;
  // Six times 1/16 plus 5/8 makes 1.
  expectWeights("valence 6 new vertex", {n, n, n, n, n, n, 0.625f},
                [&](int e) { return regular.weight(0, e, regular.refined(6)); });
  expectWeights("valence 6 limit", {l, l, l, l, l, l, 0.5f}, [&](int e) { return regular.weight(0, e, TriStencil::limit); });
  expectWeights("valence 6 edge point", {0, 0.125f, 0.375f, 0.125f, 0, 0, 0.375f},
                [&](int e) { return regular.weight(0, e, regular.refined(2)); });
  // The neighbours of entry 0 are found by wrapping round the closed ring: the 1/8 weights fall on
  // entries 5 and 1, where entry 2 above had 1 and 3.
  expectWeights("edge point across the patch's own face", {0.375f, 0.125f, 0, 0, 0, 0.125f, 0.375f},
                [&](int e) { return regular.weight(0, e, regular.refined(0)); });

  TriStencil three(std::vector<uint8_t>(3, 1), -1);
  const float t = 3.0f / 16;
  // Valence 3 takes 3/16 per neighbour and leaves 7/16 for the centre.
  expectWeights("valence 3 new vertex", {t, t, t, 7.0f / 16}, [&](int e) { return three.weight(0, e, three.refined(3)); });

  // Gap 2 opens the ring between entries 1 and 2, which makes those two the border neighbours.
  // Entries 0 and 3 are inner neighbours and must have no influence, so that a border curve
  // depends on border points alone.
  TriStencil border(std::vector<uint8_t>(4, 1), 2);
  expectWeights("border new vertex", {0, 0.125f, 0.125f, 0, 0.75f},
                [&](int e) { return border.weight(0, e, border.refined(4)); });
  expectWeights("border limit", {0, 1.0f / 6, 1.0f / 6, 0, 4.0f / 6},
                [&](int e) { return border.weight(0, e, TriStencil::limit); });
  // Both edges next to the gap lie on the border, where the new point is the plain midpoint of
  // neighbour and centre.
  for (int j : {1, 2}) {
    expectWeights("border edge point", {0, j == 1 ? 0.5f : 0.0f, j == 2 ? 0.5f : 0.0f, 0, 0.5f},
                  [&](int e) { return border.weight(0, e, border.refined(j)); });
  }
}

TEST(SubdivisionStencils, QuadVertexCountsDiagonalsHalf) {
  // Four edge and three diagonal neighbours plus the quad's own diagonal
  // corner (the centre of corner 2's ring): m = 6, so the regular weights.
  QuadStencil q({1, 0, 1, 0, 1, 0, 1}, -1);
  // Four edge neighbours at 1/16, four diagonals at 1/32 and 5/8 for the centre add up to 1.
  const float e = 1.0f / 16, d = 1.0f / 32;
  expectWeights("regular quad vertex", {e, d, e, d, e, d, e, 0.625f},
                [&](int i) { return q.weight(0, i, q.refined(7)); });
  // The fourth diagonal is missing from corner 0's ring. It is the centre of corner 2's ring,
  // entry 2 after that ring's two neighbours.
  EXPECT_NEAR(q.weight(2, 2, q.refined(7)), d, 1e-6f);
  // Edge 0 (to the previous corner) takes the far edges of both quads beside it.
  expectWeights("quad edge point", {0.375f, 1.0f / 16, 1.0f / 16, 0, 0, 0, 1.0f / 16, 0.375f},
                [&](int i) { return q.weight(0, i, q.refined(0)); });
  // The last of the four far points at 1/16; with 3/8 at either end of the edge the rule again
  // sums to 1.
  EXPECT_NEAR(q.weight(2, 2, q.refined(0)), 1.0f / 16, 1e-6f);
  // Entry 1 lies diagonally across the quad spanned by entries 0 and 2 and the centre. Refinement
  // replaces it by the average of those four corners.
  expectWeights("diagonal entry becomes its face point", {0.25f, 0.25f, 0.25f, 0, 0, 0, 0, 0.25f},
                [&](int i) { return q.weight(0, i, q.refined(1)); });
}

// Unlike the stencil probes, this fills all four rings consistently: entry 0 is the previous
// corner, entry 1 the next and entry 2 the corner itself. The average of the four is exact in
// binary, so equality can be tested without a tolerance.
TEST(SubdivisionStencils, FlatSquareFacePointIsItsCentre) {
  QuadStencil q({1, 1}, 1);
  const Vector corners[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  for (int k = 0; k < 4; k++) {
    q.patch.ring[k][0].point = {{corners[(k + 3) % 4], corners[(k + 3) % 4]}};
    q.patch.ring[k][1].point = {{corners[(k + 1) % 4], corners[(k + 1) % 4]}};
    q.patch.ring[k][2].point = {{corners[k], corners[k]}};
  }
  QuadSubdivMesh a;
  q.patch.refine(a);
  EXPECT_EQ(a.faceCentre.p[0], Vector(0.5f, 0.5f, 0));
  EXPECT_EQ(a.faceCentre.p[1], Vector(0.5f, 0.5f, 0));
}

// The index holds two bits per level, coarsest first. At level 2, index 13 is the digits 3 and 1:
// the middle triangle, then its child at corner (0.5, 0.5, 0). Quad coordinates keep their first
// component at 0, and kQuadSecondTriangle picks the other half of a leaf quad.
TEST(SubdivisionIndex, LeafCorners) {
  struct Case {
    bool quad;
    int levels;
    uint32_t index;
    Vector expect[3];
  } cases[] = {
      {false, 2, 13, {Vector(0.25f, 0.5f, 0.25f), Vector(0.5f, 0.25f, 0.25f), Vector(0.5f, 0.5f, 0)}},
      {false, 1, 3, {Vector(0.5f, 0, 0.5f), Vector(0.5f, 0.5f, 0), Vector(0, 0.5f, 0.5f)}},
      {false, 0, 0, {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)}},
      {true, 0, 0, {Vector(0, 0, 1), Vector(0, 1, 0), Vector(0, 1, 1)}},
      {true, 0, kQuadSecondTriangle, {Vector(0, 1, 0), Vector(0, 0, 1), Vector(0, 0, 0)}},
      {true, 1, 1, {Vector(0, 1, 0), Vector(0, 0.5f, 0.5f), Vector(0, 0.5f, 0)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.quad ? "quad " : "tri ") << c.levels << " " << c.index);
    Vector out[3];
    if (c.quad) quadLeafCorners(c.levels, c.index, out);
    else triLeafCorners(c.levels, c.index, out);
    for (int i = 0; i < 3; i++) EXPECT_EQ(out[i], c.expect[i]) << i;
  }
}

// Leaves come out in rising index order, four times as many per level. A quad leaf gives two
// triangles in a row, the second with kQuadSecondTriangle added.
TEST(SubdivisionIndex, DrawOrderAndCoordinates) {
  struct Case {
    const char *what;
    MeshSource src;
    std::vector<int> levels;
    std::vector<uint32_t> indices;
  } cases[] = {
      {"triangle, level 0", loneTriangle(), {0, 0, 0}, {0}},
      {"triangle, levels 1", loneTriangle(), {1, 1, 1}, {0, 1, 2, 3}},
      {"quad, level 0", loneQuad(), {0, 0, 0, 0}, {0, kQuadSecondTriangle}},
      {"quad, levels 1",
       loneQuad(),
       {1, 1, 1, 1},
       {0, kQuadSecondTriangle, 1, 1 | kQuadSecondTriangle, 2, 2 | kQuadSecondTriangle, 3, 3 | kQuadSecondTriangle}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d(c.src);
    RecordingCallback cb = d.draw(c.levels);
    ASSERT_EQ(cb.tris.size(), c.indices.size());
    // The highest edge level sets the depth of the whole patch, so it is the one that decodes the
    // index.
    int levels = *std::max_element(c.levels.begin(), c.levels.end());
    for (size_t i = 0; i < cb.tris.size(); i++) {
      EXPECT_EQ(cb.tris[i].index, c.indices[i]);
      Vector corners[3];
      if (d.quad) quadLeafCorners(levels, cb.tris[i].index, corners);
      else triLeafCorners(levels, cb.tris[i].index, corners);
      for (int k = 0; k < 3; k++) EXPECT_EQ(cb.tris[i].coords[k], corners[k]) << i << " " << k;
      // Drawn alone, a leaf is the same triangle.
      RecordingCallback one = d.draw(c.levels, cb.tris[i].index);
      ASSERT_EQ(one.tris.size(), 1u);
      // Compared exactly: picking a single leaf must not change its arithmetic, or separately
      // drawn leaves would not join.
      for (int k = 0; k < 3; k++) EXPECT_EQ(one.tris[0].pos[k].p[0], cb.tris[i].pos[k].p[0]);
    }
  }
}

TEST(SubdivisionIndex, QuadLeavesAlternateTheirDiagonal) {
  Drawn d(loneQuad());
  RecordingCallback cb = d.draw({1, 1, 1, 1});
  ASSERT_EQ(cb.tris.size(), 8u);
  // The shared side of a leaf's two triangles is its split: children 0 and 2
  // split along their corners 1 and 3, children 1 and 3 along 0 and 2, and
  // child corner 0 is the face point (0, 0.5, 0.5).
  for (int c = 0; c < 4; c++) {
    // The two triangles of child c are neighbours in the list, so the first one is at 2 * c.
    const RecordedTriangle &t = cb.tris[size_t(2 * c)];
    // Corners 0 and 1 of a first triangle are the ends of the split. Finding the face point among
    // them means that the split runs through the patch centre.
    bool touchesCentre = t.coords[1] == Vector(0, 0.5f, 0.5f) || t.coords[0] == Vector(0, 0.5f, 0.5f);
    EXPECT_EQ(touchesCentre, c % 2 == 1) << c;
  }
}

TEST(SubdivisionLevels, DeepLevelsClampToTen) {
  // Past ten levels the index and the ring store would overflow; every edge
  // is drawn as if asked for ten.
  struct Case {
    MeshSource src;
    // Levels requested, and the levels that must give the same leaf.
    std::vector<int> asked, clamped;
    uint32_t index;
  } cases[] = {
      {loneTriangle(), {11, 11, 11}, {10, 10, 10}, 0xB1E4Fu},
      {loneTriangle(), {30, 0, 0}, {10, 0, 0}, 0x3A5C3u},
      {loneQuad(), {11, 11, 11, 11}, {10, 10, 10, 10}, 0x5C3A1u | kQuadSecondTriangle},
      {loneQuad(), {0, 30, 0, 2}, {0, 10, 0, 2}, 0xFFFFFu},
  };
  for (const Case &c : cases) {
    Drawn d(c.src);
    // Draws one chosen leaf instead of the full patch, which would have 4^10, over a million,
    // leaves. Ten levels use 20 index bits, so 0xFFFFF is the last leaf.
    RecordingCallback deep = d.draw(c.asked, c.index), ten = d.draw(c.clamped, c.index);
    ASSERT_EQ(deep.tris.size(), 1u);
    ASSERT_EQ(ten.tris.size(), 1u);
    // Left unclamped on purpose: the leaf corner functions must agree with the coordinates the
    // draw reports for the same deep request.
    const int asked = *std::max_element(c.asked.begin(), c.asked.end());
    Vector corners[3];
    if (d.quad) quadLeafCorners(asked, c.index, corners);
    else triLeafCorners(asked, c.index, corners);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(deep.tris[0].pos[k].p[0], ten.tris[0].pos[k].p[0]);
      EXPECT_EQ(deep.tris[0].coords[k], corners[k]);
    }
  }
}

TEST(SubdivisionLevels, CoarseEdgesStayOnStraightSegments) {
  // A curved face with edge levels (2, 0, 0): edges 1 and 2 are single straight
  // segments between displaced limit corners, edge 0 follows the surface.
  MeshSource ico = icosahedron();
  Drawn d(ico);
  RecordingCallback cb = d.draw({2, 0, 0}, kAllSubTriangles, 0.1f);
  // The highest level, 2, gives 4 * 4 leaves even though two edges stay at level 0.
  ASSERT_EQ(cb.tris.size(), 16u);
  Vector corner[3];
  // Collects the displaced corners from the leaves: a coordinate of exactly 1 occurs at the patch
  // corner of that index.
  for (const RecordedTriangle &t : cb.tris)
    for (int k = 0; k < 3; k++)
      for (int c = 0; c < 3; c++)
        if (t.coords[k][c] == 1.0f) corner[c] = t.pos[k].p[0];
  int onEdge0 = 0;
  for (const RecordedTriangle &t : cb.tris) {
    for (int k = 0; k < 3; k++) {
      const Vector &b = t.coords[k];
      const Vector &p = t.pos[k].p[0];
      // A zero coordinate 0 puts the point opposite corner 0, on edge 1 from corner 1 to corner 2.
      if (b[0] == 0.0f) {
        EXPECT_LT(distanceToSegment(p, corner[1], corner[2]), 1e-6f);
      }
      if (b[1] == 0.0f) {
        EXPECT_LT(distanceToSegment(p, corner[2], corner[0]), 1e-6f);
      }
      // The ends of edge 0 are left out, since they lie on the segment by definition.
      if (b[2] == 0.0f && b[0] > 0.0f && b[1] > 0.0f) {
        onEdge0++;
        EXPECT_GT(distanceToSegment(p, corner[0], corner[1]), 1e-3f);
      }
    }
  }
  // Without points on edge 0, the curvature check above would pass without testing anything.
  EXPECT_GT(onEdge0, 0);
}

TEST(SubdivisionLevels, DisplacementAlongTheLimitNormal) {
  Drawn d(icosahedron());
  RecordingCallback flat = d.draw({0, 0, 0}), raised = d.draw({0, 0, 0}, kAllSubTriangles, 0.25f);
  ASSERT_EQ(raised.tris.size(), 1u);
  // Counts calls, not points: the single leaf asks once for each of its corners.
  EXPECT_EQ(raised.queries, 3);
  for (int k = 0; k < 3; k++) {
    const VertexPair &n = flat.tris[0].nrm[k];
    EXPECT_NEAR(n.p[0].length(), 1.0f, 1e-6f);
    // Displacement moves the point and leaves the limit normal as it was.
    EXPECT_EQ(raised.tris[0].nrm[k].p[0], n.p[0]);
    Vector moved = raised.tris[0].pos[k].p[0] - flat.tris[0].pos[k].p[0];
    EXPECT_LT(distance(moved, n.p[0] * 0.25f), 1e-6f);
  }
}

TEST(SubdivisionLevels, MotionSamples) {
  MeshSource ico = icosahedron();
  Drawn d(ico);
  RecordingCallback still = d.draw({2, 1, 1});
  for (const RecordedTriangle &t : still.tris)
    for (int k = 0; k < 3; k++) {
      // Without end positions both samples must be identical, to the bit.
      EXPECT_EQ(t.pos[k].p[0], t.pos[k].p[1]);
      EXPECT_EQ(t.nrm[k].p[0], t.nrm[k].p[1]);
    }
  // The rules are affine: an end sample moved as a whole moves every point so.
  std::vector<Vector> end = d.mesh.positions;
  for (Vector &v : end) v += Vector(0.5f, 0, -2);
  RecordingCallback moving = d.draw({2, 1, 1}, kAllSubTriangles, 0.0f, end.data());
  ASSERT_EQ(moving.tris.size(), still.tris.size());
  for (size_t i = 0; i < still.tris.size(); i++)
    for (int k = 0; k < 3; k++) {
      // The end positions feed sample 1 alone, so sample 0 stays exactly as in the still draw.
      EXPECT_EQ(moving.tris[i].pos[k].p[0], still.tris[i].pos[k].p[0]);
      EXPECT_LT(distance(moving.tris[i].pos[k].p[1], still.tris[i].pos[k].p[0] + Vector(0.5f, 0, -2)), 1e-5f);
      // Normals do not change under a translation; the tolerance is for rounding.
      EXPECT_LT(distance(moving.tris[i].nrm[k].p[1], still.tris[i].nrm[k].p[0]), 1e-5f);
    }
}

TEST(SubdivisionLevels, BorderVertexSameFromEveryFaceOfItsFan) {
  // An open fan of five faces round a raised centre: the centre's ring has its
  // gap at a different place for each face.
  MeshSource raised = hexDisc();
  raised.verts[0].z = 0.4f;
  // Fifteen indices keep five of the six triangles, which opens the fan and puts vertex 0 on the
  // border.
  raised.faces.resize(15);
  SmoothedBaseMesh mesh = buildMesh(raised);
  VertexPair firstPos = {}, firstNrm = {};
  for (int f = 0; f < 5; f++) {
    CornerRing rings[3];
    int gaps[3];
    ASSERT_TRUE(gatherCornerRings(mesh, f, rings, gaps));
    // Five faces give vertex 0 six neighbours. Each ring starts from its own face, so the gap
    // moves from 5 for face 0 to 1 for face 4.
    EXPECT_EQ(gaps[2], 5 - f); // the ring of vertex 0
    RecordingCallback cb;
    int levels[3] = {0, 0, 0};
    drawTriPatch(mesh, levels, &cb, rings, gaps, nullptr, kAllSubTriangles);
    ASSERT_EQ(cb.tris.size(), 1u);
    if (f == 0) {
      // Vertex 0 is the first corner of each face, and at level 0 the leaf corner is its limit
      // point. Later faces must reproduce this point and normal, or neighbouring patches would
      // crack at the border.
      firstPos = cb.tris[0].pos[0];
      firstNrm = cb.tris[0].nrm[0];
    }
    EXPECT_LT(distance(cb.tris[0].pos[0].p[0], firstPos.p[0]), 1e-6f);
    EXPECT_LT(distance(cb.tris[0].nrm[0].p[0], firstNrm.p[0]), 1e-6f);
  }
}

TEST(SubdivisionRings, MalformedRingsDrawNothing) {
  Drawn d(loneTriangle());
  // Each case breaks one property of otherwise valid rings. The mesh has vertices 0 to 2, so 3 is
  // the first index out of range; with two neighbours the one usable gap is 1, and -1 would claim
  // a closed ring.
  struct Case {
    const char *what;
    std::function<void(CornerRing *, int *)> spoil;
  } cases[] = {
      {"vertex past the mesh", [](CornerRing *r, int *) { r[1][0].vertex = 3; }},
      {"negative vertex", [](CornerRing *r, int *) { r[0][1].vertex = -1; }},
      {"gap past the ring", [](CornerRing *, int *g) { g[2] = 2; }},
      {"gap zero", [](CornerRing *, int *g) { g[0] = 0; }},
      {"inner ring of two", [](CornerRing *, int *g) { g[1] = -1; }},
      {"ring without neighbours", [](CornerRing *r, int *) { r[2].resize(2); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh copies, so that damage from one case does not reach the next.
    CornerRing rings[3] = {d.rings[0], d.rings[1], d.rings[2]};
    int gaps[3] = {d.gaps[0], d.gaps[1], d.gaps[2]};
    c.spoil(rings, gaps);
    RecordingCallback cb;
    int levels[3] = {2, 2, 2};
    // Rejection has to come before the first leaf. Intact rings at these levels would have
    // produced 16.
    EXPECT_FALSE(drawTriPatch(d.mesh, levels, &cb, rings, gaps, nullptr, kAllSubTriangles));
    EXPECT_TRUE(cb.tris.empty());
  }
}
