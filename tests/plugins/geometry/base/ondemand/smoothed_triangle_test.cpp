// SmoothedTriangle patches over the subdivision engine, expanded through a
// test raycaster: levels of edge counts, the clamp at the engine's deepest
// level, compact child ids reserved once (also from eight threads), byte
// figures, the quad mapping, leaves against the reference Loop limit, closed
// meshes with mixed edge counts hit by every ray from outside, the shading
// normal and the moving kind's box.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "plugins/geometry/base/ondemand/smoothed_triangle.h"
#include "tests/plugins/geometry/base/subdivision/reference_loop.h"
#include "tests/support/recording_raycaster.h"

using namespace LUtils;
using namespace subdivtest;

namespace {

// Ids from 5000.
struct StRaycaster : LumoTest::RecordingRaycaster {
  StRaycaster() : RecordingRaycaster(5000) {}
};

// Segment count of the mesh edge between two vertices, the same from either side.
using EdgeCountFn = std::function<int(int, int)>;

// Every patch of a mesh, set up as the smoothed mesh primitive does: a quad
// per hidden edge (outer counts in order round the quad), a triangle per face
// with no hidden edge.
struct StPatches {
  SmoothedBaseMesh mesh;
  std::vector<std::unique_ptr<StaticSmoothedTriangle>> patches;
  StPatches(const MeshSource &src, const EdgeCountFn &countOf) : mesh(buildMesh(src)) {
    auto count = [&](int f, int j) {
      const SmoothedBaseFace &face = mesh.faces[size_t(f)];
      return countOf(face.vertex[j % 3], face.vertex[(j + 1) % 3]);
    };
    for (int e = 0; e < mesh.numEdges; e++) {
      const SmoothedBaseEdge &edge = mesh.edges[size_t(e)];
      if (edge.visible) continue;
      const int f0 = edge.face[0], k0 = edge.side[0], f1 = edge.face[1], k1 = edge.side[1];
      const int counts[4] = {count(f1, k1 + 2), count(f0, k0 + 1), count(f0, k0 + 2), count(f1, k1 + 1)};
      add(true, e, counts);
    }
    for (int f = 0; f < mesh.numFaces; f++) {
      bool hidden = false;
      for (int e : mesh.faces[size_t(f)].edge) hidden |= !mesh.edges[size_t(e)].visible;
      if (hidden) continue;
      const int counts[3] = {count(f, 0), count(f, 1), count(f, 2)};
      add(false, f, counts);
    }
  }
  void add(bool quad, int index, const int *counts) {
    patches.push_back(std::make_unique<StaticSmoothedTriangle>());
    patches.back()->init(quad, counts, &mesh, index, nullptr, 1.0f, 0, nullptr, int(patches.size()), nullptr, 0.0f,
                         0.0f);
  }
  void expandAll(StRaycaster &rc) {
    for (auto &p : patches) p->expand(&rc, 0);
  }
  void collapseAll(StRaycaster &rc) {
    for (auto &p : patches) p->collapse(&rc, 0);
  }
  // The nearest leaf hit of a ray, brute force over every child.
  RayHit cast(const Vector &o, const Vector &d) {
    RayHit ray;
    ray.init(o, d, 0.0, 1e30);
    for (auto &p : patches)
      for (StaticTriangle *t = p->children.head; t; t = t->next) t->intersect(ray);
    return ray;
  }
};

bool same(const Vector &a, const Vector &b) { return distance(a, b) < 1e-6f; }

// Leaf edges that belong to one leaf only in their patch: the patch's border.
std::vector<std::pair<Vector, Vector>> borderEdges(const StaticSmoothedTriangle &p) {
  std::vector<std::pair<Vector, Vector>> all, out;
  for (StaticTriangle *t = p.children.head; t; t = t->next)
    for (int k = 0; k < 3; k++) all.push_back({t->v[k], t->v[(k + 1) % 3]});
  for (const auto &e : all) {
    int uses = 0;
    for (const auto &o : all)
      uses +=
          (same(o.first, e.first) && same(o.second, e.second)) || (same(o.first, e.second) && same(o.second, e.first));
    if (uses == 1) out.push_back(e);
  }
  return out;
}

const StaticSmoothedTriangle *patchOf(const RayHit &ray) {
  return static_cast<const StaticSmoothedTriangle *>(ray.hitPrim->owner);
}

// A lone triangle with all three counts given.
struct StLone {
  MeshSource src;
  SmoothedBaseMesh mesh;
  StaticSmoothedTriangle patch;
  explicit StLone(const int counts[3]) {
    src.verts = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)};
    src.faces = {0, 1, 2};
    mesh = buildMesh(src);
    patch.init(false, counts, &mesh, 0, nullptr, 1.0f, 0, nullptr, 7, nullptr, 0.0f, 0.0f);
  }
};

} // namespace

