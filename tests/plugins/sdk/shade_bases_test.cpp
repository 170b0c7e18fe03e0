// Shade data and shade instances of a render instance: their interface
// answers, the shading route with and without a material, and the static and
// moving mappings against a double-precision reference.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/sdk/base_shade_data.h"
#include "plugins/sdk/base_shade_instance.h"

using namespace LUtils;
using LumoSDK::BaseInstance;
using LumoSDK::BaseShadeData;
using LumoSDK::BaseShadeInstance;
using LumoSDK::DefaultLumoShadeData;
using LumoSDK::DefaultLumoShadeInstance;
using LumoSDK::LightListInterface;
using LumoSDK::ObjectShadeInstance;

namespace {

// Base instance with fixed identity numbers, so the tests can tell where an answer came from: 41
// comes back as the render id and 17 as the object id. Each test chooses only the material, the
// BSDF, the light list and the reference transform.
class ShadeTestInstance : public BaseInstance {
public:
  ShadeTestInstance(MaterialInterface *mtl, BSDFInterface *b, Table<LightInterface *> *lights,
                    const Transform &ref = Transform(1))
      : BaseInstance(nullptr, mtl, b, 41, nullptr, lights, ref, 17) {}
};

// Counts samplers handed out and taken back, so a test can check that each loan made during
// shading is returned. Nothing is allocated: every newBSDF call returns the address of the same
// member, which stays valid as long as this object does.
class CountingBSDF : public BSDFInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  BSDFSampler *newBSDF(LumoContext &, int flags) override {
    lastFlags = flags;
    handedOut++;
    return sampler();
  }
  void deleteBSDF(LumoContext &, BSDFSampler *b) override {
    // Only the object's own sampler counts as a return. A null or foreign pointer leaves takenBack
    // as it was.
    if (b == sampler()) takenBack++;
  }
  // A sampler with nothing to shade on either side: the core's shading lets
  // the ray pass.
  struct EmptySampler : BSDFSampler {
    BRDFSampler *getBRDF(BSDFSide) override { return nullptr; }
  };
  BSDFSampler *sampler() { return &storage; }
  EmptySampler storage;
  // lastFlags starts at -1, a value no test passes, so a forwarded 0 or 6 can be told from no call
  // at all.
  int handedOut = 0, takenBack = 0, lastFlags = -1;
};

class CountingMaterial : public MaterialInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  void shade(LumoContext &) override { shaded++; }
  // The answer depends on q, so a test can see that the argument was passed through: 4 gives 41.
  // That 41 is computed here and is not the instance's render id, which happens to be the same
  // number.
  int queryInt(int q) override { return q * 10 + 1; }
  int shaded = 0;
};

// Stands for an interface attached from outside. Its id is none of those the shade data answers
// itself, so it can only be found through the list that addInterface fills.
class OtherInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return 0x12345678; }
  PluginBase *getPlugin() override { return nullptr; }
};

// Rotation about z by angle in radians with a uniform scale, followed by the offset. The three
// vectors are the matrix columns, the images of the x, y and z axes, so angle 0 and scale 1 leave
// just the move.
Transform rotScaleMove(float angle, float scale, const Vector &offs) {
  const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  return Transform(Matrix(Vector(c, s, 0.0f), Vector(-s, c, 0.0f), Vector(0.0f, 0.0f, scale)), offs);
}

// t applied to p in double.
void applyD(const Transform &t, const Vector &p, double out[3]) {
  // The first index of f picks the column and the second the component, so row r gathers component
  // r of all three columns. Each factor is widened before multiplying, which keeps float rounding
  // out of the reference.
  for (int r = 0; r < 3; r++)
    out[r] = double(t.m.f[0][r]) * p.x + double(t.m.f[1][r]) * p.y + double(t.m.f[2][r]) * p.z + t.offs[r];
}

