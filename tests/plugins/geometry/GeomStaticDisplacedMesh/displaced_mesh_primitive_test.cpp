// The displaced mesh's instance and whole-mesh primitives over GeomStaticMesh
// data, expanded through a test raycaster: primitives per compile and their
// intervals, reserved and skipped face ids, byte figures that balance at
// every level, shared edge values, deletion of an expanded primitive and the
// hit record of a mirrored placement.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugins/geometry/GeomStaticDisplacedMesh/displaced_mesh_instance.h"
#include "plugins/geometry/GeomStaticDisplacedMesh/displaced_mesh_primitive.h"
#include "tests/support/displacement_fixtures.h"
#include "tests/support/recording_raycaster.h"

using namespace meshrender;

namespace {

// Ids from 1000.
struct DmRaycaster : LumoTest::RecordingRaycaster {
  DmRaycaster() : RecordingRaycaster(1000) {}
};

// A mesh of the given faces under a displaced-mesh instance with settings of
// the test's own (no edge view dependence, edge length 1).
struct DmScene {
  MeshScene s;
  DispContextRenderer renderer;
  DisplacedMeshInstance *inst = nullptr;
  DisplacementParams params;

  DmScene(const std::vector<Vector> &verts, const std::vector<int> &faces) {
    Plugin *mesh = s.addMesh(verts, faces);
    inst = new DisplacedMeshInstance(static_cast<PluginBase *>(mesh), nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                     nullptr, Transform(1), 0);
    params.amount = 1.0f;
    params.viewDependent = 0;
    params.edgeLength = 1.0f;
    params.maxSubdivs = 256;
  }
  ~DmScene() {
    inst->clearGeometry(&renderer);
    delete inst;
  }
  void compile(std::vector<Transform> tms = {Transform(1)}, std::vector<double> times = {0.0}) {
    inst->setDisplacementParams(deriveDisplacementParams(nullptr, params, 0, &renderer));
    inst->compileGeometry(&renderer, tms.data(), times.data(), int(times.size()));
  }
};

// Two faces of the square [0, 4]^2 at z = 0, sharing the diagonal.
const std::vector<Vector> kDmSquare = {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)};
const std::vector<int> kDmSquareFaces = {0, 1, 2, 0, 2, 3};

Transform dmShift(float x) { return Transform(Matrix(1), Vector(x, 0.0f, 0.0f)); }

} // namespace

TEST(DisplacedMeshInstance, OneStaticPrimitiveOrOneMovingPrimitivePerInterval) {
  struct Case {
    std::vector<double> times;
    std::vector<float> starts, ends;
  } cases[] = {
      {{0.0}, {}, {}},
      {{0.0, 1.0}, {0.0f}, {1.0f}},
      {{0.0, 0.5, 1.0}, {0.0f, 0.5f}, {0.5f, 1.0f}},
      // Uneven samples: the intervals follow the real times.
      {{0.0, 0.25, 1.0}, {0.0f, 0.25f}, {0.25f, 1.0f}},
      // An interval of equal times inside the span gets a still, finite box.
      {{0.0, 0.5, 0.5, 1.0}, {0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 1.0f}},
  };
  for (const Case &c : cases) {
    DmScene d(kDmSquare, kDmSquareFaces);
    std::vector<Transform> tms;
    for (size_t i = 0; i < c.times.size(); i++) tms.push_back(dmShift(float(i)));
    d.compile(tms, c.times);
    if (c.times.size() == 1) {
      ASSERT_NE(d.inst->staticPrimitive, nullptr);
      EXPECT_EQ(d.inst->movingPrimitives, nullptr);
      StaticBox box;
      d.inst->staticPrimitive->getBBox(box);
      EXPECT_EQ(box.min.x, 0.0f);
      EXPECT_EQ(box.max.x, 4.0f);
    } else {
      EXPECT_EQ(d.inst->staticPrimitive, nullptr);
      ASSERT_EQ(d.inst->movingCount, int(c.starts.size()));
      for (int i = 0; i < d.inst->movingCount; i++) {
        MovingBox box;
        d.inst->movingPrimitives[i]->getBBox(box);
        EXPECT_EQ(box.t0, c.starts[size_t(i)]) << i;
        EXPECT_EQ(box.t1, c.ends[size_t(i)]) << i;
        for (int a = 0; a < 3; a++) {
          EXPECT_TRUE(std::isfinite(box.box0.min[a]) && std::isfinite(box.box0.max[a])) << i;
          EXPECT_TRUE(std::isfinite(box.box1.min[a]) && std::isfinite(box.box1.max[a])) << i;
        }
        if (i > 0) {
          EXPECT_GT(d.inst->movingPrimitives[i]->id, d.inst->movingPrimitives[i - 1]->id);
        }
      }
    }
    d.inst->clearGeometry(&d.renderer);
    EXPECT_EQ(d.inst->staticPrimitive, nullptr);
    EXPECT_EQ(d.inst->movingPrimitives, nullptr);
    d.inst->clearGeometry(&d.renderer);
  }
}