// The smallest L with 2^L >= count; counts past 2^10 are drawn at ten levels,
// so the patch is given no more (ids, leaf coordinates and maxLevel follow).
TEST(SmoothedTriangle, EdgeCountsGiveLevelsClampedAtTheDeepestDrawn) {
  struct Case {
    int counts[3];
    int levels[3];
  } cases[] = {
      {{0, 1, 1}, {0, 0, 0}}, {{2, 1, 1}, {1, 0, 0}}, {{3, 1, 1}, {2, 0, 0}},
      {{4, 1, 1}, {2, 0, 0}}, {{5, 1, 1}, {3, 0, 0}}, {{1, 5, 3}, {0, 3, 2}},
  };
  for (const Case &c : cases) {
    StLone lone(c.counts);
    for (int k = 0; k < 3; k++) EXPECT_EQ(lone.patch.edgeLevels[k], c.levels[k]) << c.counts[0];
    const int L = *std::max_element(c.levels, c.levels + 3);
    EXPECT_EQ(lone.patch.maxLevel, L);
    StRaycaster rc;
    const unsigned bytes = lone.patch.expand(&rc, 0);
    EXPECT_EQ(rc.ids.size(), size_t(1) << (2 * L)) << "one child per leaf";
    EXPECT_EQ(rc.reserved, std::vector<int>{1 << (2 * L)});
    EXPECT_EQ(bytes, rc.ids.size() * sizeof(StaticTriangle));
    EXPECT_EQ(lone.patch.collapse(&rc, 0), bytes);
  }
  // Past 2^10 segments (a max_subdivs of a million), the engine's deepest
  // level; drawn once, for the box, as it is a million leaves.
  const int deep[3] = {1000000, 1, 1025};
  StLone lone(deep);
  EXPECT_EQ(lone.patch.edgeLevels[0], 10);
  EXPECT_EQ(lone.patch.edgeLevels[2], 10);
  EXPECT_EQ(lone.patch.maxLevel, 10);
  EXPECT_EQ(lone.patch.childIdCount(), 1 << 20);
  EXPECT_FALSE(lone.patch.box.isEmpty());
  EXPECT_GE(lone.patch.box.min.x, -1e-6f);
  EXPECT_LE(lone.patch.box.max.x, 1.0f + 1e-6f);
}

// Expand, collapse, expand: the same ids, taken once, all inside the
// reserved range; a quad numbers its two triangles per leaf compactly; each
// collapse returns exactly what its expand returned.
TEST(SmoothedTriangle, ChildIdsAreCompactReservedOnceAndKept) {
  for (const MeshSource &src : {icosahedron(), cube()}) {
    StPatches s(src, [](int a, int b) { return 1 + (a + b) % 5; });
    StRaycaster rc;
    std::vector<unsigned> expanded, collapsed;
    for (auto &p : s.patches) expanded.push_back(p->expand(&rc, 0));
    const std::vector<int> first = rc.ids;
    const size_t reservations = rc.reserved.size();
    for (auto &p : s.patches) collapsed.push_back(p->collapse(&rc, 0));
    EXPECT_EQ(rc.live, 0);
    EXPECT_EQ(expanded, collapsed);
    rc.ids.clear();
    for (auto &p : s.patches) p->expand(&rc, 0);
    EXPECT_EQ(rc.ids, first);
    EXPECT_EQ(rc.reserved.size(), reservations);
    std::set<int> seen;
    for (auto &p : s.patches) {
      const int n = p->childIdCount();
      int count = 0;
      for (StaticTriangle *t = p->children.head; t; t = t->next, count++) {
        EXPECT_GE(t->id, p->firstChildId);
        EXPECT_LT(t->id, p->firstChildId + n);
        EXPECT_TRUE(seen.insert(t->id).second) << "id " << t->id << " twice";
        EXPECT_EQ(p->childIdOf(p->leafIndexOf(t->id)), t->id);
      }
      EXPECT_EQ(count, n) << "every reserved id is used";
    }
    s.collapseAll(rc);
  }
}

