// Pooled leaf triangles through the core: an expanding primitive whose
// children are StaticTriangles or MovingTriangles gives the hits of the same
// triangles in the ray server's store, and the hit record comes from the
// owner; the core reads no plug-in triangle as one of its own.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lumo/geometry/dynamic_raycaster.h"
#include "lumo/geometry/ray_server_triangle.h"
#include "plugins/geometry/base/ondemand/moving_triangle.h"
#include "plugins/geometry/base/ondemand/static_triangle.h"
#include "tests/support/mesh_render_fixture.h"
#include "tests/support/primitive_node.h"

using namespace meshrender;

namespace {

using LeafCorners = std::array<Vector, 3>;

// Marks the records it fills, as a shading owner does.
struct LeafRecordMark {
  int fills = 0;
};

void markLeafRecord(LeafRecordMark &mark, IntersectionData &hit) {
  mark.fills++;
  hit.shadeData = &mark;
}

// A primitive that expands into pooled leaf triangles (Tri over Base) and
// fills the records of their hits; they move by `motion` over the frame.
template <class Tri, class Base, class Box> class LeafExpander final : public Base {
public:
  std::vector<LeafCorners> tris;
  Vector motion{0.0f, 0.0f, 0.0f};
  ChildList<Tri> children;
  LeafRecordMark mark;
  int expansions = 0;

  ~LeafExpander() { freeChildren(children); }
  int isDynamic() override { return 1; }
  void getBBox(Box &box) override { boxOf(box); }
  void splitBBox(int, float, Box &left, Box &right) override {
    boxOf(left);
    boxOf(right);
  }
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override {
    expansions++;
    for (const LeafCorners &c : tris) {
      Tri *t = addChild(children, this, raycaster->takeIndex());
      place(t, c);
      raycaster->addPrimitive(threadIndex, t, this, t->id);
    }
    return unsigned(tris.size() * sizeof(Tri));
  }
  unsigned collapse(DynamicRaycaster *, int) override { return unsigned(freeChildren(children) * sizeof(Tri)); }
  int fillHit(const RayHit &, IntersectionData &hit) override {
    markLeafRecord(mark, hit);
    return 1;
  }

private:
  void place(StaticTriangle *t, const LeafCorners &c) {
    for (int k = 0; k < 3; k++) t->v[k] = c[size_t(k)];
  }
  void place(MovingTriangle *t, const LeafCorners &c) {
    const Vector end[3] = {c[0] + motion, c[1] + motion, c[2] + motion};
    t->init(c.data(), end, 0.0f, 1.0f);
  }
  void boxOf(StaticBox &box) {
    box.makeEmpty();
    for (const LeafCorners &c : tris)
      for (const Vector &p : c) box.extend(p);
  }
  void boxOf(MovingBox &box) {
    box.makeEmpty();
    box.t0 = 0.0f;
    box.t1 = 1.0f;
    for (const LeafCorners &c : tris)
      for (const Vector &p : c) box.box0.extend(p);
    box.box1.extend(motion);
  }
};

using StaticLeafExpander = LeafExpander<StaticTriangle, StaticPrimitive, StaticBox>;
using MovingLeafExpander = LeafExpander<MovingTriangle, MovingPrimitive, MovingBox>;

struct LeafStoreOwner : GeometryGenerator {
  LeafRecordMark mark;
  int fillHit(const RayHit &, IntersectionData &hit) override {
    markLeafRecord(mark, hit);
    return 1;
  }
};

// Registers the triangles each frame, as an expanding primitive or in the store.
class LeafNode : public LumoTest::PrimitiveNode {
public:
  using PrimitiveNode::PrimitiveNode;
  void compileGeometry(LumoRenderer *r) override {
    RayServerInterface *rs = getRayServer(r);
    if (!rs) return;
    if (pooled && moving) {
      rs->addMovingPrimitive(&movingExpander, nullptr, rs->nextTag());
      return;
    }
    if (pooled) {
      rs->addPrimitive(&staticExpander, nullptr, rs->nextTag());
      return;
    }
    for (const LeafCorners &c : tris) {
      float f[9], e[9];
      for (int k = 0; k < 3; k++)
        for (int a = 0; a < 3; a++) {
          f[3 * k + a] = c[size_t(k)][a];
          e[3 * k + a] = c[size_t(k)][a] + motion[a];
        }
      if (moving) rs->addMovingTriangle(&storeOwner, rs->nextTag(), f, e, 0.0f, 1.0f);
      else rs->addTriangle(&storeOwner, rs->nextTag(), f);
    }
  }

  bool pooled = true, moving = false;
  std::vector<LeafCorners> tris;
  Vector motion{0.0f, 0.0f, 0.0f};
  StaticLeafExpander staticExpander;
  MovingLeafExpander movingExpander;
  LeafStoreOwner storeOwner;
};

// One triangle per cell of a 5 x 5 grid, tilted, at its own depth.
std::vector<LeafCorners> leafGrid() {
  std::vector<LeafCorners> out;
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) {
      const float x = float(i) - 2.5f, y = float(j) - 2.5f, z = -3.0f - 0.1f * float(i + j);
      out.push_back(
          {Vector(x + 0.1f, y + 0.1f, z), Vector(x + 0.9f, y + 0.1f, z - 0.2f), Vector(x + 0.1f, y + 0.9f, z + 0.15f)});
    }
  return out;
}

