// UVWGenEnvironment: the table of named mappings at known directions, the
// case-sensitive name lookup, wrap and crop, the screen mapping's transform
// and the footprints.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugins/misc/uvwgen_fixtures.h"

namespace {

using namespace uvwgen_fixtures;

// Each test gets a fresh scene and plug-in, chooses a mapping by name, starts the scene, asks the
// generator and stops the scene. A parameter is set before start(), so the values under test are
// in place when the render hooks run.
class EnvironmentTest : public ::testing::Test {
protected:
  void SetUp() override {
    scene.load("UVWGenEnvironment");
    plugin = scene.create("UVWGenEnvironment");
    ASSERT_NE(plugin, nullptr);
    gen = GenScene::gen(plugin);
    ASSERT_NE(gen, nullptr);
  }
  // The ASSERT inside leaves this helper and not the calling test, so a test goes on after a
  // parameter was refused.
  void mapping(const char *name) { ASSERT_EQ(scene.set(plugin, new DefStringParam("mapping_type", name)), 1); }
  void setInt(const char *name, int v) { ASSERT_EQ(scene.set(plugin, new DefIntParam(name, v)), 1); }
  // Both direction fields get d as it stands, without normalising, which lets a test pass in (0,
  // 3, 0) or the zero vector.
  LumoContext along(const Vector &d) {
    LumoContext rc = scene.context();
    rc.unitDirection = rc.rawDirection = d;
    return rc;
  }
  Vector uvw(const LumoContext &rc, bool &valid) { return gen->getUVW(rc, valid); }

  GenScene scene;
  Plugin *plugin = nullptr;
  UVWGenInterface *gen = nullptr;
};

TEST_F(EnvironmentTest, TheMappingsAtKnownDirections) {
  struct Case {
    const char *mapping;
    Vector direction;
    float u, v;
  };
  // The cubic values are cell centres of a cross three cells wide and four tall: +x gives 2.5/3
  // and 2.5/4 = 0.625, +z gives 1.5/3 and 3.5/4 = 0.875, -z gives 1.5/3 and 1.5/4 = 0.375. The
  // spherical v runs from 0 at -z through 0.5 at the horizon to 1 at +z.
  const Case cases[] = {
      {"spherical", Vector(1.0f, 0.0f, 0.0f), 1.0f, 0.5f},
      {"spherical", Vector(0.0f, 1.0f, 0.0f), 0.75f, 0.5f},
      {"spherical", Vector(0.0f, 0.0f, 1.0f), 1.0f, 1.0f},
      {"spherical", Vector(0.0f, 0.0f, -1.0f), 1.0f, 0.0f},
      {"angular", Vector(0.0f, 1.0f, 0.0f), 0.5f, 0.5f},
      {"angular", Vector(0.0f, -1.0f, 0.0f), 0.5f, 0.5f},
      {"angular", Vector(1.0f, 0.0f, 0.0f), 0.75f, 0.5f},
      {"cubic", Vector(0.0f, 0.0f, 1.0f), 0.5f, 0.875f},
      {"cubic", Vector(0.0f, 0.0f, -1.0f), 0.5f, 0.375f},
      {"cubic", Vector(1.0f, 0.0f, 0.0f), 2.5f / 3.0f, 0.625f},
      {"mirror_ball", Vector(0.0f, 1.0f, 0.0f), 0.5f, 0.5f},
      {"max_spherical", Vector(0.0f, -1.0f, 0.0f), 0.5f, 0.5f},
      {"spherical_lumo", Vector(0.0f, 1.0f, 0.0f), 0.75f, 0.5f},
      {"max_cylindrical", Vector(0.0f, 0.0f, -1.0f), 0.5f, 0.0f},
      {"max_cylindrical", Vector(0.0f, -1.0f, 0.0f), 0.5f, 0.5f},
      {"max_shrink_wrap", Vector(0.0f, 0.0f, -1.0f), 1.0f, 0.5f},
      {"max_shrink_wrap", Vector(0.0f, 0.0f, 1.0f), 0.5f, 0.5f},
      // Unnormalised input is normalised first; a zero direction has no cube
      // face and lands in the middle of the cross.
      {"spherical", Vector(0.0f, 3.0f, 0.0f), 0.75f, 0.5f},
      {"cubic", Vector(0.0f, 0.0f, 0.0f), 0.5f, 0.625f},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.mapping << " " << k.direction.x << "," << k.direction.y << ","
                                    << k.direction.z);
    mapping(k.mapping);
    scene.start();
    // Starting from false shows that getUVW itself sets the flag.
    bool valid = false;
    const Vector r = uvw(along(k.direction), valid);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(r.x, k.u, 1e-5f);
    EXPECT_NEAR(r.y, k.v, 1e-5f);
    EXPECT_EQ(r.z, 0.0f);
    scene.stop();
  }
  // Warnings pile up over the starts of one scene, so this one check covers all the rounds above.
  EXPECT_TRUE(scene.warnings().empty());
}

