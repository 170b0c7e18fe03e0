// Displacement grids through test owners: numbering, resolution and levels,
// vertices on analytic displaced planes, crack-free shared edges, water level,
// aborts, id reservation, byte figures that balance, moving intervals and the
// face weights of hits, against brute-force ray tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "lumo/geometry/ray_server.h"
#include "lumo/shading/shadeable.h"
#include "plugins/geometry/base/ondemand/moving_grid.h"
#include "plugins/geometry/base/ondemand/static_grid.h"
#include "tests/support/mesh_render_fixture.h"
#include "tests/support/primitive_node.h"

using namespace LUtils;

namespace {

// Hands out ids from 100 and records what a grid registers.
class GridRaycaster : public DynamicRaycaster {
public:
  void notifyCollapse(int, GenericPrimitive *) override {}
  int addPrimitive(int, GenericPrimitive *p, GeometryGenerator *owner, int id) override {
    added.push_back(id);
    owners.push_back(owner);
    types.push_back(p->getPrimitiveType());
    live++;
    return 1;
  }
  int removePrimitive(int, GenericPrimitive *) override {
    live--;
    return 1;
  }
  int takeIndex() override { return next++; }
  int takeIndices(int n) override {
    reserved.push_back(n);
    const int first = next;
    next += n;
    return first;
  }
  int next = 100, live = 0;
  std::vector<int> added, reserved, types;
  std::vector<GeometryGenerator *> owners;
};

// d = (0, 0, h(u, v, time)) at face weights u, v; aborts from the
// abortAt-th check on (counting from 0; -1: never).
class GridHeight : public StaticDisplacementFunc, public MovingDisplacementFunc {
public:
  explicit GridHeight(std::function<float(float, float, float)> h) : h(std::move(h)) {}
  Vector getDisplacement(int, int, float u, float v, void *) override { return Vector(0, 0, h(u, v, 0.0f)); }
  Vector getNormal(int, int, float, float) override { return Vector(0, 0, 1); }
  float getWaterLevel(int) override { return water; }
  float getEdgeSubdivs(const Vector &, const Vector &) override { return 1.0f; }
  int checkAbort() override { return abortAt >= 0 && checks++ >= abortAt; }
  void beginProgress(const char *) override {}
  void endProgress() override {}
  int needsPresampling() override { return 1; }
  Vector getMinBound() override { return Vector(0, 0, 0); }
  Vector getMaxBound() override { return Vector(0, 0, 0); }
  int reservedTrue() override { return 1; }
  Vector getDisplacement(int, int, float u, float v, void *, float time) override {
    return Vector(0, 0, h(u, v, time));
  }
  Vector getNormal(int, int, float, float, float) override { return Vector(0, 0, 1); }

  std::function<float(float, float, float)> h;
  float water = -1e30f;
  int abortAt = -1, checks = 0;
};

// The face (0,0,0), (4,0,0), (0,4,0) facing +z; face weights (u, v) are x/4, y/4.
const Vector kGridFace[3] = {Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0)};
const Vector kUp[3] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};

Vector facePoint(const Vector &w) { return kGridFace[0] * w.x + kGridFace[1] * w.y + kGridFace[2] * w.z; }

// A test owner over Grid: builds the vertices (build) in expand and frees them
// in collapse, recording each figure, and fills the records of hits itself.
template <class Grid> class RecordingGridOwner : public Grid {
public:
  RecordingGridOwner(GridHeight *h, float e0, float e1, float e2) : height(h), edges{e0, e1, e2} {}
  unsigned expand(DynamicRaycaster *r, int thread) override {
    vertexBytes = build(thread);
    const unsigned b = vertexBytes + Grid::expand(r, thread);
    expanded.push_back(b);
    return b;
  }
  unsigned collapse(DynamicRaycaster *r, int thread) override {
    const unsigned b = Grid::collapse(r, thread) + this->freeVertices();
    collapsed.push_back(b);
    return b;
  }
  int fillHit(const RayHit &, IntersectionData &hit) override {
    hit.shadeData = reinterpret_cast<Shadeable *>(this);
    return ++fills;
  }
  virtual unsigned build(int thread) = 0;

  GridHeight *height;
  float edges[3];
  unsigned vertexBytes = 0;
  std::vector<unsigned> expanded, collapsed;
  int fills = 0;
};

