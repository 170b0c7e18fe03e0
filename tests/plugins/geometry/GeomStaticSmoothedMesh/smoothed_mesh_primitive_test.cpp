// The smoothed mesh's instance and whole-mesh primitives over GeomStaticMesh
// data, expanded through a test raycaster: patches and their ids, invalid
// faces, segment counts raised across faces and edges, byte figures that
// balance at every level, ids kept across collapses, deletion of an expanded
// primitive, motion intervals and the hit record.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "plugins/geometry/GeomStaticSmoothedMesh/smoothed_mesh_instance.h"
#include "plugins/geometry/GeomStaticSmoothedMesh/smoothed_mesh_primitive.h"
#include "tests/support/displacement_fixtures.h"
#include "tests/support/recording_raycaster.h"

using namespace meshrender;

namespace {

// Ids from 3000.
struct SmRaycaster : LumoTest::RecordingRaycaster {
  SmRaycaster() : RecordingRaycaster(3000) {}
};

// Edge visibility as scene data packs it: ten faces of three bits per int.
std::vector<int> smPackVisibility(const std::vector<int> &perFace) {
  std::vector<int> words((perFace.size() + 9) / 10, 0);
  for (size_t f = 0; f < perFace.size(); f++) words[f / 10] |= (perFace[f] & 7) << (3 * (f % 10));
  return words;
}

// A mesh (with per-face edge visibility when given) under a smoothed-mesh
// instance with settings of the test's own: no view dependence, edge length 1.
struct SmScene {
  MeshScene s;
  DispContextRenderer renderer;
  SmoothedMeshInstance *inst = nullptr;
  DisplacementParams params;

  SmScene(const std::vector<Vector> &verts, const std::vector<int> &faces, const std::vector<int> &visible = {}) {
    Plugin *mesh = s.addMesh(verts, faces);
    if (!visible.empty()) {
      auto *lumo = static_cast<LumoPluginInterface *>(mesh->newInterface(EXT_LUMO_PLUGIN));
      const std::vector<int> words = smPackVisibility(visible);
      auto p = std::make_unique<DefIntListParam>("edge_visibility");
      p->setCount(int(words.size()));
      for (size_t i = 0; i < words.size(); i++) *p->item(int(i)) = words[i];
      lumo->setParameter(p.get());
      s.owned.push_back(std::move(p));
    }
    inst = new SmoothedMeshInstance(static_cast<PluginBase *>(mesh), nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                    nullptr, Transform(1), 0);
    params.amount = 1.0f;
    params.viewDependent = 0;
    params.edgeLength = 1.0f;
    params.maxSubdivs = 256;
  }
  ~SmScene() {
    inst->clearGeometry(&renderer);
    delete inst;
  }
  void compile(std::vector<Transform> tms = {Transform(1)}, std::vector<double> times = {0.0}) {
    inst->setDisplacementParams(deriveDisplacementParams(nullptr, params, 0, &renderer));
    inst->compileGeometry(&renderer, tms.data(), times.data(), int(times.size()));
  }
};

// Two faces of the square [0, 4]^2 at z = 0 sharing the diagonal 0-2 (edge 2
// of face 0, edge 0 of face 1).
const std::vector<Vector> kSmSquare = {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)};
const std::vector<int> kSmSquareFaces = {0, 1, 2, 0, 2, 3};

Transform smShift(float x) { return Transform(Matrix(1), Vector(x, 0.0f, 0.0f)); }

} // namespace