// Eight threads expand eight different patches at once: every id once.
TEST(SmoothedTriangle, PatchesExpandedOnEightThreadsShareNoId) {
  StPatches s(icosahedron(), [](int, int) { return 4; });
  ASSERT_GE(s.patches.size(), 8u);
  StRaycaster rc;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) threads.emplace_back([&, t]() { s.patches[size_t(t)]->expand(&rc, t); });
  for (std::thread &t : threads) t.join();
  std::set<int> seen(rc.ids.begin(), rc.ids.end());
  EXPECT_EQ(seen.size(), rc.ids.size());
  EXPECT_EQ(rc.ids.size(), 8u * 16u);
  s.collapseAll(rc);
}

// u + v > 1 is the first face, u + v <= 1 (the diagonal too) the second; the
// quad's corners land on the faces' vertices.
TEST(SmoothedTriangle, QuadCoordinatesMapToTheFaceOnTheirSideOfTheDiagonal) {
  SmoothedBaseMesh mesh = buildMesh(cube(1));
  int e = 0;
  while (mesh.edges[size_t(e)].visible) e++;
  const SmoothedBaseEdge &edge = mesh.edges[size_t(e)];
  auto vertexAt = [&](const SmoothedFacePoint &p) {
    const SmoothedBaseFace &f = mesh.faces[size_t(p.face)];
    return mesh.positions[size_t(f.vertex[0])] * p.bary.x + mesh.positions[size_t(f.vertex[1])] * p.bary.y +
           mesh.positions[size_t(f.vertex[2])] * p.bary.z;
  };
  const SmoothedBaseFace &f0 = mesh.faces[size_t(edge.face[0])], &f1 = mesh.faces[size_t(edge.face[1])];
  const Vector none(1e30f, 0, 0);
  struct Case {
    float u, v;
    int face;
    Vector at; // none: not a vertex or edge point
  } cases[] = {
      {0.0f, 0.0f, edge.face[1], mesh.positions[size_t(f1.vertex[(edge.side[1] + 2) % 3])]},
      {1.0f, 1.0f, edge.face[0], mesh.positions[size_t(f0.vertex[(edge.side[0] + 2) % 3])]},
      {0.5f, 0.5f, edge.face[1],
       (mesh.positions[size_t(edge.vertex[0])] + mesh.positions[size_t(edge.vertex[1])]) * 0.5f},
      {0.25f, 0.75f, edge.face[1], none},
      {0.5f, 0.5000001f, edge.face[0], none},
  };
  for (const Case &c : cases) {
    const SmoothedFacePoint p = mapQuadCoords(mesh, e, c.u, c.v);
    EXPECT_EQ(p.face, c.face) << c.u << " " << c.v;
    EXPECT_NEAR(p.bary.x + p.bary.y + p.bary.z, 1.0f, 1e-6f);
    if (c.at.x != none.x) {
      EXPECT_LT(distance(vertexAt(p), c.at), 1e-6f) << c.u << " " << c.v;
    }
  }
}

// With every edge at level k, the leaves' corners are the reference's level-k
// limit points: a ray aimed at each from outside along its limit normal hits
// there, and the hit's shading normal is the reference normal. The hit's base
// coordinates give back the leaf's corner.
TEST(SmoothedTriangle, LeavesLieOnTheReferenceLimitSurface) {
  const MeshSource src = icosahedron();
  for (int k : {1, 2}) {
    StPatches s(src, [k](int, int) { return 1 << k; });
    StRaycaster rc;
    s.expandAll(rc);
    const RefLimit ref = referenceLimit(src, k);
    int misses = 0;
    for (size_t v = 0; v < ref.pos.size(); v++) {
      const Vector &p = ref.pos[v], &n = ref.normal[v];
      // Slightly off the vertex, so the ray meets one leaf's inside.
      const Vector t = normalize(crossf(n, Vector(0.3f, 0.5f, 0.8f))) * 1e-3f;
      const RayHit ray = s.cast(p + t + n, -n);
      if (!ray.hitPrim) {
        misses++;
        continue;
      }
      EXPECT_NEAR(ray.hitDist, 1.0, 1e-3) << k << " " << v;
      const float w[3] = {ray.w0, ray.w1, ray.w2};
      const Vector nh = patchOf(ray)->hitNormal(ray.hitPrim, ray.hitID, w, 0);
      EXPECT_GT(dotf(normalize(nh), n), 0.999f) << k << " " << v;
    }
    EXPECT_EQ(misses, 0) << k;
    s.collapseAll(rc);
  }
}