// A region of kGridFace.
class TestStaticGridOwner final : public RecordingGridOwner<StaticGrid> {
public:
  using RecordingGridOwner::RecordingGridOwner;
  void setRegion(const Vector c[3]) {
    for (int k = 0; k < 3; k++) corners[k] = c[k];
  }
  unsigned build(int thread) override {
    Vector pos[3];
    for (int k = 0; k < 3; k++) pos[k] = facePoint(corners[k]);
    return buildVertices(*height, thread, 0, pos, kUp, kGridFace, edges);
  }
};

// The whole face over [t0, t1), moving by `motion` per unit of time.
class TestMovingGridOwner final : public RecordingGridOwner<MovingGrid> {
public:
  TestMovingGridOwner(GridHeight *h, float e0, float e1, float e2, Vector motion)
      : RecordingGridOwner(h, e0, e1, e2), motion(motion) {}
  unsigned build(int thread) override {
    const Vector still[3] = {Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0)};
    const Vector moving[3] = {motion, motion, motion};
    return buildVertices(*height, thread, 0, kGridFace, moving, kUp, still, kGridFace, moving, edges);
  }
  Vector motion;
};

template <class Tri> int countChildren(const ChildList<Tri> &list) {
  int n = 0;
  for (Tri *t = list.head; t; t = t->next) n++;
  return n;
}

// The nearest hit of a ray straight down at (x, y) over every grid triangle.
template <class Grid> RayHit traceDown(Grid &g, float x, float y, float time = 0.0f) {
  RayHit ray;
  ray.init(Vector(x, y, 10.0f), Vector(0, 0, -1), 0.0, 1e18, time, 0);
  for (auto *t = g.children.head; t; t = t->next) t->intersect(ray);
  return ray;
}

TEST(GridLattice, ResolutionIsThePowerOfTwoNotBelowTheLargestEdge) {
  struct Case {
    float e[3];
    int n;
  } cases[] = {{{1, 1, 1}, 1},
               {{0.5f, 0, 0}, 1},
               {{3, 1, 1}, 4},
               {{1, 2, 1}, 2},
               {{1, 1, 4}, 4},
               {{4.0005f, 1, 1}, 8},
               {{8, 8, 8}, 8},
               {{1, 8.5f, 1}, 16},
               {{16, 1, 1}, 16},
               {{1.0001f, 1, 1}, 2},
               {{256, 1, 1}, 256},
               {{257, 1, 1}, 512},
               // The finest grid, whatever the edges ask (2^16 overflowed an int).
               {{1025, 1, 1}, 1024},
               {{65536, 1, 1}, 1024},
               {{1e30f, 1, 1}, 1024},
               {{std::nanf(""), 1, 1}, 1}};
  for (const Case &c : cases) EXPECT_EQ(grid::resolution(c.e), c.n) << c.e[0] << " " << c.e[1] << " " << c.e[2];
}

TEST(GridLattice, LevelIsTheEdgeValueOnAnEdgeAndTheMeanAtACorner) {
  const float e[3] = {3, 1, 1};
  EXPECT_DOUBLE_EQ(grid::level(e, 0.0f, 0.0f, 1.0f), 2.0) << "corner 0, between edges 0 and 2";
  EXPECT_NEAR(grid::level(e, 0.5f, 0.0f, 0.5f), 3.0, 1e-9) << "on edge 0";
  EXPECT_NEAR(grid::level(e, 0.5f, 0.5f, 0.0f), 1.0, 1e-9) << "on edge 1";
  EXPECT_DOUBLE_EQ(grid::level(e, 1.0f, 0.0f, 0.0f), 2.0) << "corner 1";
  const float low[3] = {0.25f, 0.25f, 0.25f};
  EXPECT_EQ(grid::level(low, 0.3f, 0.3f, 0.4f), 1.0) << "at least 1";
}

