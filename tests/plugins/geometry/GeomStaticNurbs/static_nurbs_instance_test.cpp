// StaticNurbsInstance and its cell primitives: expansion and collapse
// against a recording raycaster, the regular grid and the static emission
// against a recording ray server, the shading answers, invalid trims, surplus
// knots, and the faults that once crashed or hung a compile or a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/src/raytrace/core_ray_server.h"
#include "lumo/geometry/ray_server.h"
#include "plugins/geometry/GeomStaticNurbs/nurbs_partition_primitive.h"
#include "tests/plugins/geometry/GeomStaticNurbs/nurbs_scene.h"
#include "tests/support/primitive_node.h"
#include "tests/support/recording_ray_server.h"
#include "tests/support/recording_raycaster.h"

using namespace nurbs_scene;

namespace nurbs_instance_test {

using LumoTest::RecordingRaycaster;
using LumoTest::RecordingRayServer;

// One triangle of an expansion: its face index, corners and corner (u, v).
struct CellTriangle {
  int face;
  Vector v[3];
  double u[3], w[3];
  bool operator==(const CellTriangle &o) const {
    for (int k = 0; k < 3; ++k)
      if (!(v[k] == o.v[k]) || u[k] != o.u[k] || w[k] != o.w[k]) return false;
    return face == o.face;
  }
};

std::vector<CellTriangle> cellTriangles(const StaticNurbsPartitionPrimitive &cell) {
  std::vector<CellTriangle> out;
  for (const StaticTriangle *t = cell.triangles.head; t; t = t->next) {
    CellTriangle c{t->id, {t->v[0], t->v[1], t->v[2]}, {}, {}};
    for (int k = 0; k < 3; ++k) {
      float bary[3] = {0, 0, 0};
      bary[k] = 1.0f;
      EXPECT_TRUE(cell.cornerUV.parameterAt(t->id - cell.firstFaceIndex, bary, c.u[k], c.w[k]));
    }
    out.push_back(c);
  }
  return out;
}

// The recording server in place of the core's, for one compile.
struct RecordedScene : NurbsScene {
  explicit RecordedScene(const Net &net = sphereNet()) : NurbsScene(net) { s.sdata->rayServer = &server; }
  RecordingRayServer server{40};
};

std::string compileCapturingStdout(NurbsScene &d) {
  testing::internal::CaptureStdout();
  const int began = d.begin();
  std::fflush(stdout);
  EXPECT_EQ(began, 1);
  return testing::internal::GetCapturedStdout();
}

int occurrences(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Records, at the frame's clearGeometry, what the instance still holds.
class ClearRecordingNode : public meshrender::TestNode {
public:
  using TestNode::TestNode;
  void clearGeometry(LumoRenderer *r) override {
    auto *in = static_cast<StaticNurbsInstance *>(instance);
    cellsBefore = in ? int(in->cells.size()) : -1;
    TestNode::clearGeometry(r);
    cellsAfter = in ? int(in->cells.size()) : -1;
    treeAfter = in && in->partition;
  }
  int cellsBefore = -1, cellsAfter = -1;
  bool treeAfter = true;
};

} // namespace nurbs_instance_test

using namespace nurbs_instance_test;

// Expanding, collapsing and expanding again gives the same triangles, face
// indices and corners; every collapse gives back exactly what its expand
// took, and each stored corner's (u, v) is where its vertex lies. The faces'
// indices are the block the compile reserved right after the cell's own
// index, as many as the expansion gives; no expansion takes an index.
TEST(NurbsCells, ExpandCollapseExpandIsIdentical) {
  NurbsScene d;
  d.setOne("maxSubdivDepth", 12);
  ASSERT_EQ(d.begin(), 1);
  StaticNurbsInstance *in = d.instance();
  ASSERT_NE(in, nullptr);
  ASSERT_FALSE(in->cells.empty());
  RecordingRaycaster rc(500);
  int total = 0;
  for (StaticNurbsPartitionPrimitive *cell : in->cells) {
    const unsigned took = cell->expand(&rc, 0);
    const std::vector<CellTriangle> first = cellTriangles(*cell);
    const int firstFace = cell->firstFaceIndex;
    EXPECT_EQ(firstFace, cell->id + 1);
    EXPECT_EQ(cell->faceCount, int(first.size()));
    EXPECT_EQ(took, unsigned(first.size()) * StaticNurbsInstance::kBytesPerTriangle);
    EXPECT_EQ(rc.live, int(first.size()));
    for (size_t k = 0; k < first.size(); ++k) {
      // Newest first: face indices count down along the list.
      EXPECT_EQ(first[k].face, firstFace + int(first.size() - 1 - k));
      for (int c = 0; c < 3; ++c) {
        const Vector at = dehomogenizeChecked(in->evaluators[0].evalPoint(first[k].u[c], first[k].w[c]));
        EXPECT_TRUE(at == first[k].v[c]);
      }
    }
    EXPECT_EQ(cell->collapse(&rc, 0), took);
    EXPECT_EQ(rc.live, 0);
    EXPECT_TRUE(cell->triangles.empty());
    const unsigned again = cell->expand(&rc, 0);
    EXPECT_EQ(again, took);
    EXPECT_EQ(cell->firstFaceIndex, firstFace);
    EXPECT_TRUE(cellTriangles(*cell) == first);
    EXPECT_EQ(cell->collapse(&rc, 0), again);
    total += int(first.size());
  }
  EXPECT_EQ(in->expandedTriangles.load(), 2L * total);
  EXPECT_TRUE(rc.reserved.empty());
  d.s.end();
}

// A cell whose tessellation no longer gives the count the compile reserved
// takes a block of its own from the raycaster, and keeps it: its faces never
// take the next cell's indices.
TEST(NurbsCells, ACountThatDoesNotMatchTakesABlockOfItsOwn) {
  NurbsScene d;
  ASSERT_EQ(d.begin(), 1);
  StaticNurbsPartitionPrimitive *cell = d.instance()->cells.at(0);
  const int n = cell->faceCount;
  ASSERT_GT(n, 1);
  cell->faceCount = n - 1;
  RecordingRaycaster rc(100000);
  for (int round = 0; round < 2; ++round) {
    ASSERT_GT(cell->expand(&rc, 0), 0u);
    EXPECT_EQ(rc.reserved, std::vector<int>{n});
    EXPECT_EQ(cell->firstFaceIndex, 100000);
    EXPECT_EQ(cell->faceCount, n);
    std::vector<int> ids;
    for (const StaticTriangle *t = cell->triangles.head; t; t = t->next) ids.push_back(t->id);
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(int(ids.size()), n);
    for (int k = 0; k < n; ++k) EXPECT_EQ(ids[size_t(k)], 100000 + k);
    cell->collapse(&rc, 0);
  }
  d.s.end();
}

// Cell boxes hold their control points; a split outside the box is not
// clamped; a cell answers the shade data, BSDF part and mapping but not the
// light list.
TEST(NurbsCells, BoxesSplitsAndInterfaces) {
  NurbsScene d;
  ASSERT_EQ(d.begin(), 1);
  StaticNurbsPartitionPrimitive *cell = d.instance()->cells.at(0);
  StaticBox box, lo, hi;
  cell->getBBox(box);
  for (const auto &row : cell->cell->surface.cvs)
    for (const HomogeneousPoint &p : row)
      for (int a = 0; a < 3; ++a) {
        EXPECT_LE(box.min[a], dehomogenize(p)[a]);
        EXPECT_GE(box.max[a], dehomogenize(p)[a]);
      }
  cell->splitBBox(2, box.max.z + 5.0f, lo, hi);
  EXPECT_EQ(lo.max.z, box.max.z + 5.0f);
  EXPECT_GT(hi.min.z, hi.max.z);
  EXPECT_NE(cell->newInterface(EXT_DEFAULT_LUMO_SHADE_DATA), nullptr);
  EXPECT_NE(cell->newInterface(EXT_MAPPED_SURFACE), nullptr);
  EXPECT_NE(cell->newInterface(EXT_BSDF), nullptr);
  EXPECT_EQ(cell->newInterface(EXT_LIGHT_LIST), nullptr);
  EXPECT_EQ(cell->getObjectID(0), d.instance()->objectID);
  RecordingRaycaster rc(500);
  EXPECT_EQ(cell->collapse(&rc, 0), 0u) << "a collapsed cell gives back nothing";
  d.s.end();
}

// The instance's own answers: the shade data, BSDF part, mapping and light
// list only. Its hits' answers, the instance's or a cell primitive's, in
// every form: the value queries (the object id for the id and matte
// channels) and, without a material or BSDF, no sampler, the empty result.
TEST(NurbsInstance, ShadingAnswersWithoutAMaterial) {
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(kModeNames[mode]);
    NurbsScene d;
    d.setMode(mode);
    const Transform base(1);
    d.node->source = static_cast<StaticGeomSourceInterface *>(d.surface->newInterface(EXT_STATIC_GEOM_SOURCE));
    d.node->instance = d.node->source->newInstance(nullptr, nullptr, 7, nullptr, nullptr, &base, 42);
    ASSERT_EQ(d.begin(), 1);
    StaticNurbsInstance *in = d.instance();
    EXPECT_NE(in->newInterface(EXT_DEFAULT_LUMO_SHADE_DATA), nullptr);
    EXPECT_NE(in->newInterface(EXT_MAPPED_SURFACE), nullptr);
    EXPECT_NE(in->newInterface(EXT_LIGHT_LIST), nullptr);
    EXPECT_NE(in->newInterface(EXT_BSDF), nullptr);
    for (uint64_t other : {EXT_SURFACE_INFO, EXT_STATIC_GEOM_SOURCE, uint64_t(0x12345)})
      EXPECT_EQ(in->newInterface(other), nullptr) << other;
    const meshrender::Trace t = d.trace(Vector(0.1f, 0.2f, 10), Vector(0, 0, -1));
    ASSERT_EQ(t.hit, 1);
    auto *data = static_cast<LumoSDK::LumoShadeData *>(t.record.lumoShadeData);
    auto *values = static_cast<LumoSDK::DefaultLumoShadeData *>(data->newInterface(EXT_DEFAULT_LUMO_SHADE_DATA));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->getRenderID(0), 7);
    EXPECT_EQ(values->queryMaterialInt(3), 0);
    EXPECT_EQ(values->isVisible(0), 1);
    EXPECT_EQ(values->getObjectID(0), 42);
    EXPECT_EQ(values->getSecondaryID(0), 7);
    LumoContext rc;
    EXPECT_EQ(values->hasIDs(rc), 1);
    rc.shadeResult.color = rc.shadeResult.transparency = rc.shadeResult.color2 = rc.shadeResult.color3 = Color(0.5f);
    EXPECT_EQ(in->newBSDF(rc, 0), nullptr);
    static_cast<Shadeable *>(t.record.shadeData)->shade(rc);
    EXPECT_TRUE(rc.shadeResult.color == Color(0.0f));
    EXPECT_TRUE(rc.shadeResult.transparency == Color(0.0f));
    EXPECT_TRUE(rc.shadeResult.color2 == Color(1.0f));
    EXPECT_TRUE(rc.shadeResult.color3 == Color(0.0f));
    d.s.end();
  }
}

