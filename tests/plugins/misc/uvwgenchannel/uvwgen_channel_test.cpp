// UVWGenChannel: the mapping channel of the hit (the next one on back sides
// in double-sided mode), a linked generator before it, and geometry without
// mapping data.
#include <gtest/gtest.h>

#include "lumo/shading/shade_data.h"
#include "tests/plugins/misc/uvwgen_fixtures.h"

namespace {

using namespace uvwgen_fixtures;

// Shade data whose channel c maps every hit to (0.25 c, 0.75, 0).
class ChannelShadeData : public PluginBase, public LumoSDK::MappedSurface {
public:
  PluginInterface *newInterface(uint64_t id) override {
    // The object has two base classes, so the pointer handed out must be cast to the MappedSurface
    // part.
    if (id == EXT_MAPPED_SURFACE) return static_cast<MappedSurface *>(this);
    return PluginBase::newInterface(id);
  }
  Transform &getMapping(Transform &out, const LumoContext &, int channel) override {
    last = channel;
    // The identity matrix leaves only the offset, from which a test can read the channel: channel
    // 2 gives x = 0.5.
    out = Transform(Matrix(1), Vector(0.25f * float(channel), 0.75f, 0.0f));
    return out;
  }
  // The channel of the latest getMapping call; -1 means that it was not asked yet.
  int last = -1;
};

class ChannelTest : public ::testing::Test {
protected:
  void SetUp() override {
    scene.load("uvwgenchannel");
    scene.load("UVWGenPlanarWorld");
    plugin = scene.create("UVWGenChannel");
    ASSERT_NE(plugin, nullptr);
    gen = GenScene::gen(plugin);
    ASSERT_NE(gen, nullptr);
  }
  LumoContext hit(bool back = false) {
    // The hit point differs from the channel offsets, so a result shows whether it came from the
    // point or from the mapping.
    LumoContext rc = scene.context(Vector(4.0f, 5.0f, 6.0f));
    rc.hit.shadeData = static_cast<PluginBase *>(&data);
    rc.backSide = back;
    return rc;
  }
  GenScene scene;
  ChannelShadeData data;
  Plugin *plugin = nullptr;
  UVWGenInterface *gen = nullptr;
};

TEST_F(ChannelTest, TheChannelOfTheHitAndItsBackSide) {
  scene.start();
  bool valid = false;
  // The default is channel 1, for front and back alike while double-sided mode is off.
  EXPECT_EQ(gen->getUVW(hit(), valid), Vector(0.25f, 0.75f, 0.0f));
  EXPECT_EQ(gen->getUVW(hit(true), valid), Vector(0.25f, 0.75f, 0.0f));
  scene.stop();
  // Parameters change between stop and start, so the new value is in place when the next render
  // begins.
  ASSERT_EQ(scene.set(plugin, new DefIntParam("use_double_sided_mode", 1)), 1);
  scene.start();
  // A back side now takes channel 1 + 1 = 2, hence x = 0.25 * 2. The front side below stays on
  // channel 1.
  EXPECT_EQ(gen->getUVW(hit(true), valid), Vector(0.5f, 0.75f, 0.0f));
  EXPECT_EQ(data.last, 2);
  EXPECT_EQ(gen->getUVW(hit(false), valid), Vector(0.25f, 0.75f, 0.0f));
  EXPECT_EQ(data.last, 1);
  // Geometry without mapping data: the uvw_transform offset alone.
  scene.stop();
  ASSERT_EQ(scene.set(plugin, new DefTransformParam("uvw_transform", Transform(Matrix(1), Vector(0.1f, 0.2f, 0.3f)))),
            1);
  scene.start();
  // This context comes straight from the scene, without the shade data that hit() attaches.
  EXPECT_EQ(gen->getUVW(scene.context(Vector(4.0f, 5.0f, 6.0f)), valid), Vector(0.1f, 0.2f, 0.3f));
}

TEST_F(ChannelTest, ALinkedGeneratorWins) {
  Plugin *world = scene.create("UVWGenPlanarWorld");
  ASSERT_EQ(scene.set(plugin, new DefPluginParam("uvwgen", world)), 1);
  ASSERT_EQ(scene.set(plugin, new DefIntParam("use_double_sided_mode", 1)), 1);
  scene.start();
  bool valid = false;
  // The result is the hit point, as the planar world generator gives it, even on a back side in
  // double-sided mode.
  EXPECT_EQ(gen->getUVW(hit(true), valid), Vector(4.0f, 5.0f, 6.0f));
  // Still -1: the hit's own mapping was not consulted.
  EXPECT_EQ(data.last, -1);
}

TEST_F(ChannelTest, MappedUVWAsksTheMappingObject) {
  ASSERT_EQ(scene.set(plugin, new DefIntParam("uvw_channel", 3)), 1);
  scene.start();
  Vector uvw(9.0f, 9.0f, 9.0f);
  const LumoContext rc = hit();
  // Without a mapping object the call returns 0 and leaves uvw as it was, though the hit itself
  // carries shade data.
  EXPECT_EQ(gen->mappedUVW(rc, nullptr, 0, uvw), 0);
  EXPECT_EQ(uvw, Vector(9.0f, 9.0f, 9.0f));
  EXPECT_EQ(gen->mappedUVW(rc, &data, 0, uvw), 1);
  // Channel 3 gives 0.25 * 3 = 0.75.
  EXPECT_EQ(uvw, Vector(0.75f, 0.75f, 0.0f));
}

} // namespace
