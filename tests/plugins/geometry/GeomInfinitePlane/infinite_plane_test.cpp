// The infinite plane: its crossing test and misses, the hit record of the
// default plane, placements that scale unevenly, several placements of one
// plug-in, bundle rays, and the plug-in through the core.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plugins/geometry/GeomInfinitePlane/infinite_plane_instance.h"
#include "plugins/sdk/base_instance.h"
#include "tests/support/mesh_render_fixture.h"

using namespace meshrender;

namespace {

// Both bounds are passed on as given, even reversed or NaN. Tests that need another nearest
// distance or skip id overwrite those fields afterwards.
RayHit planeRay(const Vector &o, const Vector &d, double a, double b) {
  RayHit r;
  r.init(o, d, a, b, 0.0f, 0);
  return r;
}

// A one-ray bundle of r, as the camera sampler would hand it over.
struct PlaneBundle {
  // The ray sits in slot 1, and slot 0 holds a different one, so code that reads the first slot
  // instead of the ray's own gives a wrong record. The bundle refers to this object's arrays; a
  // copied PlaneBundle would still point into the original.
  Vector origin[2], direction[2];
  double minDist[2], maxDist[2], hitDist[2];
  float time[2] = {0.0f, 0.0f};
  GenericPrimitive *hitPrim[2] = {nullptr, nullptr};
  float w0[2] = {}, w1[2] = {}, w2[2] = {};
  int hitID[2] = {-1, -1}, skipID[2] = {-1, -1}, faceIndex[2] = {-1, -1};
  uint64_t faceTag[2] = {}, skipTag[2] = {~0ull, ~0ull};
  RayBundle bundle;
  explicit PlaneBundle(const RayHit &r)
      : origin{Vector(7, 7, 7), r.origin}, direction{Vector(0, 1, 0), r.direction}, minDist{0, r.minDist},
        maxDist{1, r.maxDist}, hitDist{1, r.hitDist}, bundle{2,       1,     0,       origin,    direction, minDist,
                                                             maxDist, time,  hitDist, hitPrim,   w0,        w1,
                                                             w2,      hitID, skipID,  faceIndex, faceTag,   skipTag} {
    // Carries over the hit that was already found, so r must have been through intersect() before
    // the bundle is made from it.
    hitPrim[1] = r.hitPrim;
    hitID[1] = r.hitID;
  }
};

// The distance along o + t d to the plane through p with normal n, in double.
double analyticPlane(const Vector &o, const Vector &d, const Vector &p, const Vector &n) {
  // t = (p - o).n / (d.n), where the length of n cancels out. From (0, 0, 5) straight down to the
  // plane z = 0 this is -5 / -1 = 5. A direction parallel to the plane would divide by zero, so
  // callers pass rays that cross it.
  const double num = (double(p.x) - o.x) * n.x + (double(p.y) - o.y) * n.y + (double(p.z) - o.z) * n.z;
  return num / (double(d.x) * n.x + double(d.y) * n.y + double(d.z) * n.z);
}

// The three vectors have unit length and are perpendicular to one another for whatever angle is
// given (0.6 and 0.8 satisfy 0.36 + 0.64 = 1), so the matrix turns the plane without scaling it.
Transform planeRotation(float angle, const Vector &offset) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Transform(Matrix(Vector(c, s, 0), Vector(-s * 0.6f, c * 0.6f, 0.8f), Vector(s * 0.8f, -c * 0.8f, 0.6f)),
                   offset);
}

} // namespace

