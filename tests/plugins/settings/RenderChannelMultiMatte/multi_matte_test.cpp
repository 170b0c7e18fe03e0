// lumo_RenderChannelMultiMatte: its descriptor and parameters, the matte
// colour of a hit by object or material id and opacity, the shader installed
// only with a channel and never its own predecessor, and renders of three
// objects through the core.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "frontend/renderer/sequence_data.h"
#include "lumo/lumo_context.h"
#include "lumo/region_channel_callback.h"
#include "lumo/render_interfaces.h"
#include "lumo/sdk.h"
#include "lumo/shading/shade_data.h"
#include "tests/support/build_paths.h"
#include "tests/support/channel_render_scene.h"
#include "tests/support/null_fragment.h"
#include "tests/support/param_rows.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

constexpr uint64_t kMultiMatteId = 2008121101;

// A hit's shade data with an object and a material id.
class MatteIds : public PluginBase, public LumoSDK::DefaultLumoShadeData {
public:
  MatteIds(int object, int material, int has = 1) : object(object), material(material), has(has) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_DEFAULT_LUMO_SHADE_DATA) return static_cast<LumoSDK::DefaultLumoShadeData *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return nullptr; }
  int getRenderID(int) override { return 0; }
  int queryMaterialInt(int) override { return 0; }
  int getObjectID(int) override { return object; }
  int getMaterialID(const LumoContext &) override { return material; }
  int hasIDs(const LumoContext &) override { return has; }
  int object, material, has;
};

// The pixel record: the last colour written to each channel index.
class MatteFragment : public NullFragment {
public:
  void setChannelValue(int channel, const void *value) override {
    std::memcpy(&last, value, sizeof last);
    lastChannel = channel;
    ++writes;
  }
  Color last{-1.0f};
  int lastChannel = -1;
  int writes = 0;
};

// The sequence's shader before the matte's: sets the transparency.
class TransparencyShader : public LumoIntersectionShader {
public:
  void shade(LumoContext &rc) override {
    ++calls;
    rc.shadeResult.transparency = transparency;
  }
  Color transparency{0.0f};
  int calls = 0;
};

class MultiMatteTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_RenderChannelMultiMatte.so").c_str(), &host,
                               nullptr);
    ASSERT_NE(lib, nullptr);
    matte = manager->newPlugin("RenderChannelMultiMatte", &host, 0);
    ASSERT_NE(matte, nullptr);
    sdata.intersectionShader = &before;
    rc.gbufferFragment = &pixel;
  }
  void TearDown() override {
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  LumoPluginInterface *lumo() { return static_cast<LumoPluginInterface *>(matte->newInterface(EXT_LUMO_PLUGIN)); }
  RenderChannelInterface *channel() {
    return static_cast<RenderChannelInterface *>(matte->newInterface(EXT_RENDER_CHANNEL));
  }
  void set(LumoPluginParameter *param) {
    owned.emplace_back(param);
    ASSERT_EQ(lumo()->setParameter(param), 1) << param->getName();
  }
  void ids(int r, int g, int b) {
    set(new DefIntParam("red_id", r));
    set(new DefIntParam("green_id", g));
    set(new DefIntParam("blue_id", b));
  }
  // The matte value of a hit on shade data `data` (null: none).
  Color shadeHit(PluginBase *data) {
    rc.hit.lumoShadeData = data;
    sdata.intersectionShader->shade(rc);
    return pixel.last;
  }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  Plugin *matte = nullptr;
  TmkLumoCore::SequenceData sdata{nullptr};
  TransparencyShader before;
  MatteFragment pixel;
  LumoContext rc;
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
};

TEST_F(MultiMatteTest, DescriptorAndParameters) {
  EXPECT_STREQ(lib->getName(), "RenderChannelMultiMatte");
  EXPECT_STREQ(lib->getDescription(), "MultiMatte render channel for Lumo");
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
  PluginDesc *d = manager->findPluginDescByName("RenderChannelMultiMatte");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getPluginID(), kMultiMatteId);
  EXPECT_TRUE(d->supportsInterface(EXT_RENDER_CHANNEL));
  EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN));
  EXPECT_FALSE(d->supportsInterface(EXT_RENDER_SETTINGS));
  using param_rows::Row;
  const int I = paramtype_int;
  param_rows::expectRows(
      host, kMultiMatteId,
      {Row{"name", paramtype_string, -1, {}, "MultiMatte", nullptr, nullptr},
       Row{"red_id",
           I,
           -1,
           {0},
           nullptr,
           "The object ID that will be written as the red channel (0 to disable the red channel)",
           nullptr},
       Row{"green_id",
           I,
           -1,
           {0},
           nullptr,
           "The object ID that will be written as the green channel (0 to disable the green channel)",
           nullptr},
       Row{"blue_id",
           I,
           -1,
           {0},
           nullptr,
           "The object ID that will be written as the blue channel (0 to disable the blue channel)",
           nullptr},
       Row{"use_mtl_id",
           paramtype_bool,
           -1,
           {0},
           nullptr,
           "true to use the material IDs instead of the object IDs",
           nullptr}});
  EXPECT_EQ(channel()->getChannelIndex(), -1);
  EXPECT_EQ(channel()->getInterfaceName(), nullptr);
}