TEST_F(EnvironmentTest, NamesAreCaseSensitiveAndANullNameIsUnknown) {
  mapping("Spherical");
  scene.start();
  bool valid = false;
  Vector r = uvw(along(Vector(1.0f, 0.0f, 0.0f)), valid);
  // The result for an unknown name is the fixed vector (0, 1, 0). Here the direction is +x, so the
  // answer cannot be the direction handed back.
  EXPECT_EQ(r, Vector(0.0f, 1.0f, 0.0f));
  ASSERT_EQ(scene.warnings().size(), 1u);
  EXPECT_EQ(scene.warnings()[0], "[UVWGenEnvironment] Unknown mapping type \"Spherical\"\n");
  scene.stop();
  // A name with a format in it is only printed.
  mapping("%s%n");
  scene.start();
  // The list still holds the warning of the first start, hence back() instead of an index.
  EXPECT_EQ(scene.warnings().back(), "[UVWGenEnvironment] Unknown mapping type \"%s%n\"\n");
  scene.stop();
  mapping(nullptr);
  scene.start();
  r = uvw(along(Vector(0.0f, 1.0f, 0.0f)), valid);
  EXPECT_EQ(r, Vector(0.0f, 1.0f, 0.0f));
  // One warning for each of the three starts with an unknown name; the lookups in between add
  // none.
  EXPECT_EQ(scene.warnings().size(), 3u);
}

TEST_F(EnvironmentTest, WrapAndCropOnTheScreenMapping) {
  mapping("screen");
  struct Case {
    int wrap, crop;
    float x, u;
    bool valid;
  };
  // On an image 100 wide, x = 130 is u = 1.3, and wrap 1 keeps the fraction 0.3. Wrap 2 turns 0.25
  // into 0.5 and 1.5 into 1.0, as a triangle wave of period 1 does. Crop judges the value before
  // wrapping: with both on, 1.2 comes back as 0.2 but is marked invalid.
  const Case cases[] = {{2, 0, 25.0f, 0.5f, true},   {2, 0, 150.0f, 1.0f, true},  {1, 0, 130.0f, 0.3f, true},
                        {0, 1, 120.0f, 1.2f, false}, {1, 1, 120.0f, 0.2f, false}, {0, 1, 50.0f, 0.5f, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.wrap << " " << k.crop << " " << k.x);
    setInt("wrap_u", k.wrap);
    setInt("crop_u", k.crop);
    scene.start();
    LumoContext rc = scene.context();
    rc.imageX = k.x;
    rc.imageY = 25.0f;
    // The flag starts as the opposite of the expected answer, so a call that left it untouched
    // would fail in either case.
    bool valid = !k.valid;
    const Vector r = uvw(rc, valid);
    EXPECT_NEAR(r.x, k.u, 1e-5f);
    // v counts from the bottom while imageY counts from the top: 1 - 25/100 = 0.75.
    EXPECT_NEAR(r.y, 0.75f, 1e-6f);
    EXPECT_EQ(valid, k.valid);
    scene.stop();
  }
}