// The rows fix the edges of the test. Both ends of the segment are exclusive: with the plane at
// distance 5, bounds 0 to 5 and 5 to 10 both miss, while reversed bounds still hit. A crossing
// must be strictly nearer than the nearest one so far, and a normal of length 3 gives the same
// distance as a unit one.
TEST(InfinitePlane, CrossingsAndMisses) {
  // Ordered comparisons with NaN are false, so this row requires that a failed comparison ends as
  // a miss and not as a hit.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *name;
    Vector normal, origin, dir;
    double a, b, nearest;
    int skip;
    int hit;
    double t;
  };
  const Vector z(0, 0, 1), down(0, 0, -1);
  const Case cases[] = {
      {"from above", z, Vector(0, 0, 5), down, 0, 10, 10, -1, 1, 5},
      {"from below", z, Vector(0, 0, -5), Vector(0, 0, 1), 0, 10, 10, -1, 1, 5},
      {"bounds reversed", z, Vector(0, 0, 5), down, 10, 0, 10, -1, 1, 5},
      {"segment ends on the plane", z, Vector(0, 0, 5), down, 0, 5, 10, -1, 0, 0},
      {"segment starts on the plane", z, Vector(0, 0, 5), down, 5, 10, 10, -1, 0, 0},
      {"segment lies in the plane", z, Vector(0, 0, 0), Vector(1, 0, 0), 0, 10, 10, -1, 0, 0},
      {"both ends on one side", z, Vector(0, 0, 5), down, 0, 4, 10, -1, 0, 0},
      {"equal skip id", z, Vector(0, 0, 5), down, 0, 10, 10, 3, 0, 0},
      {"beyond 1e8", z, Vector(0, 0, 2e8f), down, 0, 1e9, 1e9, -1, 0, 0},
      {"not nearer than the nearest", z, Vector(0, 0, 5), down, 0, 10, 5, -1, 0, 0},
      {"zero normal", Vector(0, 0, 0), Vector(0, 0, 5), down, 0, 10, 10, -1, 0, 0},
      {"NaN bound", z, Vector(0, 0, 5), down, nan, 10, 10, -1, 0, 0},
      {"long normal", Vector(0, 0, 3), Vector(0, 0, 5), down, 0, 10, 10, -1, 1, 5},
  };
  for (const Case &c : cases) {
    PlanePrimitive plane;
    plane.normal = c.normal;
    // The id matters in two rows' worth of behaviour: a hit copies it to hitID, and a ray whose
    // skip id is also 3 passes through the plane.
    plane.id = 3;
    RayHit r = planeRay(c.origin, c.dir, c.a, c.b);
    // Written after init() so that the row's own nearest distance and skip id are the ones in
    // force.
    r.hitDist = c.nearest;
    r.skipID = c.skip;
    EXPECT_EQ(plane.intersect(r), c.hit) << c.name;
    if (c.hit) {
      EXPECT_NEAR(r.hitDist, c.t, 1e-12) << c.name;
      EXPECT_EQ(r.hitPrim, &plane) << c.name;
      EXPECT_EQ(r.hitID, 3) << c.name;
    } else {
      // A miss must leave the hit primitive null, so that a caller can tell from the ray alone
      // that nothing was found.
      EXPECT_EQ(r.hitPrim, nullptr) << c.name;
    }
  }
}