// Patch ids: face f at firstId + f, the quad of hidden edge e at firstId +
// numFaces + e; a face the mesh data marks invalid gets no patch and its id
// stays unused.
TEST(SmoothedMeshPrimitives, PatchesAndTheirIds) {
  struct Case {
    const char *what;
    std::vector<Vector> verts;
    std::vector<int> faces, visible;
    std::vector<int> ids;
    int reserved;
  } cases[] = {
      {"a single triangle", {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)}, {0, 1, 2}, {}, {3000}, 4},
      {"two triangles across a hidden edge", kSmSquare, kSmSquareFaces, {3, 6}, {3000 + 2 + 2}, 7},
      {"the same edge shown", kSmSquare, kSmSquareFaces, {}, {3000, 3001}, 7},
      {"a face with a vertex index beyond the list",
       {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)},
       {0, 1, 2, 0, 1, 9},
       {},
       {3000},
       5},
  };
  for (const Case &c : cases) {
    SmScene d(c.verts, c.faces, c.visible);
    d.compile();
    SmRaycaster rc;
    StaticSmoothedMeshPrimitive *p = d.inst->staticPrimitive;
    ASSERT_NE(p, nullptr);
    p->expand(&rc, 0);
    EXPECT_EQ(rc.reserved, std::vector<int>{c.reserved}) << c.what;
    EXPECT_EQ(rc.ids, c.ids) << c.what;
    EXPECT_EQ(p->patchCount, int(c.ids.size())) << c.what;
    if (c.visible.size() == 2) {
      EXPECT_TRUE(p->patches[0].isQuad);
    }
    p->collapse(&rc, 0);
    EXPECT_EQ(rc.live, 0);
  }
}

// Counts are the edge lengths over 1, truncated; every edge of a face takes
// the face's largest, and an edge the largest of its two faces': the big
// face's 7 segments (level 3) reach the small face across their edge, whose
// own edges stay at 3 (level 2).
TEST(SmoothedMeshPrimitives, SegmentCountsAreRaisedAcrossFacesAndEdges) {
  const std::vector<Vector> verts = {Vector(0, 0, 0), Vector(7.5f, 0, 0), Vector(0, 3.5f, 0), Vector(-1.5f, 1.75f, 0)};
  SmScene d(verts, {0, 1, 2, 0, 2, 3});
  d.compile();
  SmRaycaster rc;
  StaticSmoothedMeshPrimitive *p = d.inst->staticPrimitive;
  p->expand(&rc, 0);
  ASSERT_EQ(p->patchCount, 2);
  const StaticSmoothedTriangle &big = p->patches[0], &small = p->patches[1];
  for (int k = 0; k < 3; k++) EXPECT_EQ(big.edgeLevels[k], 3) << k;
  // Face 1 is 0-2-3: its edge 0 (0-2) is shared with the big face.
  EXPECT_EQ(small.edgeLevels[0], 3);
  EXPECT_EQ(small.edgeLevels[1], 2);
  EXPECT_EQ(small.edgeLevels[2], 2);
  p->collapse(&rc, 0);
}

// Every object's collapse gives back exactly what its expand returned; a
// second expand keeps every id, inside the reserved ranges, and reserves
// nothing more.
TEST(SmoothedMeshPrimitives, FiguresBalanceAndIdsAreKeptAcrossCollapses) {
  for (bool moving : {false, true}) {
    SmScene d(kSmSquare, kSmSquareFaces, {3, 6});
    DispLinearFloatTex tex(0.2f, Vector(0.05f, 0, 0), 0.0f, 1.0f);
    d.params.floatTexture = &tex;
    moving ? d.compile({Transform(1), smShift(1)}, {0.0, 1.0}) : d.compile();
    SmRaycaster rc;
    GenericPrimitive *top = nullptr;
    unsigned topBytes = 0;
    std::vector<unsigned> expanded, collapsed;
    std::vector<int> firstIds;
    auto run = [&](bool record) {
      rc.ids.clear();
      if (moving) {
        MovingSmoothedMeshPrimitive *p = d.inst->movingPrimitives[0];
        top = p;
        topBytes = p->expand(&rc, 0);
        for (int i = 0; i < p->patchCount; i++) {
          const unsigned e = p->patches[i].expand(&rc, 0);
          const unsigned c = p->patches[i].collapse(&rc, 0);
          if (record) expanded.push_back(e), collapsed.push_back(c);
        }
        EXPECT_EQ(p->collapse(&rc, 0), topBytes);
      } else {
        StaticSmoothedMeshPrimitive *p = d.inst->staticPrimitive;
        top = p;
        topBytes = p->expand(&rc, 0);
        for (int i = 0; i < p->patchCount; i++) {
          StaticSmoothedTriangle &patch = p->patches[i];
          const unsigned e = patch.expand(&rc, 0);
          for (StaticTriangle *t = patch.children.head; t; t = t->next) {
            EXPECT_GE(t->id, patch.firstChildId);
            EXPECT_LT(t->id, patch.firstChildId + patch.childIdCount());
          }
          const unsigned c = patch.collapse(&rc, 0);
          if (record) expanded.push_back(e), collapsed.push_back(c);
        }
        EXPECT_EQ(p->collapse(&rc, 0), topBytes);
      }
      return rc.ids;
    };
    const std::vector<int> first = run(true);
    const size_t reservations = rc.reserved.size();
    EXPECT_GT(topBytes, 0u);
    EXPECT_EQ(run(false), first) << "collapse and expand keep every id";
    EXPECT_EQ(rc.reserved.size(), reservations);
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), first.size());
    ASSERT_FALSE(expanded.empty());
    for (size_t i = 0; i < expanded.size(); i++) {
      EXPECT_GT(expanded[i], 0u);
      EXPECT_EQ(expanded[i], collapsed[i]) << i;
    }
    EXPECT_EQ(rc.live, 0);
    (void)top;
  }
}