// The tolerance is absolute and holds for each component separately, not for the length of the
// difference.
void expectNear(const Vector &v, double x, double y, double z, double tol) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST(BaseShadeData, AnswersItsThreeInterfacesAndFallsBackToItsList) {
  int token = 0;
  // The table is only an address to compare with what getLightList returns. It points at an int,
  // so nothing on this path may read through it.
  Table<LightInterface *> *lights = reinterpret_cast<Table<LightInterface *> *>(&token);
  ShadeTestInstance inst(nullptr, nullptr, lights);
  BaseShadeData sd(&inst);
  OtherInterface other;
  // The shade data has two PluginBase parts, so the cast says whose list receives the interface.
  // The lookup of 0x12345678 further down goes through the Shadeable part and must still find it.
  static_cast<LumoSDK::LumoShadeData &>(sd).addInterface(&other, 0);

  PluginBase &asShadeable = static_cast<LumoSDK::Shadeable &>(sd);
  PluginInterface *bsdfPart = asShadeable.newInterface(EXT_BSDF);
  // With several bases each interface sits at its own address inside the object. The comparison
  // checks that the matching part is returned, which callers depend on when they cast the
  // PluginInterface pointer down again.
  ASSERT_EQ(bsdfPart, static_cast<BSDFInterface *>(&sd));
  EXPECT_EQ(bsdfPart->getInterfaceID(), EXT_BSDF);
  EXPECT_STREQ(bsdfPart->getInterfaceName(), "EXT_BSDF");
  EXPECT_EQ(bsdfPart->getPlugin(), &asShadeable);

  PluginInterface *dataPart = asShadeable.newInterface(0xFFFF0002);
  ASSERT_EQ(dataPart, static_cast<DefaultLumoShadeData *>(&sd));
  EXPECT_EQ(dataPart->getInterfaceID(), 0xFFFF0002u);
  EXPECT_EQ(dataPart->getInterfaceName(), nullptr);
  EXPECT_EQ(dataPart->getPlugin(), nullptr);
  dataPart->release(); // no owner: nothing happens

  PluginInterface *lightPart = asShadeable.newInterface(0x7792B1E4);
  ASSERT_EQ(lightPart, static_cast<LightListInterface *>(&sd));
  EXPECT_EQ(lightPart->getPlugin(), nullptr);
  EXPECT_EQ(static_cast<LightListInterface *>(lightPart)->getLightList(), lights);

  // The other PluginBase part answers the same, and ids differ on all 64 bits.
  EXPECT_EQ(static_cast<LumoSDK::LumoShadeData &>(sd).newInterface(EXT_BSDF), bsdfPart);
  EXPECT_EQ(asShadeable.newInterface(0x12345678), &other);
  EXPECT_EQ(asShadeable.newInterface(0x100000000ull | EXT_BSDF), nullptr);
  // This id belongs to the shade instance's interface, so shade data must not answer it, though it
  // is one less than its own 0xFFFF0002.
  EXPECT_EQ(asShadeable.newInterface(0xFFFF0001), nullptr);

  // The ids come from the numbers ShadeTestInstance gives its base, and the secondary id repeats
  // the render id.
  DefaultLumoShadeData &ids = sd;
  EXPECT_EQ(ids.getRenderID(5), 41);
  EXPECT_EQ(ids.getSecondaryID(5), 41);
  EXPECT_EQ(ids.isVisible(5), 1);
  EXPECT_EQ(ids.getObjectID(5), 17);
  EXPECT_EQ(ids.queryMaterialInt(3), 0); // no material
  // The instance's ids are the hit's, for matte and id channels; it has no
  // material id of its own.
  LumoContext rc;
  EXPECT_EQ(ids.hasIDs(rc), 1);
  EXPECT_EQ(ids.getMaterialID(rc), 0);
  // The interface is declared after the shade data and so is destroyed first. Taking it off the
  // list here keeps the list from holding a dead pointer while sd is destroyed.
  static_cast<LumoSDK::LumoShadeData &>(sd).removeInterface(&other);
}

// Shade data whose surface information answers a face's material id (the
// context's face index + 5), as a mesh's does.
class FaceIdShadeData : public BaseShadeData, public LumoSDK::SurfaceInfoInterface {
public:
  using BaseShadeData::BaseShadeData;
  PluginInterface *newInterface(uint64_t id) override {
    // Answered before the base class is asked. The cast selects the surface information part, so
    // the pointer handed out can be cast back to that interface.
    if (id == EXT_SURFACE_INFO) return static_cast<LumoSDK::SurfaceInfoInterface *>(this);
    return BaseShadeData::newInterface(id);
  }
  // The added 5 keeps the result apart from the plain face index: face 1 gives 6 and face 4 gives
  // 9.
  int getSurfaceMtlID(const LumoContext &rc) override { return rc.hit.faceIndex + 5; }
  int getSurfaceTag(const LumoContext &) override { return 0; }
};