// Checks the record field by field for a single ray, then requires the bundle path to give the
// same values for the same hit.
TEST(InfinitePlane, DefaultPlaneRecordAndTheSameForABundleRay) {
  const ObjectPlane given{Vector(0, 0, 0), Vector(0, 0, 1)};
  InfinitePlaneInstance inst(&given, nullptr, nullptr, 0, nullptr, nullptr, Transform(1), 0);
  const Transform id(1);
  const double time = 0.0;
  inst.compileGeometry(nullptr, &id, &time, 1);
  // The test writes the owner and id that registration would give the plane, hence the cast; both
  // are set before the ray is traced.
  auto &plane = const_cast<PlanePrimitive &>(inst.worldPlane());
  plane.owner = static_cast<GeometryGenerator *>(&inst);
  plane.id = 9;
  RayHit r = planeRay(Vector(0, 0, 5), Vector(0, 0, -1), 0, 10);
  ASSERT_EQ(plane.intersect(r), 1);
  IntersectionData rec;
  ASSERT_EQ(plane.fillHit(r, rec), 1);
  EXPECT_EQ(rec.distance, 5.0);
  EXPECT_EQ(rec.point, Vector(0, 0, 0));
  EXPECT_EQ(rec.normal, Vector(0, 0, 1));
  EXPECT_EQ(rec.gnormal, Vector(0, 0, 1));
  EXPECT_EQ(rec.primitiveIndex, 9);
  EXPECT_EQ(rec.primitive, &plane);
  EXPECT_EQ(rec.faceIndex, 0);
  // The hit is at the object's origin, so u and v are 0 and the first weight is 1. The base
  // triangle (0,0,0), (1,0,0), (0,1,0) makes weights 1 and 2 plain x and y in the plane.
  const float weights[3] = {1, 0, 0}, base[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (int k = 0; k < 3; k++) EXPECT_EQ(rec.weights[k], weights[k]) << k;
  for (int k = 0; k < 9; k++) EXPECT_EQ(rec.baseTriangle[k], base[k]) << k;
  EXPECT_NE(rec.shadeData, nullptr);
  EXPECT_NE(rec.shadeInstance, nullptr);
  EXPECT_NE(rec.lumoShadeData, nullptr);

  // Built from r after its intersect() call, since the bundle copies the hit primitive and id.
  PlaneBundle b(r);
  IntersectionData fromBundle;
  ASSERT_EQ(plane.fillHitBundle(b.bundle, fromBundle), 1);
  EXPECT_EQ(fromBundle.distance, rec.distance);
  EXPECT_EQ(fromBundle.point, rec.point);
  EXPECT_EQ(fromBundle.normal, rec.normal);
  EXPECT_EQ(fromBundle.gnormal, rec.gnormal);
  EXPECT_EQ(fromBundle.primitiveIndex, rec.primitiveIndex);
  EXPECT_EQ(fromBundle.shadeData, rec.shadeData);
  EXPECT_EQ(fromBundle.shadeInstance, rec.shadeInstance);
  for (int k = 0; k < 3; k++) EXPECT_EQ(fromBundle.weights[k], rec.weights[k]);
  for (int k = 0; k < 9; k++) EXPECT_EQ(fromBundle.baseTriangle[k], rec.baseTriangle[k]);
  Vector n;
  EXPECT_EQ(plane.getGeomNormalBundle(n, b.bundle), Vector(0, 0, 1));

  // The instance answers the shading parts and nothing else.
  for (uint64_t iid : {EXT_MAPPED_SURFACE, EXT_BSDF, EXT_DEFAULT_LUMO_SHADE_DATA, EXT_OBJECT_SHADE_INSTANCE,
                       EXT_DEFAULT_LUMO_SHADE_INSTANCE, EXT_LIGHT_LIST})
    EXPECT_NE(inst.newInterface(iid), nullptr) << std::hex << iid;
  EXPECT_EQ(inst.newInterface(EXT_LUMO_PLUGIN), nullptr);
  EXPECT_EQ(inst.newInterface(EXT_INVERT_MAPPING), nullptr);
}

// A scale that differs by axis doesn't carry a normal along with its plane, so the expected
// direction comes from the inverse transpose, while the expected length is that of the matrix
// times the normal.
TEST(InfinitePlane, PlacementsKeepThePlanePerpendicular) {
  const ObjectPlane given{Vector(0.3f, -0.2f, 0.5f), Vector(0.2f, 0.1f, 1.0f)};
  struct Case {
    const char *name;
    Transform tm;
  };
  const Transform rot = planeRotation(0.7f, Vector(0.5f, -1.0f, 2.0f));
  // For the normal (0.2, 0.1, 1) the matrix itself gives (0.6, 0.1, 0.25), but the true
  // perpendicular is along (0.067, 0.1, 4). This is the placement where the two directions part.
  const Transform squash(Matrix(Vector(3, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0.25f)), Vector(0, 0, 0));
  const Case cases[] = {
      {"identity", Transform(1)},
      {"rotation", rot},
      {"uniform scale 2", Transform(Matrix(Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)), Vector(0, 0, 1))},
      {"uneven scale, then rotation", rot * squash},
      {"mirror", Transform(Matrix(Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), Vector(1, 0, 0))},
  };
  for (const Case &c : cases) {
    InfinitePlaneInstance inst(&given, nullptr, nullptr, 0, nullptr, nullptr, Transform(1), 0);
    const double time = 0.0;
    inst.compileGeometry(nullptr, &c.tm, &time, 1);
    // Compiling again places the plane from the plug-in's values, not from
    // where the last compile left it.
    inst.compileGeometry(nullptr, &c.tm, &time, 1);
    auto &plane = const_cast<PlanePrimitive &>(inst.worldPlane());
    // Registration gives the id; a ray skips id -1 otherwise.
    plane.id = 1;
    // The analytic world plane: through tm(origin), normal along the inverse
    // transpose of the matrix.
    const Vector p = c.tm * given.origin;
    const Vector nDir = c.tm.m.inverse().transposed() * given.normal;
    const Vector carried = c.tm.m * given.normal;
    EXPECT_NEAR(plane.normal.length(), carried.length(), 1e-5 * carried.length()) << c.name;
    // The cross product's length is the product of both lengths times the sine of the angle
    // between them, so the bound limits that sine to 1e-5 whatever the scale.
    const Vector cr = crossf(plane.normal, nDir);
    EXPECT_NEAR(cr.length(), 0.0f, 1e-5f * plane.normal.length() * nDir.length()) << c.name;
    // For rotations, uniform scales and mirrors the matrix already gives the right direction, so
    // the normal must equal the carried one exactly.
    if (std::string(c.name) != "uneven scale, then rotation") {
      EXPECT_EQ(plane.normal, carried) << c.name;
    }
    for (int i = 0; i < 8; i++) {
      const Vector o(float(i) * 0.7f - 2.0f, 3.0f - float(i) * 0.4f, 6.0f);
      const Vector d(0.1f * float(i % 3) - 0.1f, 0.05f, -1.0f);
      // A t of zero or less means the plane lies behind the ray's start, and the ray must then
      // miss.
      const double t = analyticPlane(o, d, p, nDir);
      RayHit r = planeRay(o, d, 0.0, 1e6);
      ASSERT_EQ(plane.intersect(r), t > 0 ? 1 : 0) << c.name << " " << i;
      if (t > 0) {
        EXPECT_NEAR(r.hitDist, t, 1e-4 * t) << c.name << " " << i;
      }
    }
  }
}

