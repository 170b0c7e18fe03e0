// Displaced triangles through a test raycaster and a displacement of the
// test's own: the adaptive cut's regions, ids and byte figures, presampled
// boxes against the grid vertices, flat pieces, the moving triangle's box
// and interval, and finite-difference normals against analytic ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "plugins/geometry/base/ondemand/moving_displaced_triangle.h"
#include "plugins/geometry/base/ondemand/static_displaced_triangle.h"
#include "tests/support/recording_raycaster.h"

using namespace LUtils;

namespace {

// Ids from 500.
struct DtRaycaster : LumoTest::RecordingRaycaster {
  DtRaycaster() : RecordingRaycaster(500) {}
};

// d = (0, 0, h(u, v, t)) along (0, 0, 1); edge values floor(|a - b| scale),
// at least 1.
class DtField : public StaticDisplacementFunc, public MovingDisplacementFunc {
public:
  explicit DtField(std::function<float(float, float, float)> h) : h(std::move(h)) {}
  // The static form has no time argument and reads the height function at time 0.
  Vector getDisplacement(int, int, float u, float v, void *) override { return Vector(0, 0, h(u, v, 0.0f)); }
  Vector getNormal(int, int, float, float) override { return Vector(0, 0, 1); }
  float getWaterLevel(int) override { return -1e30f; }
  float getEdgeSubdivs(const Vector &a, const Vector &b) override {
    // The small addend keeps a product that rounds to just under a whole number from being floored
    // one too low. An edge of length 4 at scale 2.5 gives 10.
    return std::max(1.0f, std::floor((a - b).length() * scale + 1e-3f));
  }
  int checkAbort() override { return 0; }
  // Keeps each title so that a test can count how often presampling was announced.
  void beginProgress(const char *t) override { titles.push_back(t); }
  void endProgress() override {}
  int needsPresampling() override { return 1; }
  Vector getMinBound() override { return Vector(0, 0, lo); }
  Vector getMaxBound() override { return Vector(0, 0, hi); }
  int reservedTrue() override { return 1; }
  Vector getDisplacement(int, int, float u, float v, void *, float t) override { return Vector(0, 0, h(u, v, t)); }
  Vector getNormal(int, int, float, float, float) override { return Vector(0, 0, 1); }

  std::function<float(float, float, float)> h;
  float scale = 1.0f, lo = 0.0f, hi = 1.0f;
  std::vector<std::string> titles;
};

// The mesh primitive a face triangle belongs to: its face index is fixed.
struct DtFaceOwner : GeometryGenerator {
  int getChildIndex(GeometryGenerator *) override { return 7; }
};

// The face (0,0,0), (4,0,0), (0,4,0): face weights (u, v) are x / 4, y / 4.
const Vector kDtFace[3] = {Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0)};
const Vector kDtUp[3] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};

// Records the regions of a cut.
struct DtRegions : DisplacementSubdivCallback {
  // Unlike DtField, the edge value here has no lower limit of 1.
  explicit DtRegions(float scale) : scale(scale) {}
  void addRegion(const float[3], const Vector c[3], int asGrid) override {
    (asGrid ? grids : deferred)++;
    // The counter is raised before this test, so a sum of 1 marks the first region; only its
    // corners are kept.
    if (grids + deferred == 1)
      for (int k = 0; k < 3; k++) first[k] = c[k];
  }
  float edgeSubdivs(const Vector &a, const Vector &b) override { return std::floor((a - b).length() * scale + 1e-3f); }
  float scale;
  int grids = 0, deferred = 0;
  Vector first[3];
};

// Follows the list from its head, so the newest sub-triangle comes first. The pointers stay usable
// only until t is collapsed.
std::vector<StaticDisplacedSubTriangle *> dtSubTriangles(StaticDisplacedTriangle &t) {
  std::vector<StaticDisplacedSubTriangle *> out;
  for (StaticDisplacedSubTriangle *s = t.subTriangles.head; s; s = s->next) out.push_back(s);
  return out;
}