TEST(GridLattice, RealTrianglesTileTheRegion) {
  for (int n : {1, 2, 4, 8}) {
    int real = 0;
    double area = 0.0;
    for (int t = 0; t < 2 * n * n; t++) {
      if (!grid::triangleExists(n, t)) continue;
      real++;
      int rows[3], cols[3], v[3];
      grid::triangleCells(n, t, rows, cols);
      grid::triangleVertices(n, t, v);
      for (int k = 0; k < 3; k++) {
        EXPECT_LE(cols[k], n - rows[k]);
        EXPECT_GE(cols[k], 0);
        EXPECT_LT(v[k], grid::vertexCount(n));
      }
      const double a =
          double(cols[1] - cols[0]) * (rows[2] - rows[0]) - double(rows[1] - rows[0]) * (cols[2] - cols[0]);
      EXPECT_GT(a, 0.0) << "n " << n << " t " << t;
      area += a / 2.0 / (double(n) * n);
    }
    EXPECT_EQ(real, n * n);
    EXPECT_DOUBLE_EQ(area, 0.5);
  }
}

TEST(StaticGrid, CountsIdsAndRegistrationOrder) {
  struct Case {
    float e[3];
    int n, vertices, triangles;
  } cases[] = {{{1, 1, 1}, 1, 3, 1}, {{3, 1, 1}, 4, 15, 16}, {{2, 2, 2}, 2, 6, 4}};
  for (const Case &c : cases) {
    GridHeight flat([](float, float, float) { return 0.0f; });
    TestStaticGridOwner g(&flat, c.e[0], c.e[1], c.e[2]);
    GridRaycaster rc;
    g.expand(&rc, 0);
    EXPECT_EQ(g.n, c.n);
    EXPECT_EQ(g.vertexBytes, unsigned(c.vertices * sizeof(Vector))) << "no water level: no visibility bytes";
    EXPECT_EQ(countChildren(g.children), c.triangles);
    EXPECT_EQ(rc.reserved, std::vector<int>{2 * c.n * c.n});
    EXPECT_EQ(g.childIdBase, 100);
    EXPECT_EQ(g.expanded[0], g.vertexBytes + unsigned(c.triangles * sizeof(StaticGridTriangle)));
    for (size_t i = 0; i < rc.owners.size(); i++) {
      EXPECT_EQ(rc.owners[i], &g);
      EXPECT_EQ(rc.types[i], 0x300);
    }
    g.collapse(&rc, 0);
  }
  // n = 2: row 0 makes lower (0,0), upper (0,1), lower (0,1), row 1 lower
  // (1,0); they register newest first.
  GridHeight flat([](float, float, float) { return 0.0f; });
  TestStaticGridOwner g(&flat, 2, 1, 1);
  GridRaycaster rc;
  g.expand(&rc, 0);
  EXPECT_EQ(rc.added, (std::vector<int>{102, 101, 105, 100}));
  EXPECT_EQ(g.getPrimitiveType(), 0x301);
  g.collapse(&rc, 0);
}