// The material id of a hit is its face's where the surface has faces with
// ids, with a material or only a BSDF; 0 on a surface without them.
TEST(BaseShadeData, MaterialIDIsTheFaceIdOfTheHit) {
  CountingMaterial mtl;
  CountingBSDF bsdf;
  ShadeTestInstance withMaterial(&mtl, nullptr, nullptr), bsdfOnly(nullptr, &bsdf, nullptr);
  FaceIdShadeData faces(&withMaterial), facesOfBSDF(&bsdfOnly);
  BaseShadeData plain(&withMaterial);
  // The first two rows show the id following the face, the third that no material is needed, and
  // the last that without surface information the same face 1 gives 0.
  const struct {
    DefaultLumoShadeData *data;
    int face, want;
  } cases[] = {{&faces, 1, 6}, {&faces, 4, 9}, {&facesOfBSDF, 1, 6}, {&plain, 1, 0}};
  for (const auto &c : cases) {
    LumoContext rc;
    rc.hit.faceIndex = c.face;
    EXPECT_EQ(c.data->getMaterialID(rc), c.want) << c.face;
    // Ids are reported as present even for the plain surface, so its material id of 0 is an answer
    // and not a sign that there are none.
    EXPECT_EQ(c.data->hasIDs(rc), 1);
  }
}

// Three instances walk down the order of choice: a material wins over a BSDF, a BSDF serves when
// there is no material, and with neither every call must still return.
TEST(BaseShadeData, ShadesThroughTheMaterialOrElseTheInstanceBSDF) {
  LumoContext rc;
  CountingMaterial mtl;
  CountingBSDF bsdf;

  ShadeTestInstance withMaterial(&mtl, &bsdf, nullptr);
  BaseShadeData a(&withMaterial);
  a.shade(rc);
  EXPECT_EQ(mtl.shaded, 1);
  // The instance has both, so a zero here shows that the material's shade replaces the BSDF route
  // instead of running beside it.
  EXPECT_EQ(bsdf.handedOut, 0);
  EXPECT_EQ(a.queryMaterialInt(4), 41);

  ShadeTestInstance bsdfOnly(nullptr, &bsdf, nullptr);
  BaseShadeData b(&bsdfOnly);
  // Without a material, shade borrows a sampler from the instance's BSDF and must give it back
  // before returning, hence one handed out and one taken back.
  b.shade(rc);
  EXPECT_EQ(bsdf.handedOut, 1);
  EXPECT_EQ(bsdf.takenBack, 1);
  // Called directly, newBSDF passes the flags on unchanged and leaves the return to the caller, so
  // the second count in takenBack only comes with the deleteBSDF below.
  EXPECT_EQ(b.newBSDF(rc, 6), bsdf.sampler());
  EXPECT_EQ(bsdf.lastFlags, 6);
  b.deleteBSDF(rc, bsdf.sampler());
  EXPECT_EQ(bsdf.takenBack, 2);

  ShadeTestInstance bare(nullptr, nullptr, nullptr);
  BaseShadeData c(&bare);
  EXPECT_EQ(c.newBSDF(rc, 0), nullptr);
  // Neither this call nor the shade after it has a result to compare. The check is that both come
  // back with no material, no BSDF and a null sampler.
  c.deleteBSDF(rc, nullptr);
  c.shade(rc);
  EXPECT_EQ(c.getLightList(), nullptr);
}