// A bundle of the one ray r.
struct DtBundle {
  // The ray's fields are copied into members and the bundle points at those members, so whatever
  // is written through it lands here and not in r. A copy of this struct would still point into
  // the original, and the struct must outlive every use of rays.
  explicit DtBundle(const RayHit &r)
      : o(r.origin), d(r.direction), dist(r.hitDist), prim(r.hitPrim), w{r.w0, r.w1, r.w2}, time(r.time), id(r.hitID) {
    rays = RayBundle{};
    rays.count = 1;
    rays.threadIndex = r.threadIndex;
    rays.origin = &o;
    rays.direction = &d;
    rays.time = &time;
    rays.hitDist = &dist;
    rays.hitPrim = &prim;
    rays.w0 = &w[0];
    rays.w1 = &w[1];
    rays.w2 = &w[2];
    rays.hitID = &id;
    rays.skipID = &skip;
    rays.faceIndex = &face;
    rays.faceTag = &tag;
    // The face tag and the skip tag share one variable, so a write through either pointer shows in
    // both.
    rays.skipTag = &tag;
  }
  Vector o, d;
  double dist;
  GenericPrimitive *prim;
  float w[3], time;
  int id, skip = -1, face = -1;
  uint64_t tag = ~uint64_t(0);
  RayBundle rays;
};

// The angle between a and b in radians, for vectors of any nonzero length. The clamp is needed
// because rounding can push the cosine of nearly parallel vectors just past 1, where acos returns
// NaN.
double dtAngle(const Vector &a, const Vector &b) {
  const double c = double(dotf(a, b)) / (double(a.length()) * double(b.length()));
  return std::acos(std::min(1.0, std::max(-1.0, c)));
}

} // namespace

// The cut of a triangle with unit edges: edge value = scale / 2^depth.
TEST(DisplacedTriangleCut, RegionsByEdgeValueAndDepth) {
  // Equilateral, so the three edges ask for the same value and a cut at the midpoints keeps them
  // equal.
  const Vector p[3] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0.5f, std::sqrt(3.0f) / 2.0f, 0)};
  const Vector a(1, 0, 0), b(0, 1, 0), c(0, 0, 1);
  struct Case {
    const char *name;
    float value;
    int depth, grids, deferred;
  } cases[] = {
      {"at most 16: one grid region", 16.0f, 0, 1, 0},     {"40 is cut twice", 40.0f, 0, 16, 0},
      {"600 at depth 6 goes to a child", 600.0f, 6, 0, 1}, {"600 at depth 5 is cut on", 600.0f, 5, 4096, 0},
      {"511 at depth 6 is cut on", 511.0f, 6, 1024, 0},
  };
  for (const Case &k : cases) {
    DtRegions r(k.value);
    // Each cut makes four regions and halves the edge value: 40 becomes 20, then 10, giving 4^2 =
    // 16 grids. From depth 5, 600 needs six cuts to fall to 9, giving 4^6 = 4096; from depth 6,
    // 511 needs five to fall to 15, giving 4^5 = 1024.
    subdivideRegion(r, p, a, b, c, k.depth);
    EXPECT_EQ(r.grids, k.grids) << k.name;
    EXPECT_EQ(r.deferred, k.deferred) << k.name;
  }
  DtRegions one(16.0f);
  subdivideRegion(one, p, a, b, c, 0);
  // An uncut region hands back the corners it was given, in the same order.
  EXPECT_EQ(one.first[0], a);
  EXPECT_EQ(one.first[1], b);
  EXPECT_EQ(one.first[2], c);
}

// Edge values that do not shrink with the region (an edge length of 0 or
// 1e-5 asks the most of every edge, however short) end the cut all the same:
// each cut region wants at most half of what its parent did.
TEST(DisplacedTriangleCut, EdgeValuesThatDoNotShrinkEndTheCut) {
  struct Constant : DisplacementSubdivCallback {
    explicit Constant(float v) : value(v) {}
    void addRegion(const float e[3], const Vector[3], int asGrid) override {
      (asGrid ? grids : deferred)++;
      // Tracks the values handed to addRegion, not the ones edgeSubdivs returned, so it shows the
      // limit that the cut itself applies.
      largest = std::max(largest, std::max(e[0], std::max(e[1], e[2])));
    }
    float edgeSubdivs(const Vector &, const Vector &) override { return value; }
    float value, largest = 0.0f;
    int grids = 0, deferred = 0;
  };
  const Vector p[3] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0.5f, std::sqrt(3.0f) / 2.0f, 0)};
  const Vector a(1, 0, 0), b(0, 1, 0), c(0, 0, 1);
  const struct {
    float value;
    int grids;
    float largest;
  } cases[] = {{256.0f, 256, 16.0f}, {1024.0f, 4096, 16.0f}, {17.0f, 4, 8.5f}, {std::nanf(""), 1, 1.0f}};
  for (const auto &k : cases) {
    Constant cut(k.value);
    // The limit halves at each cut: 256 reaches 16 after four cuts, hence 4^4 = 256 grids; 1024
    // needs six, hence 4096; 17 needs one and ends at 8.5. NaN is not cut at all and arrives as 1.
    subdivideRegion(cut, p, a, b, c, 0);
    EXPECT_EQ(cut.grids, k.grids) << k.value;
    EXPECT_EQ(cut.deferred, 0) << k.value;
    EXPECT_EQ(cut.largest, k.largest) << k.value;
  }
}