// Every vertex of a grid over a sub-region, whatever its lattice blend, lies
// on the plane h linear in the face weights.
TEST(StaticGrid, VerticesLieOnALinearlyDisplacedPlane) {
  GridHeight linear([](float u, float v, float) { return 0.3f + 1.5f * u - 0.7f * v; });
  const Vector region[3] = {Vector(0.5f, 0.5f, 0), Vector(0, 0.5f, 0.5f), Vector(0.5f, 0, 0.5f)};
  for (const auto &e : std::vector<std::vector<float>>{{5, 3, 7}, {1, 1, 1}, {16, 2, 9}, {3, 1, 1}}) {
    TestStaticGridOwner g(&linear, e[0], e[1], e[2]);
    g.setRegion(region);
    GridRaycaster rc;
    g.expand(&rc, 0);
    for (int k = 0; k < grid::vertexCount(g.n); k++) {
      const Vector &p = g.vertices[k];
      EXPECT_NEAR(p.z, linear.h(p.x / 4.0f, p.y / 4.0f, 0.0f), 1e-5f) << "vertex " << k;
      EXPECT_GE(p.x, -1e-6f);
      EXPECT_GE(p.y, -1e-6f);
    }
    g.collapse(&rc, 0);
    EXPECT_EQ(g.vertices, nullptr);
  }
}

// Two regions that share edge 0 (value 5, and the same value on edge 2) at
// resolutions 8 and 16 put the edge's vertices on one polyline under a
// curved displacement.
TEST(StaticGrid, RegionsSharingAnEdgeAgreeAlongIt) {
  GridHeight curved([](float u, float v, float) { return std::sin(7.0f * u) + 3.0f * u * u + v; });
  TestStaticGridOwner coarse(&curved, 5, 1, 1), fine(&curved, 5, 12, 1);
  GridRaycaster rc;
  coarse.expand(&rc, 0);
  fine.expand(&rc, 0);
  ASSERT_EQ(coarse.n, 8);
  ASSERT_EQ(fine.n, 16);
  auto edgeVertex = [](const StaticGrid &g, int c) { return g.vertices[grid::vertexIndex(g.n, 0, c)]; };
  for (int c = 0; c <= 16; c++) {
    const Vector a = edgeVertex(coarse, c / 2), b = edgeVertex(coarse, (c + 1) / 2);
    const Vector onPolyline = (a + b) * 0.5f;
    const Vector p = edgeVertex(fine, c);
    EXPECT_NEAR((p - onPolyline).length(), 0.0f, 1e-5f) << "column " << c;
  }
  // Away from the edge the two do not have to agree: the curve is not flat there.
  const Vector mid8 = coarse.vertices[grid::vertexIndex(8, 4, 2)];
  const Vector mid16 = fine.vertices[grid::vertexIndex(16, 8, 4)];
  EXPECT_NEAR(mid8.x, mid16.x, 1e-5f);
  coarse.collapse(&rc, 0);
  fine.collapse(&rc, 0);
}

TEST(StaticGrid, WaterLevelDropsTrianglesWhollyBelowIt) {
  GridHeight ramp([](float u, float, float) { return u; });
  struct Case {
    const char *name;
    float water;
    int triangles; // -1: strictly between none and all
  } cases[] = {{"above everything", 2.0f, 0},
               {"just below the lowest", -1e-4f, 16},
               {"in between", 0.5f, -1},
               {"no water level", -1e20f, 16}};
  for (const Case &c : cases) {
    ramp.water = c.water;
    TestStaticGridOwner g(&ramp, 4, 1, 1);
    GridRaycaster rc;
    g.expand(&rc, 0);
    const int made = countChildren(g.children);
    if (c.triangles >= 0) {
      EXPECT_EQ(made, c.triangles) << c.name;
    } else {
      EXPECT_GT(made, 0) << c.name;
      EXPECT_LT(made, 16) << c.name;
    }
    const int nv = grid::vertexCount(4);
    const unsigned vis = c.water >= kNoWaterLevel ? unsigned(nv / 8 + 1) : 0u;
    EXPECT_EQ(g.vertexBytes, unsigned(nv * sizeof(Vector)) + vis) << c.name;
    EXPECT_EQ((g.visible != nullptr), vis > 0) << c.name;
    // Every triangle made has a vertex at or above the level.
    for (StaticGridTriangle *t = g.children.head; t; t = t->next) {
      Vector p[3];
      t->corners(p);
      EXPECT_GE(std::max(p[0].z, std::max(p[1].z, p[2].z)), c.water) << c.name;
    }
    g.collapse(&rc, 0);
    EXPECT_EQ(g.collapsed[0], g.expanded[0]) << c.name;
  }
}