TEST(InfinitePlane, LibraryThroughTheCore) {
  MeshScene s;
  Plugin *plane = s.manager->newPlugin("GeomInfinitePlane", nullptr, 0);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->getPluginDesc()->getPluginID(), 0x7792FE47u);
  auto *lumo = static_cast<LumoPluginInterface *>(plane->newInterface(EXT_LUMO_PLUGIN));
  ASSERT_NE(lumo, nullptr);
  LumoPluginParameter *origin = lumo->getParameter("origin");
  LumoPluginParameter *normal = lumo->getParameter("normal");
  ASSERT_NE(origin, nullptr);
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(origin->getVector(0, 0.0), Vector(0, 0, 0));
  EXPECT_EQ(normal->getVector(0, 0.0), Vector(0, 0, 1));
  EXPECT_EQ(plane->newInterface(EXT_MESH_INFO), nullptr);

  // Two placements of the one plug-in: a ground plane lowered by 1 and a
  // rotated one; each keeps its own plane, frame after frame.
  const Transform lowered(Matrix(1), Vector(0, 0, -1));
  // Placed far below so that rays from above meet the lowered plane first; the tilted one is
  // reached by starting underneath it.
  const Transform tilted = planeRotation(0.4f, Vector(0, 0, -30));
  s.addNode(plane, {lowered});
  s.addNode(plane, {tilted});
  // The second frame repeats the checks, so a placement applied on top of the last frame's result
  // would show as a wrong distance.
  for (int frame = 0; frame < 2; frame++) {
    ASSERT_EQ(s.begin(), 1);
    const float h = 3.0f;
    for (float theta : {0.0f, 0.3f, 1.0f}) {
      // From height h above the lowered plane, at angle theta from straight down.
      const Vector o(0.2f, 0.1f, h - 1.0f), d(std::sin(theta), 0.0f, -std::cos(theta));
      const Trace t = s.trace(o, d);
      ASSERT_EQ(t.hit, 1) << theta;
      // The slanted distance is h / cos(theta): for theta = 1 that is 3 / 0.5403 = 5.55.
      EXPECT_NEAR(t.distance, h / std::cos(theta), 1e-4 * h / std::cos(theta)) << theta;
      EXPECT_EQ(t.record.normal, Vector(0, 0, 1));
      // u, v are the object-space x and y of the hit point.
      const Vector local = lowered.inverse() * t.record.point;
      EXPECT_NEAR(t.record.weights[1], local.x, 1e-5);
      EXPECT_NEAR(t.record.weights[2], local.y, 1e-5);
    }
    // From below the lowered plane, the tilted one.
    const Vector o(0.5f, 0.5f, -2.0f), d(0.1f, 0.2f, -1.0f);
    const Vector nDir = tilted.m.inverse().transposed() * Vector(0, 0, 1);
    // The plug-in's default plane passes through its own origin, so the placement's offset is a
    // point on the tilted plane. The ray starts at z = -2, already under the lowered plane at z =
    // -1, and crosses after about 23 units.
    const double expect = analyticPlane(o, d, tilted.offs, nDir);
    ASSERT_GT(expect, 0.0);
    const Trace t = s.trace(o, d);
    ASSERT_EQ(t.hit, 1);
    EXPECT_NEAR(t.distance, expect, 1e-4 * expect) << frame;
    s.end();
  }
}