TEST(StaticDisplacedTriangle, ExpandReservesOnceAndBalancesItsBytes) {
  DtField field([](float, float, float) { return 0.25f; });
  DtFaceOwner owner;
  DtRaycaster rc;
  struct Case {
    float scale;
    int subs, children;
  } cases[] = {{2.5f, 1, 0}, {10.0f, 16, 0}, {38400.0f / 4.0f, 0, 4096}};
  for (const Case &k : cases) {
    // The face's edges are 4, 4 and about 5.66 long. Scale 2.5 asks for at most 14, so one region
    // is enough; scale 10 asks for 56, which two cuts bring to 14, giving 16 regions. Scale 9600
    // still asks for 600 and more after six cuts, so all 4^6 = 4096 regions become child
    // triangles.
    field.scale = k.scale;
    StaticDisplacedTriangle t;
    t.initFace(&field, kDtFace, kDtUp, &owner, 42);
    rc.forget();
    rc.reserved.clear();
    const unsigned bytes = t.expand(&rc, 0);
    ASSERT_EQ(rc.reserved.size(), 1u);
    // The reservation covers both kinds of children in a single range of ids.
    EXPECT_EQ(rc.reserved[0], k.subs + k.children);
    // The figure counts the child objects made by this call, and collapse must return the same
    // number or a running memory total would drift.
    EXPECT_EQ(bytes, unsigned(k.subs) * sizeof(StaticDisplacedSubTriangle) +
                         unsigned(k.children) * sizeof(StaticDisplacedTriangle));
    // Creation order gives ids childIdBase + 0, 1, ...; the lists register
    // the newest first, sub-triangles before child triangles.
    std::vector<int> first = rc.ids;
    ASSERT_EQ(int(first.size()), k.subs + k.children);
    for (size_t i = 0; i < first.size(); i++) {
      const int type = rc.prims[i]->getPrimitiveType();
      EXPECT_EQ(type, i < size_t(k.subs) ? primitiveStaticDisplacedSubTriangle : primitiveStaticDisplacedTriangle);
    }
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the ids must run on from childIdBase without a gap or a duplicate, which fills the
    // reserved range exactly.
    for (size_t i = 0; i < sorted.size(); i++) EXPECT_EQ(sorted[i], t.childIdBase + int(i));
    EXPECT_EQ(t.collapse(&rc, 0), bytes);
    EXPECT_EQ(rc.live, 0);
    rc.forget();
    EXPECT_EQ(t.expand(&rc, 0), bytes);
    // Ids must survive a collapse, so the second expand reuses childIdBase instead of reserving a
    // new range.
    EXPECT_EQ(rc.ids, first) << "a later expand makes the same children";
    EXPECT_EQ(rc.reserved.size(), 1u);
    EXPECT_EQ(t.collapse(&rc, 0), bytes);
  }
  // Both pools must be empty after the last collapse; a child that was unlinked but not freed
  // would show up here.
  EXPECT_EQ(StaticDisplacedSubTriangle::pool().countBlocks(), 0);
  EXPECT_EQ(StaticDisplacedTriangle::pool().countBlocks(), 0);
}

TEST(StaticDisplacedTriangle, ChildTrianglesKeepTheFaceAndItsCorners) {
  DtField field([](float, float, float) { return 0.0f; });
  // The same scale as the last case above, so every region is deferred to a child triangle.
  field.scale = 38400.0f / 4.0f;
  DtFaceOwner owner;
  DtRaycaster rc;
  StaticDisplacedTriangle t;
  t.initFace(&field, kDtFace, kDtUp, &owner, 42);
  t.expand(&rc, 0);
  for (StaticDisplacedTriangle *c = t.childTriangles.head; c; c = c->next) {
    EXPECT_EQ(c->owner, &t);
    // The parent here is itself the face triangle, so owner and faceTriangle coincide. The index 7
    // comes from DtFaceOwner, which is the parent's owner and not the child's.
    EXPECT_EQ(c->faceTriangle, &t);
    EXPECT_EQ(c->faceIndex(), 7);
    for (int k = 0; k < 3; k++) {
      const Vector w = c->corners[k];
      // A child's corners are weights on the three face corners, not positions: (0.5, 0.5, 0)
      // stands for the point (2, 0, 0).
      const Vector expected = kDtFace[0] * w.x + kDtFace[1] * w.y + kDtFace[2] * w.z;
      EXPECT_NEAR((c->P[k] - expected).length(), 0.0f, 1e-5f);
    }
  }
  t.collapse(&rc, 0);
}