// The core may clear the geometry while a primitive and its patches are
// still expanded; the primitive then collapses everything before it goes.
TEST(SmoothedMeshPrimitives, DeletingAnExpandedPrimitiveUnregistersEverything) {
  for (bool moving : {false, true}) {
    SmScene d(kSmSquare, kSmSquareFaces, {3, 6});
    SmRaycaster rc;
    if (moving) {
      d.compile({Transform(1), smShift(1)}, {0.0, 1.0});
      MovingSmoothedMeshPrimitive *p = d.inst->movingPrimitives[0];
      p->expand(&rc, 0);
      p->patches[0].expand(&rc, 0);
    } else {
      d.compile();
      StaticSmoothedMeshPrimitive *p = d.inst->staticPrimitive;
      p->expand(&rc, 0);
      p->patches[0].expand(&rc, 0);
    }
    EXPECT_GT(rc.live, 1);
    d.inst->clearGeometry(&d.renderer);
    EXPECT_EQ(rc.live, 0) << moving;
  }
  EXPECT_EQ(StaticTriangle::pool().countBlocks(), 0);
  EXPECT_EQ(MovingTriangle::pool().countBlocks(), 0);
}

TEST(SmoothedMeshInstance, ThreeSamplesGiveTwoMovingPrimitivesOverHalfIntervals) {
  SmScene d(kSmSquare, kSmSquareFaces);
  d.compile({Transform(1), smShift(1), smShift(3)}, {0.0, 0.5, 1.0});
  EXPECT_EQ(d.inst->staticPrimitive, nullptr);
  ASSERT_EQ(d.inst->movingCount, 2);
  const float t[3] = {0.0f, 0.5f, 1.0f};
  for (int i = 0; i < 2; i++) {
    MovingBox box;
    d.inst->movingPrimitives[i]->getBBox(box);
    EXPECT_EQ(box.t0, t[i]);
    EXPECT_EQ(box.t1, t[i + 1]);
    // The square's x range at the interval's ends: [0, 4] shifted.
    const float shift[3] = {0.0f, 1.0f, 3.0f};
    for (int j = 0; j < 2; j++) {
      const StaticBox b = box.at(t[i + j]);
      EXPECT_NEAR(b.min.x, shift[i + j], 1e-5f);
      EXPECT_NEAR(b.max.x, 4.0f + shift[i + j], 1e-5f);
    }
  }
  SmScene none(kSmSquare, kSmSquareFaces);
  SmoothedMeshInstance empty(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, Transform(1), 0);
  const Transform tm(1);
  const double t0 = 0.0;
  empty.compileGeometry(&none.renderer, &tm, &t0, 1);
  EXPECT_EQ(empty.staticPrimitive, nullptr);
}