TEST(InfinitePlane, RenderedGroundPlaneDepthFollowsTheViewAngle) {
  const float h = 2.5f;
  for (float theta : {0.0f, 0.5f, 1.1f}) {
    // The host and the node's descriptor outlive the set-up that uses them.
    LumoPluginHost host;
    TestNodeDesc nodeDesc;
    // An odd image size gives a middle pixel, (4, 4), that looks along the camera's axis.
    render_fixtures::RenderSetup s(9, 9, 9, 1);
    s.fdata.fov = 0.7853982f;
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_GeomInfinitePlane.so";
    ASSERT_NE(s.manager->loadLibrary(path.c_str(), &host, nullptr), nullptr);
    s.manager->registerPluginDesc(&nodeDesc, nullptr);
    Plugin *plane = s.manager->newPlugin("GeomInfinitePlane", nullptr, 0);
    auto *node = static_cast<TestNode *>(s.manager->newPlugin("TestMeshNode", nullptr, 0));
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(node, nullptr);
    node->geometry = plane;
    // The camera at height h, its axis tilted theta away from straight down.
    const float c = std::cos(theta), sn = std::sin(theta);
    // The camera looks along its own -z, which this matrix turns to (0, sin(theta), -cos(theta));
    // at theta = 0 that is straight down.
    s.fdata.camToWorld = Transform(Matrix(Vector(1, 0, 0), Vector(0, c, sn), Vector(0, -sn, c)), Vector(0, 0, h));
    // Kept in step with camToWorld, since the two are separate fields and nothing here derives one
    // from the other.
    s.fdata.worldToCam = s.fdata.camToWorld.inverse();
    EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1})) << theta;
    Color z;
    ASSERT_TRUE(s.vfb->getPixel(117, 4, 4, z));
    // The stored value is negative ahead of the camera, so its sign is turned first. At theta =
    // 1.1 the expected depth is 2.5 / 0.4536 = 5.51.
    EXPECT_NEAR(-z.r, h / c, 1e-4 * h / c) << theta;
    // The node goes first because it points to the plane, then the remaining plug-ins, then the
    // descriptors. The library is unloaded last, once no plug-in that runs its code is left.
    s.manager->deletePlugin(node);
    s.manager->deleteAll();
    s.manager->unregisterAllDescs(nullptr);
    s.manager->unloadAll(&host);
  }
}