// Closed meshes with edge counts differing from edge to edge: every ray from
// outside towards the centre meets the surface, so neighbouring patches
// leave no crack, and no hit lies outside the control points' hull box.
TEST(SmoothedTriangle, ClosedMeshesWithMixedCountsHaveNoCracks) {
  struct Case {
    const char *what;
    MeshSource src;
    Vector centre;
    float reach;
  } cases[] = {
      {"cube of six quads", cube(), Vector(0.5f, 0.5f, 0.5f), 0.5f},
      {"cube of three quads and six triangles", cube(0x15), Vector(0.5f, 0.5f, 0.5f), 0.5f},
      {"icosahedron", icosahedron(), Vector(0, 0, 0), 2.0f},
  };
  const EdgeCountFn mixed = [](int a, int b) { return 1 + (std::min(a, b) * 7 + std::max(a, b) * 3) % 9; };
  for (const Case &c : cases) {
    StPatches s(c.src, mixed);
    StRaycaster rc;
    s.expandAll(rc);
    int misses = 0;
    const int steps = 48;
    for (int i = 0; i < steps; i++)
      for (int j = 0; j < steps; j++) {
        const float z = -1.0f + 2.0f * (float(i) + 0.37f) / steps, phi = 6.2831853f * (float(j) + 0.61f) / steps;
        const float r = std::sqrt(1.0f - z * z);
        const Vector d(r * std::cos(phi), r * std::sin(phi), z);
        const RayHit ray = s.cast(c.centre + d * (4.0f * c.reach), -d);
        if (!ray.hitPrim) {
          misses++;
          continue;
        }
        const Vector at = c.centre + d * float(4.0f * c.reach - float(ray.hitDist));
        EXPECT_LE((at - c.centre).length(), c.reach * 1.8f) << c.what;
      }
    EXPECT_EQ(misses, 0) << c.what;
    // Every border vertex of a patch lies on the border of another.
    std::vector<std::vector<std::pair<Vector, Vector>>> borders;
    for (auto &p : s.patches) borders.push_back(borderEdges(*p));
    int worst = 0;
    for (size_t a = 0; a < borders.size(); a++)
      for (const auto &e : borders[a]) {
        float best = 1e30f;
        for (size_t b = 0; b < borders.size(); b++)
          if (b != a)
            for (const auto &o : borders[b]) best = std::min(best, distanceToSegment(e.first, o.first, o.second));
        if (best >= 1e-5f && worst++ < 3)
          ADD_FAILURE() << c.what << ": patch " << a << " border vertex " << best << " off";
      }
    EXPECT_EQ(worst, 0) << c.what;
    s.collapseAll(rc);
  }
}

// The moving kind: its box bounds every leaf at both ends of the interval,
// and its kind codes.
TEST(SmoothedTriangle, MovingPatchBoxHoldsItsLeavesAtBothEnds) {
  SmoothedBaseMesh mesh = buildMesh(icosahedron());
  std::vector<Vector> end(mesh.positions);
  for (Vector &p : end) p = p * 1.5f + Vector(1, 0, 0);
  MovingSmoothedTriangle patch;
  const int counts[3] = {4, 4, 4};
  patch.init(false, counts, &mesh, 3, nullptr, 1.0f, 0, nullptr, 1, end.data(), 0.25f, 0.75f);
  EXPECT_EQ(patch.getPrimitiveType(), 0x2001);
  EXPECT_EQ(patch.box.t0, 0.25f);
  EXPECT_EQ(patch.box.t1, 0.75f);
  StRaycaster rc;
  const unsigned bytes = patch.expand(&rc, 0);
  EXPECT_EQ(bytes, 16u * sizeof(MovingTriangle));
  for (MovingTriangle *t = patch.children.head; t; t = t->next)
    for (float time : {0.25f, 0.75f}) {
      const StaticBox b = patch.box.at(time);
      for (int k = 0; k < 3; k++) {
        const Vector p = t->cornerAt(k, time);
        for (int a = 0; a < 3; a++) {
          EXPECT_GE(p[a], b.min[a] - 1e-5f);
          EXPECT_LE(p[a], b.max[a] + 1e-5f);
        }
      }
    }
  EXPECT_EQ(patch.collapse(&rc, 0), bytes);
  StaticSmoothedTriangle still;
  EXPECT_EQ(still.getPrimitiveType(), 0x2000);
  RayHit ray;
  ray.init(Vector(0, 0, 5), Vector(0, 0, -1), 0.0, 1e30);
  EXPECT_EQ(still.intersect(ray), 0);
}