// The mapping at a hit: the offset is the normalised (u, v) under it, and
// the matrix takes the surface's own tangents to the unit steps of u and v.
TEST(NurbsInstance, MappingNormalisesTheParameters) {
  for (int mode = 0; mode < 3; ++mode) {
    NurbsScene d;
    d.fine(mode);
    ASSERT_EQ(d.begin(), 1);
    const meshrender::Trace t = d.trace(Vector(0.3f, 0.4f, 10), Vector(0, 0, -1));
    ASSERT_EQ(t.hit, 1);
    LumoContext rc;
    rc.hit = t.record;
    auto *data = static_cast<LumoSDK::LumoShadeData *>(t.record.lumoShadeData);
    auto *mapped = static_cast<LumoSDK::MappedSurface *>(data->newInterface(EXT_MAPPED_SURFACE));
    ASSERT_NE(mapped, nullptr);
    Transform m;
    mapped->getMapping(m, rc, 1);
    // The analytic parameters of the hit: u over 4 around, v over 2 upward.
    const Vector p = t.record.point;
    const double azimuth = std::atan2(double(p.y), double(p.x)), elevation = std::asin(double(p.z));
    // Rational quarter arcs are not uniform in angle; compare the angle of
    // the parameters' own points instead.
    const StaticNurbsInstance *in = d.instance();
    const double u = m.offs.x / in->uScale + in->uStart, v = m.offs.y / in->vScale + in->vStart;
    const Vector q = dehomogenizeChecked(in->evaluators[0].evalPoint(u, v));
    EXPECT_NEAR(std::atan2(double(q.y), double(q.x)), azimuth, 2e-3) << kModeNames[mode];
    EXPECT_NEAR(std::asin(double(q.z)), elevation, 2e-3) << kModeNames[mode];
    EXPECT_EQ(m.offs.z, 0.0f);
    const Vector du = m.m * t.record.dPdu, dv = m.m * t.record.dPdv;
    EXPECT_NEAR(du.x, in->uScale, 1e-4f);
    EXPECT_NEAR(du.y, 0.0f, 1e-4f);
    EXPECT_NEAR(dv.y, in->vScale, 1e-4f);
    EXPECT_NEAR(dv.x, 0.0f, 1e-4f);
    d.s.end();
  }
}