// Every sub-triangle's box holds its grid vertices; a flat piece is one grid
// triangle; each sub-triangle reports its presampling once.
TEST(StaticDisplacedSubTriangle, PresampledBoxesHoldTheirGridsAndFlatPiecesAreOneTriangle) {
  const float pi = 3.14159265358979f;
  for (bool flat : {false, true}) {
    // The curved variant runs through one full sine period as u goes from 0 to 1, so heights span
    // 0 to 1; the flat one is its mean height.
    DtField field([&](float u, float, float) { return flat ? 0.5f : 0.5f + 0.5f * std::sin(2.0f * pi * u); });
    field.scale = 10.0f;
    DtFaceOwner owner;
    DtRaycaster rc;
    StaticDisplacedTriangle t;
    t.initFace(&field, kDtFace, kDtUp, &owner, 1);
    t.expand(&rc, 0);
    const std::vector<StaticDisplacedSubTriangle *> subs = dtSubTriangles(t);
    ASSERT_EQ(subs.size(), 16u);
    // Checked before any sub-triangle is expanded: the presampling already happens while the
    // parent expands.
    EXPECT_EQ(field.titles.size(), 16u);
    for (const std::string &s : field.titles) EXPECT_EQ(s, "Presampling displacement...");
    for (StaticDisplacedSubTriangle *s : subs) {
      EXPECT_EQ(s->faceIndex(), 7);
      rc.forget();
      // The grid is read between this call and the collapse below, because n and the vertices
      // belong to the expanded state.
      const unsigned bytes = s->expand(&rc, 0);
      StaticBox box;
      s->getBBox(box);
      // n counts the steps along an edge and the grid has n * n triangles: 256 for a curved piece,
      // 1 for a flat one.
      EXPECT_EQ(s->n, flat ? 1 : 16);
      EXPECT_EQ(int(rc.prims.size()), s->n * s->n);
      for (int v = 0; v < grid::vertexCount(s->n); v++)
        for (int a = 0; a < 3; a++) {
          EXPECT_LE(box.min[a], s->vertices[v][a]);
          EXPECT_GE(box.max[a], s->vertices[v][a]);
        }
      EXPECT_EQ(s->collapse(&rc, 0), bytes);
    }
    t.collapse(&rc, 0);
    EXPECT_EQ(rc.live, 0);
  }
}

// A linear height field over the face: both normal forms point along the
// analytic normal of the displaced plane.
TEST(DisplacedNormals, FiniteDifferencesOfALinearFieldGiveTheAnalyticNormal) {
  const float b = 0.8f, c = -0.4f;
  DtField field([&](float u, float v, float t) { return 0.3f + b * u + c * v + 0.1f * t; });
  field.scale = 10.0f;
  // On this face u = x / 4 and v = y / 4, so the surface is z = 0.3 + b x / 4 + c y / 4 plus a
  // term in time. Its normal is (-b / 4, -c / 4, 1) = (-0.2, 0.1, 1); the time term only lifts the
  // plane and does not tilt it.
  const Vector analytic(-b / 4.0f, -c / 4.0f, 1.0f);
  // The weights add up to 1. As the field is linear, the expected normal is the same at any point
  // of any grid triangle, so the first recorded one will do.
  const float w[3] = {0.2f, 0.3f, 0.5f};
  DtFaceOwner owner;
  DtRaycaster rc;
  {
    StaticDisplacedTriangle t;
    t.initFace(&field, kDtFace, kDtUp, &owner, 1);
    t.expand(&rc, 0);
    StaticDisplacedSubTriangle *s = t.subTriangles.head;
    rc.forget();
    s->expand(&rc, 0);
    ASSERT_FALSE(rc.prims.empty());
    RayHit ray;
    // No ray is traced: the test fills in the primitive, id and weights that a hit would leave
    // behind, and the normal methods read the hit from there.
    ray.init(Vector(0, 0, 5), Vector(0, 0, -1), 0.0, 1e18);
    ray.hitPrim = rc.prims[0];
    ray.hitID = rc.ids[0];
    ray.w0 = w[0], ray.w1 = w[1], ray.w2 = w[2];
    Vector stepped, differenced;
    // For a linear field the slope does not depend on the step, so 0.01 adds no error of its own
    // beyond rounding.
    s->getSteppedNormal(stepped, ray, 0.01f);
    DtBundle rb(ray);
    s->getNormalBundle(differenced, rb.rays);
    EXPECT_LT(dtAngle(stepped, analytic), 1e-4);
    EXPECT_LT(dtAngle(differenced, analytic), 1e-4);
    // The sub-triangle belongs to t and must give up its grid before t's collapse releases it.
    s->collapse(&rc, 0);
    t.collapse(&rc, 0);
  }
  {
    MovingDisplacedTriangle m;
    const Vector shift(1, 2, 0);
    // The shift lies in the plane of the face, so the moving face stays parallel to itself and the
    // static case's analytic normal holds at every time.
    const Vector p1[3] = {kDtFace[0] + shift, kDtFace[1] + shift, kDtFace[2] + shift};
    const float e[3] = {8.0f, 8.0f, 8.0f};
    m.init(&field, e, kDtFace, kDtUp, p1, kDtUp, 0.0f, 1.0f, 0, &owner, 3);
    rc.forget();
    // The moving triangle makes its grid triangles directly, with no level of sub-triangles in
    // between, so the recorded primitives are already the ones a ray hits.
    m.expand(&rc, 0);
    ASSERT_FALSE(rc.prims.empty());
    RayHit ray;
    // The last argument is the ray's time, 0.4, strictly inside the triangle's interval of 0 to 1.
    ray.init(Vector(0, 0, 5), Vector(0, 0, -1), 0.0, 1e18, 0.4f);
    ray.hitPrim = rc.prims[0];
    ray.hitID = rc.ids[0];
    ray.w0 = w[0], ray.w1 = w[1], ray.w2 = w[2];
    Vector stepped, differenced;
    m.getSteppedNormal(stepped, ray, 0.01f);
    DtBundle rb(ray);
    m.getNormalBundle(differenced, rb.rays);
    EXPECT_LT(dtAngle(stepped, analytic), 1e-4);
    EXPECT_LT(dtAngle(differenced, analytic), 1e-4);
    m.collapse(&rc, 0);
  }
}