// An abort leaves vertices without a value: no triangle is made over them,
// and the vertex bytes held are reported by expand and again by collapse.
TEST(StaticGrid, AbortMakesNoTrianglesAndBalancesItsBytes) {
  struct Case {
    int abortAt;
    bool holdsVertices;
  } cases[] = {{0, false}, {1, true}, {3, true}, {9, true}};
  for (const Case &c : cases) {
    GridHeight flat([](float, float, float) { return 0.0f; });
    flat.abortAt = c.abortAt;
    TestStaticGridOwner g(&flat, 4, 4, 4);
    GridRaycaster rc;
    const unsigned e = g.expand(&rc, 0);
    EXPECT_EQ(countChildren(g.children), 0) << c.abortAt;
    EXPECT_EQ(rc.live, 0) << c.abortAt;
    EXPECT_EQ(e, c.holdsVertices ? unsigned(grid::vertexCount(4) * sizeof(Vector)) : 0u) << c.abortAt;
    EXPECT_EQ(g.collapse(&rc, 0), e) << c.abortAt;
  }
}

TEST(Grids, ExpandCollapseExpandKeepsIdsAndBalancesBytes) {
  for (bool moving : {false, true})
    for (float water : {-1e30f, 0.25f}) {
      GridHeight ramp([](float u, float v, float) { return u - v; });
      ramp.water = water;
      GridRaycaster rc;
      std::vector<unsigned> expanded, collapsed;
      std::vector<std::vector<int>> ids;
      auto cycle = [&](auto &g) {
        for (int i = 0; i < 2; i++) {
          rc.added.clear();
          g.expand(&rc, 0);
          ids.push_back(rc.added);
          g.collapse(&rc, 0);
        }
        expanded = g.expanded;
        collapsed = g.collapsed;
      };
      if (moving) {
        TestMovingGridOwner g(&ramp, 3, 5, 2, Vector(0, 0, 1));
        cycle(g);
      } else {
        TestStaticGridOwner g(&ramp, 3, 5, 2);
        cycle(g);
      }
      EXPECT_EQ(rc.reserved, std::vector<int>{2 * 8 * 8}) << "ids reserved once";
      EXPECT_EQ(ids[0], ids[1]);
      EXPECT_FALSE(ids[0].empty());
      EXPECT_EQ(expanded, collapsed) << "moving " << moving << " water " << water;
      EXPECT_EQ(rc.live, 0);
    }
}

TEST(MovingGrid, AnswersItsIntervalOnlyAndMovesItsVertices) {
  GridHeight h([](float u, float, float time) { return 0.5f * u + time; });
  TestMovingGridOwner g(&h, 2, 2, 2, Vector(0, 0, 1));
  g.t0 = 0.25f;
  g.t1 = 0.75f;
  GridRaycaster rc;
  g.expand(&rc, 0);
  EXPECT_EQ(g.getPrimitiveType(), 0x303);
  EXPECT_EQ(rc.types.at(0), 0x302);
  // At time t a vertex is base + vel t: the displacement blends 0 at time 0
  // and 1 at time 1, on top of the corners' own motion.
  const float x = 1.0f, y = 1.0f;
  struct Case {
    float time;
    bool hit;
  } cases[] = {{0.25f, true}, {0.5f, true}, {0.75f, false}, {0.2f, false}};
  for (const Case &c : cases) {
    const RayHit r = traceDown(g, x, y, c.time);
    EXPECT_EQ(r.hitPrim != nullptr, c.hit) << c.time;
    if (c.hit) {
      EXPECT_NEAR(10.0 - r.hitDist, 0.5f * x / 4.0f + 2.0f * c.time, 1e-5) << c.time;
    }
  }
  MovingBox box;
  g.children.head->getBBox(box);
  EXPECT_EQ(box.t0, 0.25f);
  EXPECT_EQ(box.t1, 0.75f);
  EXPECT_NEAR(box.box1.min.z, 2.0f, 1e-6f) << "velocities";
  g.collapse(&rc, 0);
}