struct LeafProbe {
  Vector origin;
  bool inside;
};

// Rays straight down: well inside each triangle, and in each cell's empty corner.
std::vector<LeafProbe> leafProbes(const Vector &shift) {
  std::vector<LeafProbe> out;
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) {
      const float x = float(i) - 2.5f + shift.x, y = float(j) - 2.5f + shift.y;
      out.push_back({Vector(x + 0.35f, y + 0.3f, 1.0f), true});
      out.push_back({Vector(x + 0.2f, y + 0.55f, 1.0f), true});
      out.push_back({Vector(x + 0.85f, y + 0.85f, 1.0f), false});
    }
  return out;
}

// What the rays met; the primitives themselves are gone with the frame.
struct LeafRun {
  std::vector<Trace> traces;
  std::vector<int> types;
  int fills = 0;
  int expansions = 0;
};

LeafRun traceLeaves(bool pooled, bool moving, float time) {
  // The descriptor outlives the scene, which unregisters it.
  LumoTest::PrimitiveNodeDesc<LeafNode> desc(0x77F29A31, "TestLeafNode");
  MeshScene s;
  s.manager->registerPluginDesc(&desc, nullptr);
  auto *node = static_cast<LeafNode *>(s.manager->newPlugin("TestLeafNode", nullptr, 0));
  EXPECT_NE(node, nullptr);
  LeafRun run;
  if (!node) return run;
  node->pooled = pooled;
  node->moving = moving;
  node->tris = node->staticExpander.tris = node->movingExpander.tris = leafGrid();
  if (moving) node->motion = node->movingExpander.motion = Vector(0.3f, 0.1f, 0.0f);
  EXPECT_EQ(s.begin(), 1);
  for (const LeafProbe &p : leafProbes(node->motion * time))
    run.traces.push_back(s.trace(p.origin, Vector(0, 0, -1), time));
  run.fills = pooled ? (moving ? node->movingExpander.mark.fills : node->staticExpander.mark.fills)
                     : node->storeOwner.mark.fills;
  run.expansions = moving ? node->movingExpander.expansions : node->staticExpander.expansions;
  for (const Trace &t : run.traces) {
    run.types.push_back(t.hit && t.record.primitive ? t.record.primitive->getPrimitiveType() : -1);
    if (!t.hit) continue;
    LeafRecordMark *owner =
        pooled ? (moving ? &node->movingExpander.mark : &node->staticExpander.mark) : &node->storeOwner.mark;
    EXPECT_EQ(t.record.shadeData, owner) << "the record is the owner's";
  }
  s.end();
  s.manager->deletePlugin(node);
  return run;
}

} // namespace

TEST(LeafTrianglesThroughTheCore, PooledChildrenHitLikeStoredTriangles) {
  for (bool moving : {false, true}) {
    const float time = moving ? 0.4f : 0.0f;
    const LeafRun pooled = traceLeaves(true, moving, time);
    const LeafRun stored = traceLeaves(false, moving, time);
    const std::vector<LeafProbe> probes = leafProbes(Vector(0, 0, 0));
    ASSERT_EQ(pooled.traces.size(), probes.size());
    ASSERT_EQ(stored.traces.size(), probes.size());
    EXPECT_EQ(pooled.expansions, 1) << moving;
    int hits = 0;
    for (size_t i = 0; i < probes.size(); i++) {
      const Trace &p = pooled.traces[i], &q = stored.traces[i];
      ASSERT_EQ(p.hit, probes[i].inside ? 1 : 0) << i << " moving " << moving;
      ASSERT_EQ(q.hit, p.hit) << i;
      if (!p.hit) continue;
      hits++;
      EXPECT_NEAR(p.distance, q.distance, 1e-6 * q.distance) << i;
      for (int k = 0; k < 3; k++) EXPECT_NEAR(p.record.weights[k], q.record.weights[k], 1e-5) << i;
      EXPECT_EQ(pooled.types[i], moving ? primitiveMovingTriangle : primitiveStaticTriangle);
      EXPECT_EQ(stored.types[i], moving ? primitiveStoredMovingTriangle : primitiveStoredTriangle);
      // The core fills the base triangle only from its own triangles; a leaf
      // triangle's owner gives its own (this one gives none).
      for (int k = 0; k < 9; k++) EXPECT_EQ(p.record.baseTriangle[k], 0.0f) << i;
      const Vector along = probes[i].origin + Vector(0, 0, -1) * float(p.distance);
      for (int a = 0; a < 2; a++) EXPECT_NEAR(p.record.point[a], q.record.point[a], 1e-5) << i;
      EXPECT_NEAR(p.record.point.z, along.z, 1e-5) << i;
      for (int a = 0; a < 3; a++) EXPECT_NEAR(p.record.gnormal[a], q.record.gnormal[a], 1e-5) << i;
    }
    EXPECT_EQ(hits, 50);
    EXPECT_EQ(pooled.fills, hits);
    EXPECT_EQ(stored.fills, hits);
  }
  // Every child went back to its pool when the frame ended.
  EXPECT_EQ(StaticTriangle::pool().countBlocks(), 0);
  EXPECT_EQ(MovingTriangle::pool().countBlocks(), 0);
}