// A 20 x 20 grid: 800 triangles with consecutive faces from one block,
// each cell's even triangle first, corners where the corner table says.
TEST(NurbsInstance, RegularGridOfTwentyByTwenty) {
  RecordedScene d;
  d.setMode(2);
  ASSERT_EQ(d.begin(), 1);
  StaticNurbsInstance *in = d.instance();
  ASSERT_EQ(d.server.tris.size(), 800u);
  ASSERT_EQ(d.server.reserved, std::vector<int>{800});
  EXPECT_EQ(in->cornerUV.size(), 800u);
  for (int k = 0; k < 800; ++k) {
    EXPECT_EQ(d.server.tris[size_t(k)].index, in->firstFaceIndex + k);
    EXPECT_EQ(d.server.tris[size_t(k)].owner, static_cast<GeometryGenerator *>(in));
    float bary[3] = {1, 0, 0};
    double u, v;
    ASSERT_TRUE(in->cornerUV.parameterAt(k, bary, u, v));
    const Vector p = dehomogenizeChecked(in->evaluators[0].evalPoint(u, v));
    EXPECT_TRUE(p == Vector(d.server.tris[size_t(k)].c[0], d.server.tris[size_t(k)].c[1], d.server.tris[size_t(k)].c[2]));
    // The even triangle of a cell starts at its lowest corner, as does the odd one.
    float second[3] = {0, 1, 0};
    double u1, v1;
    in->cornerUV.parameterAt(k, second, u1, v1);
    if (k % 2 == 0) EXPECT_EQ(v1, v) << k;
    else EXPECT_GT(v1, v) << k;
  }
  d.s.end();
}