// The face weights of a hit, from the grid triangle's weights through the
// region's corners, give back the point the ray hit on a flat grid.
TEST(Grids, FaceWeightsOfAHitThroughTheCorners) {
  GridHeight flat([](float, float, float) { return 0.0f; });
  TestStaticGridOwner g(&flat, 4, 2, 3);
  const Vector region[3] = {Vector(0.5f, 0.5f, 0), Vector(0, 0.5f, 0.5f), Vector(0.5f, 0, 0.5f)};
  g.setRegion(region);
  GridRaycaster rc;
  g.expand(&rc, 0);
  // The region is the triangle (2, 0), (2, 2), (0, 2).
  const float probes[][2] = {{1.1f, 1.2f}, {1.9f, 0.3f}, {0.5f, 1.8f}, {1.5f, 1.5f}, {1.97f, 1.97f}};
  for (const auto &p : probes) {
    const RayHit r = traceDown(g, p[0], p[1]);
    ASSERT_NE(r.hitPrim, nullptr) << p[0] << " " << p[1];
    const float w[3] = {r.w0, r.w1, r.w2};
    const Vector fw = g.faceWeights(r.hitID - g.childIdBase, w);
    EXPECT_NEAR(fw.x + fw.y + fw.z, 1.0f, 1e-6f);
    const Vector at = facePoint(fw);
    EXPECT_NEAR(at.x, p[0], 1e-5f);
    EXPECT_NEAR(at.y, p[1], 1e-5f);
  }
  EXPECT_EQ(traceDown(g, 3.0f, 0.5f).hitPrim, nullptr) << "outside the region";
  EXPECT_EQ(traceDown(g, 0.5f, 0.5f).hitPrim, nullptr) << "outside the region";
  g.collapse(&rc, 0);
}

TEST(Grids, BoxesAndSplits) {
  GridHeight flat([](float, float, float) { return 0.0f; });
  TestStaticGridOwner g(&flat, 1, 1, 1);
  g.box.min = Vector(0, 0, -1);
  g.box.max = Vector(4, 4, 1);
  StaticBox l, r;
  g.splitBBox(0, 1.5f, l, r);
  EXPECT_EQ(l.max.x, 1.5f);
  EXPECT_EQ(l.min.x, 0.0f);
  EXPECT_EQ(r.min.x, 1.5f);
  EXPECT_EQ(r.max.x, 4.0f);
  EXPECT_EQ(g.canSplitBBox(), 1);
  EXPECT_EQ(g.isDynamic(), 1);
  GridRaycaster rc;
  g.expand(&rc, 0);
  StaticGridTriangle *t = g.children.head;
  StaticBox tb;
  t->getBBox(tb);
  EXPECT_EQ(tb.max.x, 4.0f);
  t->splitBBox(0, 1.0f, l, r);
  EXPECT_EQ(l.max.x, 1.0f);
  EXPECT_NEAR(l.max.y, 4.0f, 1e-6f) << "corner 2 lies left of the plane";
  EXPECT_NEAR(r.max.y, 3.0f, 1e-6f) << "the crossing of edge (1, 2)";
  EXPECT_EQ(t->isDynamic(), 0);
  g.collapse(&rc, 0);
}

// Registers a test grid owner with the ray server as a top-level primitive
// each frame.
class GridNode : public LumoTest::PrimitiveNode {
public:
  using PrimitiveNode::PrimitiveNode;
  void compileGeometry(LumoRenderer *r) override {
    RayServerInterface *rs = getRayServer(r);
    if (!rs) return;
    if (staticGrid) rs->addPrimitive(staticGrid, nullptr, rs->nextTag());
    if (movingGrid) rs->addMovingPrimitive(movingGrid, nullptr, rs->nextTag());
  }
  TestStaticGridOwner *staticGrid = nullptr;
  TestMovingGridOwner *movingGrid = nullptr;
};