// The box's interval is the triangle's own and its two boxes bound every
// grid vertex's start and motion; equal times give a still triangle.
TEST(MovingDisplacedTriangle, SampledBoxBoundsEveryVertexOverItsInterval) {
  // The v * t term makes the height change at a different rate at each v, so the grid vertices do
  // not all share one motion.
  DtField field([](float u, float v, float t) { return 0.2f * u + 0.5f * v * t + 0.1f; });
  DtFaceOwner owner;
  DtRaycaster rc;
  const Vector shift(0.5f, -1.0f, 2.0f);
  const Vector p1[3] = {kDtFace[0] + shift, kDtFace[1] + shift, kDtFace[2] + shift};
  const float e[3] = {4.0f, 5.0f, 3.0f};
  struct Case {
    float t0, t1;
  } cases[] = {{0.5f, 1.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
  for (const Case &k : cases) {
    MovingDisplacedTriangle m;
    m.init(&field, e, kDtFace, kDtUp, p1, kDtUp, k.t0, k.t1, 0, &owner, 3);
    MovingBox box;
    // Taken before the expand, so the box has to hold vertices whose grid has not been built yet.
    m.getBBox(box);
    EXPECT_EQ(box.t0, k.t0);
    EXPECT_EQ(box.t1, k.t1);
    for (int a = 0; a < 3; a++) {
      // The case with equal times has an interval of length 0; a motion divided by it would turn
      // up here as an infinity or a NaN.
      EXPECT_TRUE(std::isfinite(box.box0.min[a]) && std::isfinite(box.box0.max[a])) << k.t0 << " " << k.t1;
      EXPECT_TRUE(std::isfinite(box.box1.min[a]) && std::isfinite(box.box1.max[a])) << k.t0 << " " << k.t1;
    }
    if (k.t0 == k.t1) {
      // The end positions still differ from the start by the shift, yet with no interval to move
      // in the velocity must be exactly zero.
      EXPECT_EQ(m.Pvel[1], Vector(0, 0, 0));
    }
    rc.forget();
    const unsigned bytes = m.expand(&rc, 0);
    for (int v = 0; v < grid::vertexCount(m.n); v++)
      for (int a = 0; a < 3; a++) {
        // box0 bounds the vertices' start positions and box1 their motion vectors, so the two are
        // compared with different arrays.
        EXPECT_LE(box.box0.min[a], m.base[v][a]);
        EXPECT_GE(box.box0.max[a], m.base[v][a]);
        EXPECT_LE(box.box1.min[a], m.vel[v][a]);
        EXPECT_GE(box.box1.max[a], m.vel[v][a]);
      }
    EXPECT_EQ(m.collapse(&rc, 0), bytes);
    EXPECT_EQ(rc.live, 0);
  }
}
