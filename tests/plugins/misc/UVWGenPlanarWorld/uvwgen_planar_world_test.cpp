// UVWGenPlanarWorld: the world point through the generator base, the
// reference pose and the default shade instance's point before it.
#include <gtest/gtest.h>

#include "lumo/shading/shade_instance.h"
#include "plugins/sdk/referenced_surface.h"
#include "tests/plugins/misc/uvwgen_fixtures.h"

namespace {

using namespace uvwgen_fixtures;

// A shade instance answering the reference pose or the default interface.
class PoseInstance : public PluginBase, public ReferencedSurface, public LumoSDK::DefaultLumoShadeInstance {
public:
  // The two flags decide which interfaces the instance admits to, so one class can play all the
  // cases. Each cast picks the matching base subobject before the pointer is returned; other ids
  // go to the plug-in base.
  PluginInterface *newInterface(uint64_t id) override {
    if (reference && id == EXT_REFERENCED_SURFACE) return static_cast<ReferencedSurface *>(this);
    if (fallback && id == EXT_DEFAULT_LUMO_SHADE_INSTANCE) return static_cast<DefaultLumoShadeInstance *>(this);
    return PluginBase::newInterface(id);
  }
  // This point differs from that of getPoint and from the hit points in the tests, so a result
  // tells which source was used.
  Vector &getReferencePoint(Vector &out, const LumoContext &) override { return out = Vector(1.0f, 2.0f, 3.0f); }
  // Keeps the space it was asked for, for the test to check afterwards.
  Vector &getPoint(Vector &out, const LumoContext &, int s) override {
    space = s;
    return out = Vector(7.0f, 8.0f, 9.0f);
  }
  Vector &getDirection(Vector &out, const LumoContext &, int) override { return out; }
  Vector &getNormal(Vector &out, const LumoContext &, int) override { return out; }
  Vector &getGeomNormal(Vector &out, const LumoContext &, int) override { return out; }
  bool reference = false, fallback = false;
  // -1 means that getPoint has not been called yet.
  int space = -1;
};

// Sets up one generator with its parameters untouched for each test; a failed assertion in SetUp
// keeps the test body from running with a null gen.
class PlanarWorldTest : public ::testing::Test {
protected:
  void SetUp() override {
    scene.load("UVWGenPlanarWorld");
    plugin = scene.create("UVWGenPlanarWorld");
    ASSERT_NE(plugin, nullptr);
    gen = GenScene::gen(plugin);
    ASSERT_NE(gen, nullptr);
  }
  GenScene scene;
  Plugin *plugin = nullptr;
  UVWGenInterface *gen = nullptr;
};

TEST_F(PlanarWorldTest, TheWorldPointWithTheIdentity) {
  scene.start();
  // Three different components, one of them negative, would show a swapped axis or a lost sign.
  const LumoContext rc = scene.context(Vector(2.0f, -3.0f, 0.5f));
  bool valid = false;
  EXPECT_EQ(gen->getUVW(rc, valid), Vector(2.0f, -3.0f, 0.5f));
  EXPECT_TRUE(valid);
  const Transform t = gen->getUVWTransform(rc, valid);
  EXPECT_EQ(t.m, Matrix(1));
  scene.stop();
  ASSERT_EQ(scene.set(plugin, new DefIntParam("wrap_u", 1)), 1);
  ASSERT_EQ(scene.set(plugin, new DefIntParam("wrap_mode", 1)), 1);
  scene.start();
  // Wrapping 2.0 leaves the fraction 0. The check covers x alone because wrapping was switched on
  // for u alone.
  EXPECT_EQ(gen->getUVW(scene.context(Vector(2.0f, -3.0f, 0.5f)), valid).x, 0.0f);
}

TEST_F(PlanarWorldTest, TheReferencePoseComesFirst) {
  // Lives outside the loop, so the space recorded in one round can still be read after the last.
  PoseInstance inst;
  scene.start();
  struct Case {
    bool reference, fallback;
    Vector want;
  };
  // The rows follow the order of preference: the reference pose wins even when the default
  // interface is there as well, then comes the default instance's point, and with neither the hit
  // point of the context itself.
  const Case cases[] = {{true, true, Vector(1.0f, 2.0f, 3.0f)},
                        {false, true, Vector(7.0f, 8.0f, 9.0f)},
                        {false, false, Vector(0.5f, 0.25f, 0.0f)}};
  for (const Case &k : cases) {
    inst.reference = k.reference;
    inst.fallback = k.fallback;
    LumoContext rc = scene.context(Vector(0.5f, 0.25f, 0.0f));
    // The class has several bases, and the generator gets it through the plug-in one, from which
    // it can ask for the others.
    rc.hit.shadeInstance = static_cast<PluginBase *>(&inst);
    bool valid = false;
    EXPECT_EQ(gen->getUVW(rc, valid), k.want) << k.reference << k.fallback;
  }
  // The round with the default interface asks for its point in space 1. The last round offers no
  // such interface, so the recorded value stays.
  EXPECT_EQ(inst.space, 1);
}

} // namespace