// The static emission peeks at the next index, emits, and only then takes a
// block of exactly the triangles emitted, an empty one when the trims leave
// nothing.
TEST(NurbsInstance, StaticEmissionTakesItsBlockAfterEmitting) {
  RecordedScene d;
  d.setMode(1);
  ASSERT_EQ(d.begin(), 1);
  const size_t n = d.server.tris.size();
  ASSERT_GT(n, 0u);
  ASSERT_EQ(d.server.reserved.size(), 2u);
  EXPECT_EQ(d.server.reserved[0], 0);
  EXPECT_EQ(d.server.reserved[1], int(n));
  for (size_t k = 0; k < n; ++k) EXPECT_EQ(d.server.tris[k].index, d.instance()->firstFaceIndex + int(k));
  EXPECT_EQ(d.instance()->cornerUV.size(), n);
  EXPECT_EQ(d.server.primitives, 0);
  d.s.end();

  // Trims whose only region is a degenerate loop: nothing is inside them,
  // no triangle is emitted and the block taken is empty.
  RecordedScene none(squareNet());
  none.setMode(1);
  NurbsTrimRegionData flat;
  NurbsCurveData line;
  line.degree = 1;
  line.cvs = {Vector(0.2f, 0.2f, 1), Vector(0.8f, 0.8f, 1)};
  line.knotVector = {0, 0, 1, 1};
  flat.outerLoop.push_back(line);
  none.surface->trims = {flat};
  ASSERT_EQ(none.begin(), 1);
  EXPECT_TRUE(none.server.tris.empty());
  EXPECT_EQ(none.server.reserved, (std::vector<int>{0, 0}));
  EXPECT_TRUE(none.s.warnings().empty());
  none.s.end();
}