TEST(DisplacedMeshInstance, NoMeshDataMakesNoPrimitive) {
  DispContextRenderer r;
  DisplacedMeshInstance inst(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, Transform(1), 0);
  const Transform tm(1);
  const double t = 0.0;
  inst.compileGeometry(&r, &tm, &t, 1);
  EXPECT_EQ(inst.staticPrimitive, nullptr);
  EXPECT_EQ(inst.movingPrimitives, nullptr);
}

// Faces 1 (no area) and 3 (a vertex index beyond the list) get no triangle
// but keep their ids; the triangles after them sit one array place earlier.
TEST(DisplacedMeshPrimitives, SkippedFacesKeepTheirIdsUnused) {
  const std::vector<Vector> verts = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(2, 0, 0)};
  const std::vector<int> faces = {0, 1, 2, 0, 1, 3, 1, 3, 2, 0, 1, 9};
  for (bool moving : {false, true}) {
    DmScene d(verts, faces);
    moving ? d.compile({Transform(1), dmShift(1)}, {0.0, 1.0}) : d.compile();
    DmRaycaster rc;
    DynamicPrimitive<StaticBox> *sp = d.inst->staticPrimitive;
    auto expand = [&]() { return moving ? d.inst->movingPrimitives[0]->expand(&rc, 0) : sp->expand(&rc, 0); };
    const unsigned bytes = expand();
    ASSERT_EQ(rc.reserved, std::vector<int>{4});
    EXPECT_EQ(rc.ids, (std::vector<int>{1000, 1002}));
    if (moving) {
      MovingDisplacedMeshPrimitive *p = d.inst->movingPrimitives[0];
      EXPECT_EQ(p->triangleCount, 2);
      EXPECT_EQ(p->triangles[1].id, 1002);
      EXPECT_EQ(p->getChildIndex(&p->triangles[1]), 2);
      EXPECT_EQ(bytes, 2 * sizeof(MovingDisplacedTriangle));
      EXPECT_EQ(p->collapse(&rc, 0), bytes);
    } else {
      StaticDisplacedMeshPrimitive *p = d.inst->staticPrimitive;
      EXPECT_EQ(p->triangleCount, 2);
      EXPECT_EQ(p->triangles[1].id, 1002);
      EXPECT_EQ(p->getChildIndex(&p->triangles[1]), 2);
      EXPECT_EQ(bytes, 2 * sizeof(StaticDisplacedTriangle));
      EXPECT_EQ(p->collapse(&rc, 0), bytes);
    }
    EXPECT_EQ(rc.live, 0);
    rc.ids.clear();
    EXPECT_EQ(expand(), bytes);
    EXPECT_EQ(rc.ids, (std::vector<int>{1000, 1002})) << "collapse and expand keep every id";
    EXPECT_EQ(rc.reserved.size(), 1u);
  }
}

TEST(DisplacedMeshPrimitives, AnAllDegenerateMeshExpandsToNothingAndStillReservesItsIds) {
  DmScene d({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)}, {0, 1, 2, 0, 2, 1, 1, 1, 1});
  d.compile();
  DmRaycaster rc;
  EXPECT_EQ(d.inst->staticPrimitive->expand(&rc, 0), 0u);
  EXPECT_EQ(rc.reserved, std::vector<int>{3});
  EXPECT_TRUE(rc.ids.empty());
  EXPECT_EQ(d.inst->staticPrimitive->collapse(&rc, 0), 0u);
}

