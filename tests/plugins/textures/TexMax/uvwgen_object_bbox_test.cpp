// UVWGenObjectBBox: the box corners and centre, a flat axis, the object
// frame of a transformed instance, and the unit box and world point
// without hit information.
#include <gtest/gtest.h>

#include "lumo/shading/shade_data.h"
#include "plugins/textures/TexMax/uvwgen_object_bbox.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

// Shade data answering a chosen box.
class BoxShadeData : public PluginBase, public LumoSDK::SurfaceInfoInterface {
public:
  // The cast matters: with two base classes the interface sits at its own address inside the
  // object, so a plain this would not do for it. Other ids go to PluginBase.
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_SURFACE_INFO ? static_cast<LumoSDK::SurfaceInfoInterface *>(this) : PluginBase::newInterface(id);
  }
  int getSurfaceMtlID(const LumoContext &) override { return 0; }
  int getSurfaceTag(const LumoContext &) override { return 0; }
  // Writes six floats, so out must have room for them: the three minima first, then the three
  // maxima.
  float *getSurfaceBBox(float *out, const LumoContext &) override {
    for (int i = 0; i < 6; i++) out[i] = box[i];
    return out;
  }
  // From (−1, 0, 2) to (3, 2, 4), so the extents are 4, 2 and 2. The unequal sides show up any
  // mix-up of the axes.
  float box[6] = {-1.0f, 0.0f, 2.0f, 3.0f, 2.0f, 4.0f};
};

// A shade instance whose object space is world space scaled by 2 and moved
// by (1, 2, 3): object = (world − offs) / 2.
class ScaledInstance : public PluginBase, public ObjectShadeInstance {
public:
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_OBJECT_SHADE_INSTANCE_ID ? static_cast<ObjectShadeInstance *>(this) : PluginBase::newInterface(id);
  }
  // Derived from the hit point by the same mapping, so the two ways to the object point cannot
  // disagree.
  Vector &getObjectPoint(Vector &out, const LumoContext &rc) override {
    return worldToObjectPoint(out, rc, rc.hitPoint);
  }
  // Directions only scale; the offset applies to points alone.
  Vector &worldToObjectVector(Vector &out, const LumoContext &, const Vector &v) override { return out = v * 0.5f; }
  Vector &worldToObjectPoint(Vector &out, const LumoContext &, const Vector &p) override {
    return out = (p - offs) * 0.5f;
  }
  Vector &objectToWorldVector(Vector &out, const LumoContext &, const Vector &v) override { return out = v * 2.0f; }
  // The exact inverse of worldToObjectPoint: first scaled by 2, then moved by offs.
  Vector &objectToWorldPoint(Vector &out, const LumoContext &, const Vector &p) override {
    return out = p * 2.0f + offs;
  }
  Vector &getVelocity(Vector &out, const LumoContext &) override { return out = Vector(0.0f, 0.0f, 0.0f); }
  Vector &getWorldPoint(Vector &out, const LumoContext &rc) override { return out = rc.hitPoint; }
  Vector offs{1.0f, 2.0f, 3.0f};
};

// The order of the members matters: desc takes the address of table and gen is made from desc.
// They are built in this order and destroyed in reverse.
struct BBoxGen {
  LumoSDK::TableOf<UVWGenObjectBBox> table;
  UserPluginDesc<UVWGenObjectBBox> desc{"UVWGenObjectBBoxFixture", 0x77F1FFF1, &table, {EXT_LUMO_PLUGIN}};
  std::unique_ptr<UVWGenObjectBBox> gen{make<UVWGenObjectBBox>(desc)};
};

// Starts valid at false, so the generator itself has to set it. The UVW point is the offset of the
// returned transform.
Vector rawUVW(UVWGenObjectBBox &gen, const LumoContext &rc) {
  bool valid = false;
  const Transform T = gen.getRawUVWTransform(rc, valid);
  EXPECT_TRUE(valid);
  return T.offs;
}

void expectUVW(const Vector &a, float x, float y, float z) {
  EXPECT_NEAR(a.x, x, 1e-5f);
  EXPECT_NEAR(a.y, y, 1e-5f);
  EXPECT_NEAR(a.z, z, 1e-5f);
}