// A hit on a leaf: the base face's index and weights (not the leaf's), the
// world-space base face at the interval start, the leaf's own geometric
// normal; a moving hit's base face is the one at its interval's start; the
// bundle form fills the same record.
TEST(SmoothedMeshPrimitives, HitRecordsGiveTheBaseFace) {
  for (bool moving : {false, true}) {
    SmScene d(kSmSquare, kSmSquareFaces);
    moving ? d.compile({smShift(1), smShift(3)}, {0.0, 1.0}) : d.compile({smShift(1)}, {0.0});
    SmRaycaster rc;
    GeometryGenerator *top = moving ? static_cast<GeometryGenerator *>(d.inst->movingPrimitives[0])
                                    : static_cast<GeometryGenerator *>(d.inst->staticPrimitive);
    auto *dyn = static_cast<GenericPrimitive *>(top);
    dyn->requestExpand(nullptr, 0, &rc);
    GenericPrimitive *patch = static_cast<GenericPrimitive *>(rc.prims[1]);
    rc.prims.clear();
    rc.ids.clear();
    patch->requestExpand(nullptr, 0, &rc);
    ASSERT_FALSE(rc.prims.empty());
    RayHit ray;
    ray.init(Vector(0, 0, 5), Vector(0, 0, -1), 0.0, 1e18);
    ray.hitPrim = rc.prims[0];
    ray.hitID = rc.ids[0];
    ray.hitDist = 5.0;
    ray.w0 = 0.2f, ray.w1 = 0.3f, ray.w2 = 0.5f;
    IntersectionData hit;
    ASSERT_EQ(top->fillHit(ray, hit), 1);
    EXPECT_EQ(hit.faceIndex, 1);
    EXPECT_NEAR(hit.weights[0] + hit.weights[1] + hit.weights[2], 1.0f, 1e-6f);
    EXPECT_EQ(hit.corner(0), Vector(1, 0, 0));
    EXPECT_EQ(hit.corner(1), Vector(5, 4, 0));
    EXPECT_EQ(hit.corner(2), Vector(1, 4, 0));
    Vector own;
    rc.prims[0]->getGeomNormal(own, ray);
    EXPECT_EQ(hit.gnormal, own);
    EXPECT_GT(normalize(hit.normal).z, 0.999f) << "a flat patch's normal";
    EXPECT_EQ(hit.primitive, rc.prims[0]);
    EXPECT_NE(hit.shadeData, nullptr);
    // The bundle form, for a bundle of that one ray, fills the same record.
    Vector origin = ray.origin, direction = ray.direction;
    double minDist = ray.minDist, maxDist = ray.maxDist, hitDist = ray.hitDist;
    float time = ray.time, w0 = ray.w0, w1 = ray.w1, w2 = ray.w2;
    GenericPrimitive *hitPrim = ray.hitPrim;
    int hitID = ray.hitID, skipID = -1, faceIndex = -1;
    uint64_t faceTag = ~uint64_t(0), skipTag = ~uint64_t(0);
    RayBundle rays{1,        0,   0,   &origin, &direction, &minDist, &maxDist,   &time,    &hitDist,
                   &hitPrim, &w0, &w1, &w2,     &hitID,     &skipID,  &faceIndex, &faceTag, &skipTag};
    IntersectionData bundled;
    ASSERT_EQ(top->fillHitBundle(rays, bundled), 1);
    EXPECT_EQ(bundled.faceIndex, hit.faceIndex);
    for (int k = 0; k < 3; k++) EXPECT_EQ(bundled.weights[k], hit.weights[k]);
    EXPECT_EQ(bundled.normal, hit.normal);
    EXPECT_EQ(bundled.gnormal, hit.gnormal);
    EXPECT_EQ(bundled.point, hit.point);
    EXPECT_EQ(bundled.corner(1), hit.corner(1));
    patch->requestCollapse(nullptr, 0, &rc);
    dyn->requestCollapse(nullptr, 0, &rc);
    EXPECT_EQ(rc.live, 0);
  }
}
