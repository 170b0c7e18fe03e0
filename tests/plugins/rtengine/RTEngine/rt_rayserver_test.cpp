// The engine's ray server: its tag counter, primitive table, build answer and
// bounds, and its packet trace over the tree and the extra primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "plugins/rtengine/RTEngine/packets/ray_packet.h"
#include "plugins/rtengine/RTEngine/rt_rayserver.h"
#include "tests/support/recording_progress.h"

using namespace LUtils;

namespace rtserver {

// A sphere the core would register as a bounded primitive.
class TestSphere final : public StaticPrimitive {
public:
  TestSphere(Vector c, float r) : centre(c), radius(r) {}
  void getBBox(StaticBox &box) override {
    box.min = centre - Vector(radius, radius, radius);
    box.max = centre + Vector(radius, radius, radius);
  }
  // Ignores the split plane and gives both sides the whole box, which is looser than needed but
  // cannot lose a part of the sphere.
  void splitBBox(int, float, StaticBox &left, StaticBox &right) override {
    getBBox(left);
    getBBox(right);
  }
  // Solves the quadratic for the distance along the ray and takes the smaller root only, so a ray
  // starting inside the sphere gets no hit. For a ray from z = 10 straight down at a unit sphere
  // centred 5 below: a = 1, b = -10, c = 24, disc = 4, t = (10 - 2) / 2 = 4.
  int intersect(RayHit &ray) override {
    // Recorded before any rejection, so the tests see every query and the limit it came with, not
    // just the hits.
    ++calls;
    lastMax = ray.maxDist;
    if (ray.skipID == id) return 0;
    const Vector oc = ray.origin - centre;
    const double a = double(ray.direction.x) * ray.direction.x + double(ray.direction.y) * ray.direction.y +
                     double(ray.direction.z) * ray.direction.z;
    const double b = 2.0 * (double(oc.x) * ray.direction.x + double(oc.y) * ray.direction.y +
                            double(oc.z) * ray.direction.z);
    const double c = double(oc.x) * oc.x + double(oc.y) * oc.y + double(oc.z) * oc.z - double(radius) * radius;
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    const double t = (-b - std::sqrt(disc)) / (2 * a);
    // Written as a negated condition so that a NaN distance, as from a zero direction, is rejected
    // too. The strict comparison with hitDist keeps an earlier hit at the same distance.
    if (!(t > ray.minDist && t < ray.maxDist && t < ray.hitDist)) return 0;
    ray.hitDist = t;
    ray.hitPrim = this;
    ray.hitID = id;
    ray.w0 = 1.0f;
    ray.w1 = ray.w2 = 0.0f;
    return 1;
  }