// Every object's collapse gives back what its expand took, at every level.
TEST(DisplacedMeshPrimitives, EveryCollapseReturnsWhatItsExpandTook) {
  struct Figure {
    const char *level;
    unsigned expanded, collapsed;
  };
  std::vector<Figure> figures;
  for (bool moving : {false, true}) {
    DmScene d(kDmSquare, kDmSquareFaces);
    DispLinearFloatTex tex(0.5f, Vector(0, 0, 0), 0.0f, 1.0f, 0.5f);
    d.params.floatTexture = &tex;
    d.params.edgeLength = 0.5f;
    moving ? d.compile({Transform(1), dmShift(1)}, {0.0, 1.0}) : d.compile();
    DmRaycaster rc;
    if (moving) {
      MovingDisplacedMeshPrimitive *p = d.inst->movingPrimitives[0];
      const unsigned top = p->expand(&rc, 0);
      for (int t = 0; t < p->triangleCount; t++) {
        const unsigned e = p->triangles[t].expand(&rc, 0);
        EXPECT_GT(e, 0u);
        figures.push_back({"moving triangle", e, p->triangles[t].collapse(&rc, 0)});
      }
      figures.push_back({"moving primitive", top, p->collapse(&rc, 0)});
    } else {
      StaticDisplacedMeshPrimitive *p = d.inst->staticPrimitive;
      const unsigned top = p->expand(&rc, 0);
      for (int t = 0; t < p->triangleCount; t++) {
        StaticDisplacedTriangle &face = p->triangles[t];
        const unsigned e = face.expand(&rc, 0);
        for (StaticDisplacedSubTriangle *s = face.subTriangles.head; s; s = s->next) {
          const unsigned g = s->expand(&rc, 0);
          figures.push_back({"grid", g, s->collapse(&rc, 0)});
        }
        figures.push_back({"face triangle", e, face.collapse(&rc, 0)});
      }
      figures.push_back({"static primitive", top, p->collapse(&rc, 0)});
    }
    EXPECT_EQ(rc.live, 0);
  }
  ASSERT_GT(figures.size(), 4u);
  for (const Figure &f : figures) {
    EXPECT_GT(f.expanded, 0u) << f.level;
    EXPECT_EQ(f.expanded, f.collapsed) << f.level;
  }
}

// The core may clear the geometry while a primitive is still expanded; the
// primitive then collapses itself (and what it made) before it goes.
TEST(DisplacedMeshPrimitives, DeletingAnExpandedPrimitiveUnregistersEverything) {
  for (bool moving : {false, true}) {
    DmScene d(kDmSquare, kDmSquareFaces);
    DmRaycaster rc;
    if (moving) {
      d.compile({Transform(1), dmShift(1)}, {0.0, 1.0});
      MovingDisplacedMeshPrimitive *p = d.inst->movingPrimitives[0];
      p->expand(&rc, 0);
      p->triangles[0].expand(&rc, 0);
    } else {
      d.compile();
      StaticDisplacedMeshPrimitive *p = d.inst->staticPrimitive;
      p->expand(&rc, 0);
      p->triangles[1].expand(&rc, 0);
      p->triangles[1].subTriangles.head->expand(&rc, 0);
    }
    EXPECT_GT(rc.live, 0);
    d.inst->clearGeometry(&d.renderer);
    EXPECT_EQ(rc.live, 0) << moving;
  }
  EXPECT_EQ(StaticDisplacedSubTriangle::pool().countBlocks(), 0);
  EXPECT_EQ(StaticGridTriangle::pool().countBlocks(), 0);
  EXPECT_EQ(MovingGridTriangle::pool().countBlocks(), 0);
}

// Faces sharing an edge get the same value for it, the value of the edge's
// length over the edge length.
TEST(DisplacedMeshPrimitives, MovingFacesShareTheirEdgeValues) {
  DmScene d(kDmSquare, kDmSquareFaces);
  // Not flat, so that no piece is reduced to a single grid triangle.
  DispLinearFloatTex tex(0.0f, Vector(0.1f, 0, 0), -10.0f, 10.0f);
  d.params.floatTexture = &tex;
  d.params.edgeLength = 0.5f;
  d.compile({Transform(1), dmShift(1)}, {0.0, 1.0});
  DmRaycaster rc;
  MovingDisplacedMeshPrimitive *p = d.inst->movingPrimitives[0];
  p->expand(&rc, 0);
  ASSERT_EQ(p->triangleCount, 2);
  // Face 0 is 0-1-2 (its edge 2-0 is the diagonal), face 1 is 0-2-3 (edge 0-1).
  const float diagonal = std::floor(std::sqrt(32.0f) / 0.5f);
  EXPECT_EQ(p->triangles[0].edgeSubdivs[2], diagonal);
  EXPECT_EQ(p->triangles[1].edgeSubdivs[0], diagonal);
  EXPECT_EQ(p->triangles[0].edgeSubdivs[0], 8.0f);
  EXPECT_EQ(p->triangles[1].edgeSubdivs[1], 8.0f);
  p->collapse(&rc, 0);
}