// A figure-eight trim: one warning naming the plug-in, and nothing for the
// core; the regular grid ignores the trim and warns of nothing.
TEST(NurbsInstance, AFigureEightTrimExcludesTheSurfaceOnce) {
  for (bool grid : {false, true}) {
    NurbsScene d(squareNet());
    d.setMode(grid ? 2 : 0);
    d.surface->setName("eightSurface");
    NurbsTrimRegionData eight;
    NurbsCurveData c;
    c.degree = 1;
    c.cvs = {Vector(0.2f, 0.2f, 1), Vector(0.8f, 0.8f, 1), Vector(0.8f, 0.2f, 1), Vector(0.2f, 0.8f, 1),
             Vector(0.2f, 0.2f, 1)};
    c.knotVector = {0, 0, 1, 2, 3, 4, 4};
    eight.outerLoop.push_back(c);
    d.surface->trims = {eight};
    ASSERT_EQ(d.begin(), 1);
    const std::vector<std::string> w = d.s.warnings();
    const std::string message = "NURBS plugin eightSurface has invalid trims. It will be excluded from rendering.\n";
    EXPECT_EQ(std::count(w.begin(), w.end(), message), grid ? 0 : 1);
    const meshrender::Trace t = d.trace(Vector(0.5f, 0.3f, 10), Vector(0, 0, -1));
    EXPECT_EQ(t.hit, grid ? 1 : 0);
    d.s.end();
  }
}

// Four u knots more than the vector holds: four "FAIL: " lines and the
// surface as with the right list; surplus v knots go silently.
TEST(NurbsInstance, SurplusKnots) {
  NurbsScene d;
  Net net = sphereNet();
  net.uKnots.insert(net.uKnots.end(), {4, 4, 4, 4});
  net.vKnots.insert(net.vKnots.end(), {2, 2});
  d.setNet(net);
  d.fine();
  const std::string out = compileCapturingStdout(d);
  EXPECT_EQ(occurrences(out, "FAIL: \n"), 4) << out;
  EXPECT_EQ(occurrences(out, "FAIL"), 4) << out;
  const meshrender::Trace t = d.trace(Vector(0.01f, 0.02f, 10), Vector(0, 0, -1));
  ASSERT_EQ(t.hit, 1);
  EXPECT_NEAR(t.distance, 9.0, 1e-3);
  d.s.end();
}