TEST_F(MultiMatteTest, HitsByIdAndOpacity) {
  ids(4, 5, 6);
  channel()->registerChannel(&sdata);
  ASSERT_EQ(channel()->getChannelIndex(), 0);
  const SequenceDataOutputChannels &list = sdata;
  RegionChannelCallback *cb = list.channels[0];
  EXPECT_STREQ(cb->getName(), "MultiMatte");
  EXPECT_EQ(cb->getAlias(), 1000);
  ASSERT_NE(sdata.intersectionShader, &before);

  MatteIds red(4, 6), green(5, 4), blue(6, 5), other(7, 4), none(4, 4, 0);
  EXPECT_EQ(shadeHit(&red), Color(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(pixel.lastChannel, 0);
  EXPECT_EQ(shadeHit(&green), Color(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(shadeHit(&blue), Color(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(shadeHit(&other), Color(0.0f));
  // Shade data without ids, or without the interface, is id 0.
  EXPECT_EQ(shadeHit(&none), Color(0.0f));
  EXPECT_EQ(shadeHit(nullptr), Color(0.0f));
  // Opacity weighs the colour, never below 0.
  before.transparency = Color(0.5f, 0.5f, 0.5f);
  EXPECT_EQ(shadeHit(&red), Color(0.5f, 0.0f, 0.0f));
  before.transparency = Color(2.0f, 0.25f, 0.0f);
  EXPECT_EQ(shadeHit(&green), Color(0.0f, 0.75f, 0.0f));
  EXPECT_EQ(before.calls, 8);
  // No channel output: shading only.
  rc.gbufferFragment = nullptr;
  const int writes = pixel.writes;
  shadeHit(&red);
  EXPECT_EQ(pixel.writes, writes);
  EXPECT_EQ(before.calls, 9);
}

TEST_F(MultiMatteTest, LaterIdsWinAndZeroIsOff) {
  const struct {
    int r, g, b;
    Color want;
  } cases[] = {
      {5, 5, 0, Color(0.0f, 1.0f, 0.0f)}, {5, 0, 5, Color(0.0f, 0.0f, 1.0f)},
      {5, 5, 5, Color(0.0f, 0.0f, 1.0f)}, {0, 0, 0, Color(0.0f)},
      {5, 0, 0, Color(1.0f, 0.0f, 0.0f)},
  };
  MatteIds five(5, 0), zero(0, 0);
  for (const auto &c : cases) {
    ids(c.r, c.g, c.b);
    channel()->registerChannel(&sdata);
    EXPECT_EQ(shadeHit(&five), c.want) << c.r << c.g << c.b;
    // An id of 0 never matches, not even a hit of id 0.
    EXPECT_EQ(shadeHit(&zero), Color(0.0f)) << c.r << c.g << c.b;
    lumo()->renderEnd(nullptr);
  }
}

TEST_F(MultiMatteTest, MaterialIdsWhenAsked) {
  ids(3, 0, 0);
  set(new DefIntParam("use_mtl_id", 1));
  channel()->registerChannel(&sdata);
  MatteIds byMaterial(9, 3), byObject(3, 9);
  EXPECT_EQ(shadeHit(&byMaterial), Color(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(shadeHit(&byObject), Color(0.0f));
}

// Without an output list: the warning, index -1 and no shader.
TEST_F(MultiMatteTest, NoShaderWithoutAChannel) {
  RecordingProgress progress;
  LumoSequenceData plain;
  plain.progress = &progress;
  plain.intersectionShader = &before;
  channel()->registerChannel(&plain);
  EXPECT_EQ(channel()->getChannelIndex(), -1);
  EXPECT_EQ(plain.intersectionShader, &before);
  ASSERT_EQ(progress.messages.size(), 1u);
  EXPECT_EQ(progress.messages[0].text, "SequenceData does not support EXT_SDATA_OUTPUT_CHANNELS interface.\n");
}

// A second registration on the same sequence keeps the chain: the matte
// never becomes its own predecessor, and render end gives the sequence its
// shader back.
TEST_F(MultiMatteTest, SecondRegistrationKeepsTheChain) {
  ids(4, 0, 0);
  channel()->registerChannel(&sdata);
  LumoIntersectionShader *own = sdata.intersectionShader;
  channel()->registerChannel(&sdata);
  EXPECT_EQ(sdata.intersectionShader, own);
  EXPECT_EQ(channel()->getChannelIndex(), 1);
  MatteIds red(4, 0);
  EXPECT_EQ(shadeHit(&red), Color(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(before.calls, 1);
  lumo()->renderEnd(nullptr);
  EXPECT_EQ(sdata.intersectionShader, &before);
  lumo()->renderEnd(nullptr);
  EXPECT_EQ(sdata.intersectionShader, &before);
}

// A shader installed after the matte keeps it as its predecessor: the matte
// registering again leaves the chain as it is.
TEST_F(MultiMatteTest, ShaderInstalledAfterTheMatteStaysOnTop) {
  ids(4, 0, 0);
  channel()->registerChannel(&sdata);
  LumoIntersectionShader *own = sdata.intersectionShader;
  struct Above : LumoIntersectionShader {
    void shade(LumoContext &rc) override {
      ++calls;
      if (calls < 4) below->shade(rc);
    }
    LumoIntersectionShader *below = nullptr;
    int calls = 0;
  } above;
  above.below = own;
  sdata.intersectionShader = &above;
  channel()->registerChannel(&sdata);
  EXPECT_EQ(sdata.intersectionShader, &above);
  MatteIds red(4, 0);
  EXPECT_EQ(shadeHit(&red), Color(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(above.calls, 1);
  EXPECT_EQ(before.calls, 1);
  // Render end cannot take out a shader from under another.
  lumo()->renderEnd(nullptr);
  EXPECT_EQ(sdata.intersectionShader, &above);
}

// Through the core: three planes with the ids the matte asks for become pure
// red, green and blue; a half-transparent red one half red.
TEST(MultiMatteRender, ThreeObjectsThreeColours) {
  const struct {
    float transparency;
    int r, g, b;
    Color left, middle, right;
  } cases[] = {
      {0.0f, 1, 2, 3, Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)},
      {0.5f, 1, 2, 3, Color(0.5f, 0, 0), Color(0, 0.5f, 0), Color(0, 0, 0.5f)},
      {0.0f, 1, 1, 3, Color(0, 1, 0), Color(0, 0, 0), Color(0, 0, 1)},
  };
  for (const auto &c : cases) {
    channel_scene::ChannelScene s(9, 3, {"RenderChannelMultiMatte"});
    for (int i = 0; i < 3; ++i) s.addPlane(-3.0f + 3.0f * i, 15.0f, 3.0f, 10.0f, i + 1, c.transparency);
    Plugin *m = s.make("RenderChannelMultiMatte");
    s.set(m, new DefIntParam("red_id", c.r));
    s.set(m, new DefIntParam("green_id", c.g));
    s.set(m, new DefIntParam("blue_id", c.b));
    // Two renders of one sequence data: each registers the matte anew.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
      const Color want[3] = {c.left, c.middle, c.right};
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
          const Color got = s.pixel(1000, x, y);
          for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[x / 3][k], 1e-5f) << c.transparency << " " << x << " " << y << " " << pass;
        }
      // Render end gave the sequence its own shader back.
      EXPECT_EQ(s.sdata.intersectionShader, nullptr);
    }
  }
}

// Two mesh quads whose object and material ids are crossed (material 4 on
// object 9, material 9 on object 4), matted red for id 4 and green for id 9:
// the colours follow the faces' material ids with use_mtl_id and the object
// ids without; the background between and around them stays black.
TEST(MultiMatteRender, MaterialIdsOfMeshFaces) {
  const struct {
    int useMaterialIDs;
    Color left, right;
  } cases[] = {{0, Color(0, 1, 0), Color(1, 0, 0)}, {1, Color(1, 0, 0), Color(0, 1, 0)}};
  for (const auto &c : cases) {
    channel_scene::ChannelScene s(9, 5, {"RenderChannelMultiMatte"});
    s.addMeshQuad(-3.0f, 4, 9);
    s.addMeshQuad(3.0f, 9, 4);
    Plugin *m = s.make("RenderChannelMultiMatte");
    s.set(m, new DefIntParam("red_id", 4));
    s.set(m, new DefIntParam("green_id", 9));
    s.set(m, new DefIntParam("use_mtl_id", c.useMaterialIDs));
    ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) {
        // Pixel (x, y) sees (x - 4, 2 - y) at depth 15; the quads cover |x -+ 3| < 1.4, |y| < 1.5.
        const bool rows = y >= 1 && y <= 3;
        const Color want = rows && x <= 2 ? c.left : (rows && x >= 6 ? c.right : Color(0.0f));
        EXPECT_EQ(s.pixel(1000, x, y), want) << c.useMaterialIDs << " " << x << " " << y;
      }
  }
}

} // namespace