  Vector centre;
  float radius;
  int calls = 0;
  double lastMax = 0.0;
};

// A quad of two triangles in the plane z = 0 over [-10, 10]^2, tags 1 and 2.
void addFloor(RTRayserver &rs) {
  // The triangles share the diagonal x = y. The tags come out as 1 and 2 only if the server has
  // given out none before.
  const float a[9] = {-10, -10, 0, 10, -10, 0, 10, 10, 0};
  const float b[9] = {-10, -10, 0, 10, 10, 0, -10, 10, 0};
  EXPECT_EQ(rs.addTriangle(nullptr, rs.nextTag(), a), 1);
  EXPECT_EQ(rs.addTriangle(nullptr, rs.nextTag(), b), 1);
}

// Rays straight down onto the floor from z = 10, spread over it.
std::unique_ptr<RayPacket> downRays(int n) {
  auto p = std::make_unique<RayPacket>();
  p->count = uint32_t(n);
  for (int j = 0; j < n; ++j) {
    RTRay &c = p->rays[j];
    // With 64 rays x runs from -8 to 7.75, inside the floor. Ray 32 is at x = 0, and ray 34 at x =
    // 0.5 meets the diagonal exactly.
    c.rayOrigin = Vector(-8.0f + 0.25f * float(j), 0.5f, 10.0f);
    c.rawDirection = Vector(0.0f, 0.0f, -1.0f);
    c.unitDirection = c.rawDirection;
    c.nearT = 0.0;
    c.farT = 1e18;
    // Called once the ray's fields are set; a test that changes a ray later has to call it again.
    p->copyRay(j);
  }
  return p;
}

TEST(RTRayserver, TagsCountFromOneAndRestartWithTheTree) {
  RTRayserver rs;
  EXPECT_EQ(rs.reserveTags(0), 1);
  // Reserving returns the first tag of the block. The call for 0 used none up, so this block also
  // starts at 1 and covers 1 to 5, leaving 6 as the next.
  EXPECT_EQ(rs.reserveTags(5), 1);
  EXPECT_EQ(rs.nextTag(), 6);
  EXPECT_EQ(rs.nextTag(), 7);
  TestSphere s(Vector(0, 0, 0), 1);
  EXPECT_EQ(rs.addPrimitive(&s, nullptr, 42), 1);
  EXPECT_EQ(s.id, 42);
  // Resets the tag counter and drops the table with its storage. The sphere is on the stack, so
  // the server must not delete it.
  rs.freeTree();
  EXPECT_EQ(rs.nextTag(), 1);
  EXPECT_EQ(rs.primitives().count(), 0);
  EXPECT_EQ(rs.primitives().capacity(), 0);
  // The operations the engine does not trace answer as the core expects.
  const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  EXPECT_EQ(rs.addMovingTriangle(nullptr, 1, tri, tri, 0, 1), 1);
  EXPECT_EQ(rs.addMovingPrimitive(nullptr, nullptr, 1), 1);
  EXPECT_EQ(rs.addInfinitePrimitive(nullptr, nullptr, 1), 1);
  EXPECT_EQ(rs.reserved11(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(rs.memoryInUse(), 0u);
  EXPECT_EQ(rs.raysTraced(), 0u);
}

TEST(RTRayserver, TheTableGrowsInStepsOfAThousand) {
  RTRayserver rs;
  // Held by pointer because the server is given raw addresses, which must stay valid while this
  // vector grows.
  std::vector<std::unique_ptr<TestSphere>> spheres;
  for (int i = 0; i < 1001; ++i) {
    spheres.push_back(std::make_unique<TestSphere>(Vector(0, 0, 0), 1));
    rs.addPrimitive(spheres.back().get(), nullptr, i + 1);
    // The first and the thousandth entry both fit the first block; the next one forces the step to
    // 2000.
    if (i == 0 || i == 999) {
      EXPECT_EQ(rs.primitives().capacity(), 1000);
    }
  }
  EXPECT_EQ(rs.primitives().count(), 1001);
  EXPECT_EQ(rs.primitives().capacity(), 2000);
  EXPECT_EQ(rs.primitives()[1000], spheres[1000].get());
}

TEST(RTRayserver, BuildAnswersZeroOnlyForStoredFacesAndNoTree) {
  struct Aborting : public RecordingProgress {
    int CheckForAbort() override { return 1; }
    int GetAbort() override { return 1; }
  };
  // Three points on one line, so the triangle has no area. Adding it still answers 1, yet the
  // bounds below stay empty.
  const float broken[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  struct Case {
    const char *what;
    bool faces, degenerateOnly, abort;
    int answer;
  } cases[] = {
      {"nothing stored", false, false, false, 1},
      {"only degenerate faces", false, true, false, 1},
      {"faces", true, false, false, 1},
      {"faces, aborted", true, false, true, 0},
  };
  for (const Case &c : cases) {
    RTRayserver rs;
    if (c.faces) addFloor(rs);
    if (c.degenerateOnly) {
      EXPECT_EQ(rs.addTriangle(nullptr, 1, broken), 1) << c.what;
    }
    Aborting abort;
    EXPECT_EQ(rs.build(1, 0, c.abort ? &abort : nullptr, nullptr), c.answer) << c.what;
    // Minimum x, y, z, then maximum x, y, z; the floor's flat z gives box[5] = 0.
    float box[6];
    EXPECT_EQ(rs.getBounds(box), box);
    if (c.faces && !c.abort) {
      EXPECT_EQ(box[0], -10.0f);
      EXPECT_EQ(box[4], 10.0f);
      EXPECT_EQ(box[5], 0.0f);
    } else if (!c.faces) {
      // An empty box is inverted, its minimum above its maximum, so that no real extent can be
      // mistaken for it.
      EXPECT_EQ(box[0], 1e20f) << c.what;
      EXPECT_EQ(box[3], -1e20f) << c.what;
    }
  }
}

TEST(RTRayserver, ExtraPrimitivesReplaceOnlyNearerTreeHits) {
  RTRayserver rs;
  addFloor(rs);
  TestSphere nearer(Vector(-8.0f, 0.5f, 5.0f), 1.0f); // over ray 0: hit at 4
  TestSphere farther(Vector(0.0f, 0.5f, -5.0f), 2.0f); // under the floor at ray 32
  rs.addPrimitive(&nearer, nullptr, rs.nextTag());
  rs.addPrimitive(&farther, nullptr, rs.nextTag());
  ASSERT_EQ(rs.build(1, 0, nullptr, nullptr), 1);
  auto p = downRays(64);
  // Rays 40 to 63 are filled in but lie beyond the count, so neither the ray counter nor the
  // spheres may see them.
  p->count = 40;
  rs.tracePacket(3, *p);
  EXPECT_EQ(p->threadIndex, 3);
  EXPECT_EQ(rs.raysTraced(), 40u);
  // Each extra primitive is asked once for each ray, even for rays that pass far from it.
  EXPECT_EQ(nearer.calls, 40);
  EXPECT_EQ(farther.calls, 40);
  // Ray 0 meets the sphere before the floor.
  EXPECT_DOUBLE_EQ(p->hitDistance[0], 4.0);
  EXPECT_EQ(p->hitFace[0], &nearer);
  EXPECT_EQ(p->hitTag[0], nearer.id);
  EXPECT_DOUBLE_EQ(p->rays[0].hitDistance, 4.0);
  // Ray 32 hits the floor; the sphere below it saw the floor as its limit.
  EXPECT_DOUBLE_EQ(p->hitDistance[32], 10.0);
  EXPECT_TRUE(p->hitTag[32] == 1 || p->hitTag[32] == 2);
  // lastMax keeps the limit of the latest call alone. The sphere's top is at z = -3, 13 away from
  // the origin, so a limit of 10 rules it out.
  EXPECT_DOUBLE_EQ(farther.lastMax, 10.0);
  for (int j = 0; j < 40; ++j) {
    EXPECT_EQ(p->rays[j].traced, 1) << j;
    EXPECT_EQ(p->rays[j].hitType, 1) << j;
  }
  // The counter adds up over packets and thread indices: 40 + 5.
  rs.tracePacket(0, *downRays(5));
  EXPECT_EQ(rs.raysTraced(), 45u);
}

TEST(RTRayserver, AMissFinishesTheContextAtItsFarEnd) {
  RTRayserver rs;
  addFloor(rs);
  rs.build(1, 0, nullptr, nullptr);
  auto p = downRays(2);
  p->rays[1].rawDirection = Vector(0.0f, 0.0f, 1.0f);
  // A far end unlike the 1e18 of the other ray shows that the miss distance comes from the ray
  // itself.
  p->rays[1].farT = 50.0;
  p->copyRay(1);
  rs.tracePacket(0, *p);
  EXPECT_EQ(p->hit[1], 0);
  EXPECT_EQ(p->rays[1].traced, 0);
  EXPECT_EQ(p->rays[1].hitType, 0);
  EXPECT_DOUBLE_EQ(p->rays[1].hitDistance, 50.0);
  // The miss beside it in the packet must not disturb this ray's hit.
  EXPECT_EQ(p->rays[0].hitType, 1);
}

} // namespace rtserver