// The faults that once crashed, hung or blackened a render.
TEST(NurbsInstance, FaultTable) {
  // A flatness of 0: every cell splits to the depth limit, and ends there.
  {
    NurbsScene d;
    d.setOne("flatnessCoef", 0.0f);
    d.setOne("maxSubdivDepth", 8);
    ASSERT_EQ(d.begin(), 1);
    EXPECT_EQ(d.pixel(kSide * kSide / 2 + kSide / 2).hit, 1);
    d.s.end();
  }
  // A trim loop far inside one lattice unit: the compile ends, the rest of
  // the square still renders.
  {
    NurbsScene d(squareNet());
    NurbsTrimRegionData outer;
    NurbsCurveData c;
    c.degree = 1;
    const float a = 0.5f, e = 2e-7f;
    c.cvs = {Vector(a, a, 1), Vector(a + e, a, 1), Vector(a + e, a + e, 1), Vector(a, a + e, 1), Vector(a, a, 1)};
    c.knotVector = {0, 0, 1, 2, 3, 4, 4};
    NurbsCurveData square = c;
    square.cvs = {Vector(0, 0, 1), Vector(1, 0, 1), Vector(1, 1, 1), Vector(0, 1, 1), Vector(0, 0, 1)};
    outer.outerLoop.push_back(square);
    outer.innerLoops.push_back({c});
    d.surface->trims = {outer};
    ASSERT_EQ(d.begin(), 1);
    EXPECT_EQ(d.trace(Vector(0.3f, 0.7f, 10), Vector(0, 0, -1)).hit, 1);
    d.s.end();
  }
  // An instance made before the plug-in's first render begin, rendered by
  // eight threads: the compile sizes the evaluators, thread 7's hits shade
  // with the surface normal.
  {
    NurbsScene d;
    const Transform base(1);
    d.node->source = static_cast<StaticGeomSourceInterface *>(d.surface->newInterface(EXT_STATIC_GEOM_SOURCE));
    d.node->instance = d.node->source->newInstance(nullptr, nullptr, 0, nullptr, nullptr, &base, 0);
    d.fine();
    d.s.sdata->threadCount = 8;
    ASSERT_EQ(d.begin(), 1);
    const Pixel p = d.pixel(kSide * 30 + 17, 7);
    ASSERT_EQ(p.hit, 1);
    EXPECT_LT((normalize(p.normal) - normalize(p.point)).length(), 1e-3f);
    d.s.end();
  }
  // A cone's apex, where the surface has no normal, in every form: no pixel
  // is NaN, the apex ray included, and every normal faces up and out.
  for (int mode = 0; mode < 3; ++mode) {
    NurbsScene d(coneNet());
    d.setMode(mode);
    ASSERT_EQ(d.begin(), 1);
    std::vector<Pixel> px = d.render();
    const meshrender::Trace apex = d.trace(Vector(0, 0, 10), Vector(0, 0, -1));
    Pixel ap;
    ap.hit = apex.hit;
    ap.normal = apex.record.normal;
    px.push_back(ap);
    int hits = 0;
    for (const Pixel &p : px) {
      if (!p.hit) continue;
      ++hits;
      for (int a = 0; a < 3; ++a) EXPECT_TRUE(std::isfinite(p.normal[a])) << kModeNames[mode];
      EXPECT_GT(p.normal.length(), 0.0f) << kModeNames[mode];
      EXPECT_GT(p.normal.z, 0.0f) << kModeNames[mode];
    }
    EXPECT_EQ(apex.hit, 1) << kModeNames[mode];
    EXPECT_GT(hits, 100) << kModeNames[mode];
    d.s.end();
  }
}

// The frame's clearGeometry, after the core collapsed every cell, leaves no
// cell primitive and no tree; the sanitizer tree's leak check sees every
// pooled triangle and cell freed.
TEST(NurbsInstance, ClearGeometryFreesTheCells) {
  LumoTest::PrimitiveNodeDesc<ClearRecordingNode> desc(0x77F29A75, "TestNurbsClearNode");
  NurbsScene d(sphereNet(), false);
  d.s.manager->registerPluginDesc(&desc, nullptr);
  auto *node = static_cast<ClearRecordingNode *>(d.s.manager->newPlugin("TestNurbsClearNode", nullptr, 0));
  ASSERT_NE(node, nullptr);
  node->geometry = static_cast<PluginBase *>(d.surface);
  d.node = node;
  ASSERT_EQ(d.begin(), 1);
  for (int i = 0; i < kSide * kSide; i += 7) d.pixel(i);
  EXPECT_GT(d.instance()->expandedTriangles.load(), 0);
  d.s.end();
  EXPECT_GT(node->cellsBefore, 0);
  EXPECT_EQ(node->cellsAfter, 0);
  EXPECT_FALSE(node->treeAfter);
  d.s.manager->deletePlugin(node);
}