TEST(UVWGenObjectBBox, CornersAndCentreOfTheGeometryBox) {
  BBoxGen g;
  BoxShadeData data;
  FixtureContext rc;
  // Passed as its PluginBase part, whose newInterface gives access to the box.
  rc.hitSurfaceData = static_cast<PluginBase *>(&data);
  rc.hitPoint = Vector(-1.0f, 0.0f, 2.0f);
  expectUVW(rawUVW(*g.gen, rc), 0.0f, 0.0f, 0.0f);
  rc.hitPoint = Vector(3.0f, 2.0f, 4.0f);
  expectUVW(rawUVW(*g.gen, rc), 1.0f, 1.0f, 1.0f);
  // The middle of the box: (1 + 1) / 4, 1 / 2 and (3 − 2) / 2 are all 0.5.
  rc.hitPoint = Vector(1.0f, 1.0f, 3.0f);
  expectUVW(rawUVW(*g.gen, rc), 0.5f, 0.5f, 0.5f);
  // Each row of the basis is the world axis over the box's extent.
  bool valid = true;
  const Transform T = g.gen->getRawUVWTransform(rc, valid);
  EXPECT_FLOAT_EQ(T.m[0].x, 0.25f);
  EXPECT_FLOAT_EQ(T.m[1].y, 0.5f);
  EXPECT_FLOAT_EQ(T.m[2].z, 0.5f);
  EXPECT_EQ(T.m[0].y, 0.0f);
}

TEST(UVWGenObjectBBox, FlatAxisGivesZeroAndAZeroRow) {
  BBoxGen g;
  BoxShadeData data;
  // Minimum and maximum z are both 7, so the extent is 0. The hit point at z = 9 lies off that
  // plane, where (9 − 7) / 0 would be infinite.
  data.box[2] = data.box[5] = 7.0f;
  FixtureContext rc;
  rc.hitSurfaceData = static_cast<PluginBase *>(&data);
  rc.hitPoint = Vector(1.0f, 1.0f, 9.0f);
  bool valid = true;
  const Transform T = g.gen->getRawUVWTransform(rc, valid);
  EXPECT_EQ(T.offs.z, 0.0f);
  // The z parts of the three basis vectors together say how the third coordinate changes, so all
  // of them must be 0 for the flat axis.
  for (int c = 0; c < 3; c++) EXPECT_EQ(T.m[c].z, 0.0f) << c;
  // The other axes are still mapped as usual: (1 + 1) / 4 = 0.5.
  EXPECT_NEAR(T.offs.x, 0.5f, 1e-6f);
}

TEST(UVWGenObjectBBox, ObjectFrameOfATransformedInstance) {
  BBoxGen g;
  BoxShadeData data;
  ScaledInstance inst;
  FixtureContext rc;
  rc.hitSurfaceData = static_cast<PluginBase *>(&data);
  rc.setShadeInstance(&inst);
  // The first point becomes (0, 0, 2) in object space and gives (0.25, 0, 0). The last becomes
  // (−2.5, −1, −1), outside the box, and gives (−0.375, −0.5, −1.5): coordinates are not clamped.
  for (const Vector &world : {Vector(1.0f, 2.0f, 7.0f), Vector(3.0f, 5.0f, 9.0f), Vector(-4.0f, 0.0f, 1.0f)}) {
    rc.hitPoint = world;
    const Vector obj = (world - inst.offs) * 0.5f;
    expectUVW(rawUVW(*g.gen, rc), (obj.x + 1.0f) / 4.0f, obj.y / 2.0f, (obj.z - 2.0f) / 2.0f);
  }
  bool valid = true;
  // The world-to-object scale of 0.5 enters the basis as well: 0.5 / 4 = 0.125.
  const Transform T = g.gen->getRawUVWTransform(rc, valid);
  // A box of extent 4 along x: the x row is a quarter of the object row.
  EXPECT_FLOAT_EQ(T.m[0].x, 0.125f);
}

TEST(UVWGenObjectBBox, WithoutHitInformationTheWorldPointInTheUnitBox) {
  BBoxGen g;
  FixtureContext rc;
  // Neither surface data nor an instance is set. A box from 0 to 1 leaves the point as it is, and
  // the z of 2 shows that it is not clamped to that box.
  rc.hitPoint = Vector(0.25f, 0.5f, 2.0f);
  expectUVW(rawUVW(*g.gen, rc), 0.25f, 0.5f, 2.0f);
}

} // namespace