// Rays straight down over the face through the core: each hits the static
// grid on the plane h, or the moving grid at its height at the ray's time
// within its interval; the owner fills every record.
TEST(GridsThroughTheCore, TopLevelGridsExpandHitAndCollapse) {
  GridHeight plane([](float u, float v, float time) { return 0.5f + 0.25f * u - 0.5f * v + time; });
  TestStaticGridOwner still(&plane, 5, 3, 7);
  still.box.min = Vector(0, 0, -1);
  still.box.max = Vector(4, 4, 2);
  TestMovingGridOwner moving(&plane, 2, 2, 2, Vector(0, 0, 1));
  moving.t0 = 0.0f;
  moving.t1 = 0.5f;
  moving.box.makeEmpty();
  moving.box.t0 = 0.0f;
  moving.box.t1 = 0.5f;
  moving.box.box0.min = Vector(0, 0, -1);
  moving.box.box0.max = Vector(4, 4, 2);
  moving.box.box1.min = Vector(0, 0, 0);
  moving.box.box1.max = Vector(0, 0, 2);
  struct Case {
    bool moving;
    float time;
    bool hit;
  } cases[] = {{false, 0.0f, true}, {true, 0.0f, true}, {true, 0.25f, true}, {true, 0.5f, false}};
  for (const Case &c : cases) {
    LumoTest::PrimitiveNodeDesc<GridNode> desc(0x77F29A43, "TestGridNode");
    meshrender::MeshScene s;
    s.manager->registerPluginDesc(&desc, nullptr);
    auto *node = static_cast<GridNode *>(s.manager->newPlugin("TestGridNode", nullptr, 0));
    ASSERT_NE(node, nullptr);
    if (c.moving) node->movingGrid = &moving;
    else node->staticGrid = &still;
    ASSERT_EQ(s.begin(), 1);
    const float probes[][2] = {{0.5f, 0.5f}, {1.3f, 2.1f}, {2.9f, 0.7f}, {0.2f, 3.5f}};
    for (const auto &p : probes) {
      const meshrender::Trace t = s.trace(Vector(p[0], p[1], 10.0f), Vector(0, 0, -1), c.time);
      ASSERT_EQ(t.hit, c.hit ? 1 : 0) << p[0] << " " << p[1] << " time " << c.time;
      if (!c.hit) continue;
      const float z = plane.h(p[0] / 4.0f, p[1] / 4.0f, 0.0f) + (c.moving ? 2.0f * c.time : 0.0f);
      EXPECT_NEAR(10.0 - t.distance, z, 1e-5) << p[0] << " " << p[1];
      EXPECT_EQ(t.record.shadeData,
                c.moving ? reinterpret_cast<Shadeable *>(&moving) : reinterpret_cast<Shadeable *>(&still));
      ASSERT_NE(t.record.primitive, nullptr);
      EXPECT_EQ(t.record.primitive->getPrimitiveType(), c.moving ? 0x302 : 0x300);
    }
    s.end();
    s.manager->deletePlugin(node);
  }
  EXPECT_FALSE(still.expanded.empty());
  EXPECT_FALSE(moving.expanded.empty());
  EXPECT_EQ(still.expanded.size(), still.collapsed.size()) << "every frame's expand is collapsed";
  EXPECT_EQ(moving.expanded.size(), moving.collapsed.size());
  EXPECT_EQ(still.expanded, still.collapsed);
  EXPECT_EQ(moving.expanded, moving.collapsed);
  EXPECT_EQ(StaticGridTriangle::pool().countBlocks(), 0);
  EXPECT_EQ(MovingGridTriangle::pool().countBlocks(), 0);
}

} // namespace