// The bundle hit fill for a bundle's current ray fills the record the
// single-ray fill does, for the instance's own triangles and for a cell's;
// only a cell's record carries the instance's volume.
TEST(NurbsInstance, BundleAndSingleRayFillsAgree) {
  for (int mode = 0; mode < 3; ++mode) {
    NurbsScene d;
    d.setMode(mode);
    d.s.sdata->threadCount = 2;
    ASSERT_EQ(d.begin(), 1);
    auto *server = static_cast<CoreRayServer *>(getRayServer(&d.s.renderer));
    ASSERT_NE(server, nullptr);
    // A volume the fills only pass on.
    d.instance()->volume = reinterpret_cast<VolumetricInterface *>(&d);
    RayHit ray;
    ray.init(Vector(0.2f, -0.3f, 10), Vector(0.01f, 0.02f, -1), 0.0, 1e18, 0.0f, 1);
    ASSERT_EQ(server->traceRay(ray), 1);
    IntersectionData single, bundled;
    ASSERT_EQ(ray.hitPrim->fillHit(ray, single), 1);
    // A bundle of three rays whose current one is the traced ray.
    Vector origin[3] = {Vector(9, 9, 9), ray.origin, Vector(7, 7, 7)};
    Vector dir[3] = {Vector(0, 0, -1), ray.direction, Vector(0, 0, -1)};
    double minD[3] = {0, ray.minDist, 0}, maxD[3] = {1, ray.maxDist, 1}, hitD[3] = {5, ray.hitDist, 5};
    float time[3] = {0, ray.time, 0}, w0[3] = {0, ray.w0, 0}, w1[3] = {0, ray.w1, 0}, w2[3] = {0, ray.w2, 0};
    GenericPrimitive *prim[3] = {nullptr, ray.hitPrim, nullptr};
    int hitID[3] = {-1, ray.hitID, -1}, skipID[3] = {-1, -1, -1}, face[3] = {0, ray.faceIndex, 0};
    uint64_t tag[3] = {0, ray.faceTag, 0}, skip[3] = {0, ray.skipTag, 0};
    RayBundle b{3, 1, 1, origin, dir, minD, maxD, time, hitD, prim, w0, w1, w2, hitID, skipID, face, tag, skip};
    ASSERT_EQ(ray.hitPrim->fillHitBundle(b, bundled), 1);
    // Only cell primitives hand the instance's volume on.
    EXPECT_EQ(single.volume, mode == 0 ? d.instance()->volume : nullptr) << kModeNames[mode];
    EXPECT_EQ(bundled.volume, single.volume);
    EXPECT_EQ(bundled.primitive, single.primitive) << kModeNames[mode];
    EXPECT_EQ(bundled.shadeData, single.shadeData);
    EXPECT_EQ(bundled.lumoShadeData, single.lumoShadeData);
    EXPECT_EQ(bundled.faceIndex, single.faceIndex);
    EXPECT_EQ(bundled.hitTag, single.hitTag);
    EXPECT_EQ(bundled.distance, single.distance);
    EXPECT_TRUE(bundled.point == single.point);
    EXPECT_TRUE(bundled.normal == single.normal);
    EXPECT_TRUE(bundled.gnormal == single.gnormal);
    EXPECT_TRUE(bundled.dPdu == single.dPdu);
    EXPECT_TRUE(bundled.dPdv == single.dPdv);
    // Tangents as evaluated, the normal along their cross product.
    EXPECT_GT(dotf(crossf(single.dPdu, single.dPdv), single.normal), 0.0f) << kModeNames[mode];
    d.s.end();
  }
}

// A weight of exactly 0 is a weight of 1: the point is taken as given.
TEST(NurbsInstance, ZeroWeightsCountAsOne) {
  Pixel got[2];
  for (int zero = 0; zero < 2; ++zero) {
    Net net = squareNet();
    if (zero) net.weights = {{0, 0}, {0, 0}};
    NurbsScene d(net);
    // setNet multiplies by the weight; the points themselves go in.
    std::vector<Item> cvs;
    for (const auto &row : net.points) {
      std::vector<Item> r;
      for (const Vector &p : row) r.push_back(vec(p.x, p.y, p.z));
      cvs.push_back(list(r));
    }
    d.set("cvs", cvs);
    ASSERT_EQ(d.begin(), 1);
    const meshrender::Trace t = d.trace(Vector(0.3f, 0.6f, 10), Vector(0, 0, -1));
    got[zero].hit = t.hit;
    got[zero].distance = t.distance;
    got[zero].normal = t.record.normal;
    d.s.end();
  }
  ASSERT_EQ(got[0].hit, 1);
  EXPECT_EQ(got[1].hit, 1);
  EXPECT_EQ(got[1].distance, got[0].distance);
  EXPECT_TRUE(got[1].normal == got[0].normal);
}