TEST(ShadeInterfaces, BaseDefaults) {
  // Overrides just two methods, so the others show the base behaviour. The default secondary id
  // goes through the overridden getRenderID: 2 gives 102.
  struct Ids : DefaultLumoShadeData {
    int getRenderID(int a) override { return a + 100; }
    int queryMaterialInt(int) override { return 0; }
  } ids;
  EXPECT_EQ(ids.isVisible(2), 1);
  EXPECT_EQ(ids.getObjectID(2), 0);
  EXPECT_EQ(ids.getSecondaryID(2), 102);

  struct Info : LumoSDK::SurfaceInfoInterface {
    int getSurfaceMtlID(const LumoContext &) override { return 0; }
    int getSurfaceTag(const LumoContext &) override { return 0; }
  } info;
  LumoContext rc;
  // Filled with nines so that each of the six values must really be written to match. The call
  // also returns the caller's own array.
  float box[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(info.getSurfaceBBox(box, rc), box);
  const float unit[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; i++) EXPECT_EQ(box[i], unit[i]);
  EXPECT_EQ(info.getSurfaceEdgeVisibility(rc), 7);
  EXPECT_EQ(info.getInterfaceID(), 0x77790010u);
  EXPECT_EQ(info.getPlugin(), nullptr);
}

TEST(BaseShadeInstance, AnswersItsTwoInterfacesWithoutOwner) {
  ShadeTestInstance inst(nullptr, nullptr, nullptr);
  BaseShadeInstance<0> si(0, &inst);
  PluginBase &base = si;
  PluginInterface *d = base.newInterface(0xFFFF0001);
  PluginInterface *o = base.newInterface(0x77915061);
  ASSERT_EQ(d, static_cast<DefaultLumoShadeInstance *>(&si));
  ASSERT_EQ(o, static_cast<ObjectShadeInstance *>(&si));
  EXPECT_EQ(d->getInterfaceID(), 0xFFFF0001u);
  EXPECT_EQ(o->getInterfaceID(), 0x77915061u);
  EXPECT_EQ(d->getPlugin(), nullptr);
  EXPECT_EQ(o->getPlugin(), nullptr);
  // The low 32 bits equal 0xFFFF0001, so a lookup that cut the id to 32 bits would wrongly find
  // the interface.
  EXPECT_EQ(base.newInterface(0x1FFFF0001ull), nullptr);
  EXPECT_EQ(base.newInterface(EXT_BSDF), nullptr);
}

// The moving form weights the two samples around the ray time by the real
// sample times; for even spacing that is t = time (n - 1) - j.
TEST(BaseShadeInstance, MovingBlendFollowsSampleTimes) {
  const Transform s[3] = {rotScaleMove(0.0f, 1.0f, Vector(0, 0, 0)), rotScaleMove(0.4f, 2.0f, Vector(1, 2, 3)),
                          rotScaleMove(1.1f, 0.5f, Vector(-4, 0, 5))};
  const Vector p(0.3f, -1.2f, 2.5f);
  // One ray time with the segment and weight expected for it. For times 0, 0.25, 1 and ray time
  // 0.5 the segment is 1 and the weight (0.5 - 0.25) / 0.75 = 1/3, where even spacing would give
  // 0.5 * 2 - 1 = 0. With count 2 the third time only fills the array.
  struct Case {
    double times[3];
    int count;
    double rayTime;
    // Stays at most count - 2, so that first + 1 is still a sample: ray time 1 with two samples is
    // segment 0 at weight 1, not segment 1.
    int first;   // expected segment
    double frac; // expected weight of the second sample
  } cases[] = {
      {{0.0, 0.25, 1.0}, 3, 0.5, 1, 1.0 / 3.0}, {{0.0, 0.25, 1.0}, 3, 0.125, 0, 0.5},
      {{0.0, 1.0, 0.0}, 2, 0.0, 0, 0.0},        {{0.0, 1.0, 0.0}, 2, 1.0, 0, 1.0},
      {{0.0, 1.0, 0.0}, 2, 0.5, 0, 0.5},        {{0.0, 0.5, 1.0}, 3, 0.75, 1, 0.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " time " << c.rayTime);
    ShadeTestInstance inst(nullptr, nullptr, nullptr);
    inst.compileGeometry(nullptr, s, c.times, c.count);
    BaseShadeInstance<1> si(0, &inst);
    LumoContext rc;
    rc.rayTime = c.rayTime;
    double a[3], b[3];
    // The reference moves the point by both samples and blends the results. Since the mapping is
    // linear in matrix and offset, this equals blending the transforms first, whichever way the
    // code does it.
    applyD(s[c.first], p, a);
    applyD(s[c.first + 1], p, b);
    Vector w;
    si.objectToWorldPoint(w, rc, p);
    expectNear(w, (1 - c.frac) * a[0] + c.frac * b[0], (1 - c.frac) * a[1] + c.frac * b[1],
               (1 - c.frac) * a[2] + c.frac * b[2], 1e-4);
    // Vectors blend the matrices alone.
    const Transform m0(s[c.first].m, Vector(0, 0, 0)), m1(s[c.first + 1].m, Vector(0, 0, 0));
    applyD(m0, p, a);
    applyD(m1, p, b);
    si.objectToWorldVector(w, rc, p);
    expectNear(w, (1 - c.frac) * a[0] + c.frac * b[0], (1 - c.frac) * a[1] + c.frac * b[1],
               (1 - c.frac) * a[2] + c.frac * b[2], 1e-4);
  }
}

TEST(BaseShadeInstance, StaticFormAndSingleSampleUseSampleZero) {
  const Transform s[2] = {rotScaleMove(0.7f, 2.0f, Vector(1, -2, 0.5f)), rotScaleMove(0.0f, 1.0f, Vector(9, 9, 9))};
  const double times[2] = {0.0, 1.0};
  ShadeTestInstance inst(nullptr, nullptr, nullptr);
  // Both instances get the same arrays and differ only in the count. Sample 1 lies far off at (9,
  // 9, 9), so any share of it in a result would show.
  inst.compileGeometry(nullptr, s, times, 2);
  ShadeTestInstance single(nullptr, nullptr, nullptr);
  single.compileGeometry(nullptr, s, times, 1);
  BaseShadeInstance<0> still(0, &inst);
  BaseShadeInstance<1> lone(0, &single);
  LumoContext rc;
  // A blend at this time would give sample 1 a weight of 0.9, so the results also prove that the
  // ray time is ignored.
  rc.rayTime = 0.9;
  rc.hitPoint = Vector(3.0f, 1.0f, -2.0f);
  double ref[3];
  applyD(s[0], Vector(0.5f, 0.25f, 1.0f), ref);
  for (ObjectShadeInstance *o :
       {static_cast<ObjectShadeInstance *>(&still), static_cast<ObjectShadeInstance *>(&lone)}) {
    Vector w(0.5f, 0.25f, 1.0f);
    o->objectToWorldPoint(w, rc, w); // input aliasing the output
    expectNear(w, ref[0], ref[1], ref[2], 1e-5);
    Vector back;
    o->worldToObjectPoint(back, rc, w);
    expectNear(back, 0.5, 0.25, 1.0, 1e-5);
    // The velocity starts at ones, so a call that left its output alone would fail the zero check
    // below.
    Vector obj, world, vel(1, 1, 1);
    // The hit point is taken into object space and mapped forward again, so it must come back as
    // (3, 1, -2).
    o->getObjectPoint(obj, rc);
    o->objectToWorldPoint(world, rc, obj);
    expectNear(world, 3.0, 1.0, -2.0, 1e-5);
    o->getWorldPoint(world, rc);
    // Compared exactly, because the world point is the context's hit point itself and must not
    // pick up rounding from a trip through object space.
    EXPECT_EQ(world, rc.hitPoint);
    o->getVelocity(vel, rc);
    EXPECT_EQ(vel, Vector(0.0f, 0.0f, 0.0f));
  }
}

TEST(BaseShadeInstance, PointsDirectionsAndNormalsInWorldAndReferenceSpace) {
  // Sample 0 scales x by 2 and moves; the reference space turns a quarter
  // about z and moves.
  const Transform s0(Matrix(Vector(2, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), Vector(1, 0, 0));
  const Transform ref(Matrix(Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)), Vector(0, 0, 5));
  const double times[1] = {0.0};
  ShadeTestInstance inst(nullptr, nullptr, nullptr, ref);
  inst.compileGeometry(nullptr, &s0, times, 1);
  BaseShadeInstance<0> si(0, &inst);
  LumoContext rc;
  rc.hitPoint = Vector(5.0f, 2.0f, 1.0f); // object point (2, 2, 1)
  rc.unitDirection = normalize(Vector(1.0f, 1.0f, 0.0f));
  rc.normal = normalize(Vector(1.0f, 1.0f, 0.0f));
  rc.gnormal = Vector(1.0f, 0.0f, 0.0f);
  rc.backSide = 0;

  Vector v;
  expectNear(si.getPoint(v, rc, 1), 5, 2, 1, 1e-5);
  // The object point (2, 2, 1) turns to (-2, 2, 1) in the reference space, and the move by 5 in z
  // makes it (-2, 2, 6).
  expectNear(si.getPoint(v, rc, 0), -2, 2, 6, 1e-5);
  // Object direction (1/2, 1, 0)/sqrt2: back through sample 0 it is (1, 1, 0).
  const double h = 1.0 / std::sqrt(2.0);
  expectNear(si.getDirection(v, rc, 1), h, h, 0, 1e-6);
  // The quarter turn takes the object direction (1/2, 1, 0) to (-1, 1/2, 0), whose squared length
  // is 1.25. Results are normalized, so the common factor of 1/sqrt2 drops out.
  const double q = 1.0 / std::sqrt(1.25);
  expectNear(si.getDirection(v, rc, 0), -q, 0.5 * q, 0, 1e-6);
  // Normals: the object vector goes through the normal matrix (cofactors):
  // diag(1, 2, 2) for sample 0, the quarter turn itself for the reference.
  const double r = 1.0 / std::sqrt(4.25);
  expectNear(si.getNormal(v, rc, 1), 0.5 * r, 2 * r, 0, 1e-6);
  expectNear(si.getGeomNormal(v, rc, 1), 1, 0, 0, 1e-6);
  expectNear(si.getGeomNormal(v, rc, 0), 0, 1, 0, 1e-6);
  // On the back side both normals change sign in either space, while their axes stay the same as
  // above.
  rc.backSide = 1;
  expectNear(si.getNormal(v, rc, 1), -0.5 * r, -2 * r, 0, 1e-6);
  expectNear(si.getGeomNormal(v, rc, 0), 0, -1, 0, 1e-6);
  // Any space but 0 is the world space of sample 0.
  expectNear(si.getGeomNormal(v, rc, 7), -1, 0, 0, 1e-6);
}

} // namespace