TEST_F(EnvironmentTest, TransformsAndFootprints) {
  bool valid = false;
  // Every mapping but the screen one answers the identity.
  for (const char *name : {"angular", "cubic", "mirror_ball", "max_spherical", "spherical_lumo", "max_cylindrical",
                           "max_shrink_wrap", "unknown", "spherical"}) {
    // The order of the list matters: "spherical" comes last and stays selected for the footprint
    // part below, which starts the scene without naming a mapping.
    mapping(name);
    scene.start();
    const Transform id = gen->getUVWTransform(along(Vector(0.6f, 0.0f, 0.8f)), valid);
    EXPECT_TRUE(valid) << name;
    EXPECT_EQ(id.m, Matrix(1)) << name;
    EXPECT_EQ(id.offs, Vector(0.0f, 0.0f, 0.0f)) << name;
    scene.stop();
  }
  scene.start();
  LumoContext rc = along(Vector(0.6f, 0.0f, 0.8f));
  Transform t;
  // Directions: central differences of the mapping over the direction differentials.
  Vector diffs[4] = {Vector(0, 0, 0), Vector(0, 0, 0), Vector(0.0f, 0.01f, 0.0f), Vector(0.008f, 0.0f, -0.006f)};
  // The context holds a bare pointer to the local array, which must live until the footprint is
  // taken. Entries 0 and 1, the origin's part, are zero; entries 2 and 3 are the direction's
  // change for a step in x and in y, both at right angles to the direction.
  rc.rayDifferentials = diffs;
  const Vector fp = gen->getUVWFootprint(rc, valid);
  auto at = [&](const Vector &d) {
    bool v;
    return uvw(along(d), v);
  };
  // The difference spans the step on both sides and is not halved, so the footprint is measured
  // over twice the differential.
  const Vector a = at(rc.unitDirection + diffs[2]) - at(rc.unitDirection - diffs[2]);
  const Vector b = at(rc.unitDirection + diffs[3]) - at(rc.unitDirection - diffs[3]);
  // The footprint is the width of the smallest interval that holds 0 and both steps, whatever
  // their signs. Steps of -0.02 and 0.01 would give 0.01 - (-0.02) = 0.03.
  EXPECT_NEAR(fp.x, std::fmax(std::fmax(0.0f, a.x), b.x) - std::fmin(std::fmin(0.0f, a.x), b.x), 1e-6f);
  EXPECT_NEAR(fp.y, std::fmax(std::fmax(0.0f, a.y), b.y) - std::fmin(std::fmin(0.0f, a.y), b.y), 1e-6f);
  // Guards against the comparisons above passing with zero on both sides.
  EXPECT_GT(fp.y, 0.0f);
  scene.stop();

  // The screen transform: a pixel step maps to 1/W and -1/H, uvw_transform
  // applied inside the matrix and once more in the footprint.
  mapping("screen");
  const Transform twice(Matrix(1) * 2.0f, Vector(0.0f, 0.0f, 0.0f));
  ASSERT_EQ(scene.set(plugin, new DefTransformParam("uvw_transform", twice)), 1);
  scene.start();
  rc = scene.context();
  rc.imageX = 20.0f;
  rc.imageY = 40.0f;
  rc.hitDiff[0] = Vector(0.1f, 0.0f, 0.0f);
  rc.hitDiff[1] = Vector(0.0f, -0.1f, 0.0f);
  // The two pixel steps and the ray direction are three independent axes, so a matrix can be found
  // that sends each pixel step to its own change in uvw.
  rc.rawDirection = Vector(0.0f, 0.0f, -2.0f);
  t = gen->getUVWTransform(rc, valid);
  // 20/100 = 0.2 doubled is 0.4, and 1 - 40/100 = 0.6 doubled is 1.2.
  EXPECT_NEAR(t.offs.x, 0.4f, 1e-6f);
  EXPECT_NEAR(t.offs.y, 1.2f, 1e-6f);
  const Vector stepX = t.m * rc.hitDiff[0], stepY = t.m * rc.hitDiff[1];
  // One pixel is 0.01 of the image, doubled by uvw_transform. The second step points down, so its
  // v falls.
  EXPECT_NEAR(stepX.x, 0.02f, 1e-6f);
  EXPECT_NEAR(stepY.y, -0.02f, 1e-6f);
  const Vector sfp = gen->getUVWFootprint(rc, valid);
  // The doubling counts twice here, 0.01 * 2 * 2 = 0.04, and the footprint is a size, so the
  // downward step gives a positive number too.
  EXPECT_NEAR(sfp.x, 0.04f, 1e-6f);
  EXPECT_NEAR(sfp.y, 0.04f, 1e-6f);
}

} // namespace