// A hit on a grid triangle: face weights, face index, the face triangle as
// the base triangle, the interpolated normal, and geometric normals negated
// for a mirrored placement.
TEST(DisplacedMeshPrimitives, HitRecordsOfPlainAndMirroredPlacements) {
  for (bool mirrored : {false, true}) {
    DmScene d(kDmSquare, kDmSquareFaces);
    const Transform tm = mirrored
                             ? Transform(Matrix(Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), Vector(0, 0, 0))
                             : Transform(1);
    d.compile({tm}, {0.0});
    ASSERT_EQ(d.inst->mirrored, mirrored ? 1 : 0);
    DmRaycaster rc;
    StaticDisplacedMeshPrimitive *p = d.inst->staticPrimitive;
    p->expand(&rc, 0);
    StaticDisplacedTriangle &face = p->triangles[1];
    face.expand(&rc, 0);
    StaticDisplacedSubTriangle *sub = face.subTriangles.head;
    rc.prims.clear();
    rc.ids.clear();
    sub->expand(&rc, 0);
    ASSERT_FALSE(rc.prims.empty());
    RayHit ray;
    ray.init(Vector(0, 0, 5), Vector(0, 0, -1), 0.0, 1e18);
    ray.hitPrim = rc.prims[0];
    ray.hitID = rc.ids[0];
    ray.hitDist = 5.0;
    ray.w0 = 0.2f, ray.w1 = 0.3f, ray.w2 = 0.5f;
    IntersectionData hit;
    ASSERT_EQ(p->fillHit(ray, hit), 1);
    EXPECT_EQ(hit.faceIndex, 1);
    const float w[3] = {0.2f, 0.3f, 0.5f};
    const Vector fw = sub->faceWeights(ray.hitID - sub->childIdBase, w);
    EXPECT_EQ(hit.weights[0], fw.x);
    EXPECT_EQ(hit.weights[2], fw.z);
    EXPECT_EQ(hit.corner(1), face.P[1]);
    EXPECT_EQ(hit.corner(2), face.P[2]);
    Vector own;
    rc.prims[0]->getGeomNormal(own, ray);
    EXPECT_EQ(hit.gnormal, mirrored ? -own : own);
    // The interpolated normal, not normalised; the normal matrix keeps a
    // mirrored placement's normals facing out.
    EXPECT_NEAR(normalize(hit.normal).z, 1.0f, 1e-6f);
    EXPECT_NE(hit.shadeData, nullptr);
    EXPECT_EQ(hit.primitive, rc.prims[0]);
    EXPECT_NEAR(hit.point.z, 0.0f, 1e-6f);
    sub->collapse(&rc, 0);
    face.collapse(&rc, 0);
    p->collapse(&rc, 0);
  }
}

// A moving hit's base triangle is its face's corners extrapolated to time 0,
// not those at the ray's time; its face weights come through the grid.
TEST(DisplacedMeshPrimitives, MovingHitRecordsTakeTheCornersAtTimeZero) {
  DmScene d(kDmSquare, kDmSquareFaces);
  d.compile({dmShift(1), dmShift(3)}, {0.0, 1.0});
  DmRaycaster rc;
  MovingDisplacedMeshPrimitive *p = d.inst->movingPrimitives[0];
  p->expand(&rc, 0);
  MovingDisplacedTriangle &tri = p->triangles[1];
  rc.prims.clear();
  rc.ids.clear();
  tri.expand(&rc, 0);
  ASSERT_FALSE(rc.prims.empty());
  RayHit ray;
  ray.init(Vector(0, 0, 5), Vector(0, 0, -1), 0.0, 1e18, 0.5f);
  ray.hitPrim = rc.prims[0];
  ray.hitID = rc.ids[0];
  ray.hitDist = 5.0;
  ray.w0 = 0.6f, ray.w1 = 0.3f, ray.w2 = 0.1f;
  IntersectionData hit;
  ASSERT_EQ(p->fillHit(ray, hit), 1);
  EXPECT_EQ(hit.faceIndex, 1);
  for (int k = 0; k < 3; k++) EXPECT_EQ(hit.corner(k), tri.Pbase[0] + (tri.Pbase[k] - tri.Pbase[0]));
  EXPECT_EQ(hit.corner(0).x, 1.0f) << "face 1's corner 0 (vertex 0) at time 0, shifted by 1";
  const float w[3] = {0.6f, 0.3f, 0.1f};
  const Vector fw = tri.faceWeights(ray.hitID - tri.childIdBase, w);
  EXPECT_EQ(hit.weights[1], fw.y);
  tri.collapse(&rc, 0);
  p->collapse(&rc, 0);
}
