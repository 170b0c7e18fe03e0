// lumo_RenderChannelColor loaded by the plug-in manager: the six types, their
// parameters, registration into the output-channel list, the velocity
// presence note and maximum, and the extra-texture shader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/renderer/sequence_data.h"
#include "lumo/lumo_context.h"
#include "lumo/region_channel_callback.h"
#include "lumo/render_interfaces.h"
#include "lumo/sdk.h"
#include "lumo/shading/shade_data.h"
#include "tests/support/build_paths.h"
#include "tests/support/null_fragment.h"
#include "tests/support/param_rows.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"
#include "utils/params/settable_param_interface.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// Gathers the type names in the order the library lists them; that order is part of what the test
// compares. Returning 1 lets the enumeration go on to the next type.
struct ChannelTypeNames : EnumPluginDescCallback {
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    return 1;
  }
  std::vector<std::string> names;
};

// A float parameter that takes a value through EXT_SETTABLE_PARAM.
class SettableFloat : public LumoPluginParameter, public LumoSettableParamInterface {
public:
  // Keeps the pointer to the name, not a copy, so the text must outlive the parameter; the tests
  // pass string literals.
  SettableFloat(const char *name, float v) : name(name), value(v) {}
  const char *getName() override { return name; }
  LumoParameterType getType(int, double) override { return paramtype_float; }
  float getFloat(int, double) override { return value; }
  // The cast picks the settable base, so the pointer handed out is the one a caller can cast back
  // to LumoSettableParamInterface. Other ids go to the parameter base class.
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_SETTABLE_PARAM) return static_cast<LumoSettableParamInterface *>(this);
    return LumoPluginParameter::newInterface(id);
  }
  PluginBase *getPlugin() override { return static_cast<LumoPluginParameter *>(this); }
  // Index and time are ignored here and in getFloat, so a test can read the stored number straight
  // from value.
  void setFloat(float v, int, double) override { value = v; }
  const char *name;
  float value;
};

// The pixel record a camera sample writes its channels into, by index.
class IndexedFragment : public NullFragment {
public:
  // The value arrives untyped and is read as a Color, so a channel that writes here must supply at
  // least that many bytes. The memcpy makes no demand on the pointer's alignment.
  void setChannelValue(int channel, const void *value) override {
    Color c;
    std::memcpy(&c, value, sizeof c);
    writes.push_back({channel, c});
  }
  struct Write {
    int channel;
    Color value;
  };
  // In call order, so the size tells how often a channel was written and a skipped write shows as
  // an unchanged count.
  std::vector<Write> writes;
};

// The shader the sequence had: counts its calls and leaves the transparency
// it is given.
class CountingShader : public LumoIntersectionShader {
public:
  // Overwrites the transparency on each call, so a shader chained after this one sees the test's
  // value only if it reads the result after calling its predecessor.
  void shade(LumoContext &rc) override {
    ++calls;
    rc.shadeResult.transparency = transparency;
  }
  int calls = 0;
  // Zero means fully opaque, which leaves a texture colour unscaled unless a test sets something
  // else.
  Color transparency{0.0f};
};

// A material's surface properties, matte or not.
class SurfaceProps : public PluginBase {
public:
  // Answers only for the default surface properties, through which a test switches the matte flag;
  // other ids fall back to the base class.
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_DEFAULT_LUMO_SURFACE_PROPERTIES) return &props;
    return PluginBase::newInterface(id);
  }
  LumoSDK::DefaultLumoSurfaceProperties props;
};

// Each test gets its own manager, freshly loaded library and sequence. A plain LumoSequenceData
// built inside a test stands for a sequence without an output-channel list, while sdata has one.
class RenderChannelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_RenderChannelColor.so").c_str(), &host,
                               nullptr);
    ASSERT_NE(lib, nullptr);
  }
  // The order matters: the instances run code from the library, so they are deleted before it is
  // unloaded, and the manager goes last. The parameters in owned are freed later still, with the
  // fixture, so no plug-in is left holding a freed one.
  void TearDown() override {
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  // The manager keeps the instance until deleteAll, so tests never delete it. The check is an
  // EXPECT because a fatal assertion cannot be used in a function that returns a value.
  Plugin *make(const char *type) {
    Plugin *p = manager->newPlugin(type, &host, 0);
    EXPECT_NE(p, nullptr) << type;
    return p;
  }
  static LumoPluginInterface *lumoOf(Plugin *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  static RenderChannelInterface *channelOf(Plugin *p) {
    return static_cast<RenderChannelInterface *>(p->newInterface(EXT_RENDER_CHANNEL));
  }
  // Takes ownership of the parameter before handing it over, so it is freed even if the plug-in
  // refuses it. Setting the same name again replaces the value, but the earlier object stays alive
  // until the fixture ends.
  void set(Plugin *p, LumoPluginParameter *param) {
    owned.emplace_back(param);
    ASSERT_EQ(lumoOf(p)->setParameter(param), 1) << param->getName();
  }
  const SequenceDataOutputChannels &outputs() const { return sdata; }
  // The index counts registrations into sdata from 0, so it is valid only after that many channels
  // have been registered.
  RegionChannelCallback *callbackAt(int i) const { return outputs().channels[i]; }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  TmkLumoCore::SequenceData sdata{nullptr};
  RecordingProgress progress;
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
};

TEST_F(RenderChannelsTest, SixTypesAndTheirParameters) {
  EXPECT_STREQ(lib->getName(), "RenderChannels");
  EXPECT_STREQ(lib->getDescription(), "Render channels for Lumo");
  ChannelTypeNames all;
  EXPECT_EQ(lib->enumPluginDescs(&all), 6);
  EXPECT_EQ(all.names,
            (std::vector<std::string>{"RenderChannelExtraTex", "RenderChannelVelocity", "RenderChannelRenderID",
                                      "RenderChannelZDepth", "RenderChannelNormals", "RenderChannelColor"}));
  // Without a callback the call still returns the number of types.
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 6);

  using param_rows::Row;
  const int S = paramtype_string, B = paramtype_bool, F = paramtype_float;
  const struct {
    const char *type;
    uint64_t id;
    std::vector<Row> rows;
  } types[] = {
      {"RenderChannelColor",
       2005141002,
       {Row{"name", S, -1, {}, "ColorChannel", nullptr, nullptr},
        Row{"alias", paramtype_int, -1, {1000}, nullptr, nullptr, nullptr},
        Row{"color_mapping",
            B,
            -1,
            {0},
            nullptr,
            "true to apply color mapping to the channel; false otherwise",
            nullptr}}},
      {"RenderChannelNormals", 2005141003, {Row{"name", S, -1, {}, "Normals", nullptr, nullptr}}},
      {"RenderChannelZDepth",
       2005141004,
       {Row{"name", S, -1, {}, "ZDepth", nullptr, nullptr}, Row{"depth_black", F, -1, {0}, nullptr, nullptr, nullptr},
        Row{"depth_white", F, -1, {1000}, nullptr, nullptr, nullptr},
        Row{"depth_clamp", B, -1, {1}, nullptr, nullptr, nullptr}}},
      {"RenderChannelRenderID", 2005141005, {Row{"name", S, -1, {}, "RenderID", nullptr, nullptr}}},
      {"RenderChannelVelocity",
       2008250201,
       {Row{"name", S, -1, {}, "Velocity", nullptr, nullptr},
        Row{"clamp_velocity", B, -1, {1}, nullptr, nullptr, nullptr},
        Row{"max_velocity", F, -1, {1}, nullptr, nullptr, nullptr},
        Row{"max_velocity_last_frame", F, -1, {0}, nullptr, nullptr, nullptr},
        Row{"ignore_z", B, -1, {1}, nullptr, nullptr, nullptr}}},
      {"RenderChannelExtraTex",
       2009190301,
       {Row{"name", S, -1, {}, "ExtraTexChannel", nullptr, nullptr},
        Row{"consider_for_aa", B, -1, {1}, nullptr, nullptr, nullptr},
        Row{"affect_matte_objects", B, -1, {1}, nullptr, nullptr, nullptr},
        Row{"texmap", paramtype_texture, -1, {0, 0, 0, 1}, nullptr, nullptr, nullptr}}},
  };
  // Each type is checked twice: its descriptor for id, interfaces and parameter rows, then a new
  // instance for the channel interface it hands out.
  for (const auto &t : types) {
    SCOPED_TRACE(t.type);
    PluginDesc *d = manager->findPluginDescByName(t.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPluginID(), t.id);
    EXPECT_TRUE(d->supportsInterface(EXT_RENDER_CHANNEL));
    EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN));
    EXPECT_FALSE(d->supportsInterface(EXT_RENDER_SETTINGS));
    param_rows::expectRows(host, t.id, t.rows);
    Plugin *p = make(t.type);
    RenderChannelInterface *rc = channelOf(p);
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->getInterfaceID(), 2005101401u);
    EXPECT_EQ(rc->getInterfaceName(), nullptr);
    EXPECT_EQ(rc->getPlugin(), static_cast<PluginBase *>(p));
    // The same id with bit 32 set must be refused, which fails if the plug-in compares only the
    // low 32 bits.
    EXPECT_EQ(p->newInterface(EXT_RENDER_CHANNEL | (uint64_t(1) << 32)), nullptr);
    // An instance has no index until it is registered.
    EXPECT_EQ(rc->getChannelIndex(), -1);
  }
}

TEST_F(RenderChannelsTest, RegistrationCopiesTheValuesAndGivesConsecutiveIndices) {
  // Left without parameters, so its channel must show the defaults, ColorChannel and alias 1000.
  Plugin *a = make("RenderChannelColor");
  Plugin *b = make("RenderChannelColor");
  set(b, new DefStringParam("name", "Shine"));
  set(b, new DefIntParam("alias", 106));
  set(b, new DefIntParam("color_mapping", 1));
  Plugin *z = make("RenderChannelZDepth");
  set(z, new DefRealParam("depth_black", 10.0));
  set(z, new DefRealParam("depth_white", 20.0));
  set(z, new DefIntParam("depth_clamp", 0));
  Plugin *n = make("RenderChannelNormals");
  Plugin *id = make("RenderChannelRenderID");
  set(id, new DefStringParam("name", "Ids"));
  Plugin *v = make("RenderChannelVelocity");
  set(v, new DefRealParam("max_velocity", 4.0));
  set(v, new DefIntParam("ignore_z", 0));
  set(v, new DefIntParam("clamp_velocity", 0));
  for (Plugin *p : {a, b, z, n, id, v}) channelOf(p)->registerChannel(&sdata);
  // Checked after all six are registered, so a later registration must not disturb an index given
  // earlier.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(channelOf(std::vector<Plugin *>{a, b, z, n, id, v}[i])->getChannelIndex(), i);
  ASSERT_EQ(outputs().channels.count(), 6);

  EXPECT_STREQ(callbackAt(0)->getName(), "ColorChannel");
  EXPECT_EQ(callbackAt(0)->getAlias(), 1000);
  EXPECT_STREQ(callbackAt(1)->getName(), "Shine");
  EXPECT_EQ(callbackAt(1)->getAlias(), 106);
  // Depth is the negated source value, mapped from black to white: (12.5 - 10) / (20 - 10) = 0.25.
  float src = -12.5f, out = 0.0f;
  callbackAt(2)->convertValue(&out, &src);
  EXPECT_FLOAT_EQ(out, 0.25f);
  // (40 - 10) / 10 = 3, beyond white; it stays above 1 because depth_clamp is 0.
  src = -40.0f;
  callbackAt(2)->convertValue(&out, &src);
  EXPECT_FLOAT_EQ(out, 3.0f);
  EXPECT_STREQ(callbackAt(3)->getName(), "Normals");
  EXPECT_EQ(callbackAt(3)->getAlias(), 123);
  EXPECT_STREQ(callbackAt(4)->getName(), "Ids");
  EXPECT_EQ(callbackAt(4)->getAlias(), 114);
  EXPECT_STREQ(callbackAt(5)->getName(), "Velocity");
  // Each component is divided by max_velocity, 4: 8 gives 2, -2 gives -0.5 and 12 gives 3. The
  // third survives because ignore_z is 0, and values beyond 1 because clamp_velocity is 0.
  const float vsrc[3] = {8.0f, -2.0f, 12.0f};
  float vout[3];
  callbackAt(5)->convertValue(vout, vsrc);
  EXPECT_EQ(vout[0], 2.0f);
  EXPECT_EQ(vout[1], -0.5f);
  EXPECT_EQ(vout[2], 3.0f);
}

// The channel keeps its own copy of its name: the frame buffer names the
// channel by it during the render, while every frame's caching may replace
// the plug-in's cached text.
TEST_F(RenderChannelsTest, ChannelNamesOutliveTheCachedText) {
  Plugin *p = make("RenderChannelColor");
  set(p, new DefStringParam("name", "Shine"));
  channelOf(p)->registerChannel(&sdata);
  RegionChannelCallback *cb = callbackAt(0);
  set(p, new DefStringParam("name", "Gloss"));
  lumoOf(p)->frameBegin(nullptr);
  lumoOf(p)->frameBegin(nullptr);
  EXPECT_STREQ(cb->getName(), "Shine");
  // Registering again refreshes the same callback object, so the pointer taken earlier stays good
  // and now shows the new name.
  channelOf(p)->registerChannel(&sdata);
  EXPECT_STREQ(cb->getName(), "Gloss");
}

TEST_F(RenderChannelsTest, WithoutAnOutputListIndexMinusOneAndAWarning) {
  Plugin *p = make("RenderChannelColor");
  LumoSequenceData plain;
  // No progress object is attached yet, so the failed registration has nowhere to report and must
  // cope with that.
  channelOf(p)->registerChannel(&plain);
  EXPECT_EQ(channelOf(p)->getChannelIndex(), -1);
  EXPECT_TRUE(progress.messages.empty());
  plain.progress = &progress;
  // A successful registration first, so that the -1 after the next one proves the old index was
  // reset and not merely never set.
  channelOf(p)->registerChannel(&sdata);
  EXPECT_EQ(channelOf(p)->getChannelIndex(), 0);
  channelOf(p)->registerChannel(&plain);
  EXPECT_EQ(channelOf(p)->getChannelIndex(), -1);
  ASSERT_EQ(progress.messages.size(), 1u);
  EXPECT_EQ(progress.messages[0].level, MSG_WARNING);
  EXPECT_EQ(progress.messages[0].text, "SequenceData does not support EXT_SDATA_OUTPUT_CHANNELS interface.\n");
  // Null sequence data is accepted and also leaves the index at -1.
  channelOf(p)->registerChannel(nullptr);
  EXPECT_EQ(channelOf(p)->getChannelIndex(), -1);
}

// The velocity channel's note goes into the sequence once, even without an
// output list, and comes out at render end.
TEST_F(RenderChannelsTest, VelocityPresenceIsNotedOnce) {
  Plugin *first = make("RenderChannelVelocity");
  Plugin *second = make("RenderChannelVelocity");
  LumoSequenceData plain;
  EXPECT_EQ(plain.newInterface(EXT_LUMO_VELOCITY_CHANNEL_PRESENT), nullptr);
  channelOf(first)->registerChannel(&plain);
  EXPECT_EQ(channelOf(first)->getChannelIndex(), -1);
  PluginInterface *note = plain.newInterface(EXT_LUMO_VELOCITY_CHANNEL_PRESENT);
  ASSERT_NE(note, nullptr);
  EXPECT_STREQ(note->getInterfaceName(), "EXT_LUMO_VELOCITY_CHANNEL_PRESENT");
  EXPECT_EQ(note->getPlugin(), static_cast<PluginBase *>(&plain));
  // The second instance finds the note already there and leaves it, so the lookup still returns
  // the first one's object.
  channelOf(second)->registerChannel(&plain);
  EXPECT_EQ(plain.newInterface(EXT_LUMO_VELOCITY_CHANNEL_PRESENT), note);
  EXPECT_TRUE(plain.removeInterface(note));
  EXPECT_EQ(plain.newInterface(EXT_LUMO_VELOCITY_CHANNEL_PRESENT), nullptr);
  // Put back so that the two render ends below have something to act on.
  EXPECT_TRUE(plain.addInterface(note, 0));
  // Only the instance that added the note takes it out: the second one's render end leaves it, the
  // first one's removes it.
  lumoOf(second)->renderEnd(nullptr);
  EXPECT_EQ(plain.newInterface(EXT_LUMO_VELOCITY_CHANNEL_PRESENT), note);
  lumoOf(first)->renderEnd(nullptr);
  EXPECT_EQ(plain.newInterface(EXT_LUMO_VELOCITY_CHANNEL_PRESENT), nullptr);
}

// At frame end the largest component converted so far goes into the
// instance's own value; the type's default is left alone.
TEST_F(RenderChannelsTest, VelocityMaximumReachesTheInstanceValue) {
  Plugin *p = make("RenderChannelVelocity");
  channelOf(p)->registerChannel(&sdata);
  // No value has been converted and no parameter set on the instance, so this frame end must not
  // write into the default shared by the type.
  lumoOf(p)->frameEnd(nullptr);
  LumoParameterListDesc *desc = host.getParameterDesc(2008250201);
  const int at = desc->findParam("max_velocity_last_frame");
  EXPECT_EQ(desc->getParamDefault(at)->getFloat(0, 0.0), 0.0f);
  // Starts at -1, a value no maximum of magnitudes can give, so a write is easy to tell. The
  // fixture owns it, which keeps the pointer valid for the check below.
  auto *last = new SettableFloat("max_velocity_last_frame", -1.0f);
  set(p, last);
  // By default z is ignored, so 9 does not count; the magnitude of -7 beats 0.5 and gives 7. The
  // default clamp to a maximum of 1 must not limit the recorded value.
  const float src[3] = {0.5f, -7.0f, 9.0f};
  float out[3];
  callbackAt(0)->convertValue(out, src);
  lumoOf(p)->frameEnd(nullptr);
  EXPECT_EQ(last->value, 7.0f);
  EXPECT_EQ(desc->getParamDefault(at)->getFloat(0, 0.0), 0.0f);
}

class ExtraTexTest : public RenderChannelsTest {
protected:
  // The sequence's own shader has to be in place before the channel registers, since registration
  // takes the current shader as its predecessor. The channel is left unregistered so that each
  // test chooses the sequence and the order.
  void SetUp() override {
    RenderChannelsTest::SetUp();
    sdata.intersectionShader = &before;
    tex = make("RenderChannelExtraTex");
    set(tex, new DefColorParam("texmap", Color(0.2f, 0.4f, 0.8f)));
    rc.gbufferFragment = &pixel;
  }
  // Read afresh on each call, because registration and render end replace the sequence's shader.
  LumoIntersectionShader *shader() const { return sdata.intersectionShader; }
  CountingShader before;
  Plugin *tex = nullptr;
  IndexedFragment pixel;
  LumoContext rc;
  SurfaceProps props;
};

TEST_F(ExtraTexTest, WritesTheTextureScaledByOpacity) {
  // Takes index 0, so the texture channel gets 1 and the write below must use the assigned index,
  // not just the first slot.
  Plugin *colour = make("RenderChannelColor");
  channelOf(colour)->registerChannel(&sdata);
  channelOf(tex)->registerChannel(&sdata);
  ASSERT_EQ(channelOf(tex)->getChannelIndex(), 1);
  ASSERT_NE(shader(), &before);
  // Opacity is 1 minus transparency, not below zero: 0.5, 1 and 0. The texture (0.2, 0.4, 0.8)
  // thus becomes (0.1, 0.4, 0).
  before.transparency = Color(0.5f, 0.0f, 1.5f);
  shader()->shade(rc);
  EXPECT_EQ(before.calls, 1);
  ASSERT_EQ(pixel.writes.size(), 1u);
  EXPECT_EQ(pixel.writes[0].channel, 1);
  EXPECT_EQ(pixel.writes[0].value, Color(0.1f, 0.4f, 0.0f));
  // No channel output: the shading only.
  rc.gbufferFragment = nullptr;
  shader()->shade(rc);
  EXPECT_EQ(before.calls, 2);
  EXPECT_EQ(pixel.writes.size(), 1u);
}

TEST_F(ExtraTexTest, MatteSurfacesOnlyWhenAsked) {
  channelOf(tex)->registerChannel(&sdata);
  props.props.matte = 1;
  rc.surfaceProperties = &props;
  // affect_matte_objects is 1 by default, so the matte surface is written too.
  shader()->shade(rc);
  EXPECT_EQ(pixel.writes.size(), 1u);
  set(tex, new DefIntParam("affect_matte_objects", 0));
  // Render end restores the earlier shader, and the new registration then picks up the changed
  // parameter.
  lumoOf(tex)->renderEnd(nullptr);
  channelOf(tex)->registerChannel(&sdata);
  // The matte surface is now shaded but not written, so the count stays at 1.
  shader()->shade(rc);
  EXPECT_EQ(pixel.writes.size(), 1u);
  props.props.matte = 0;
  shader()->shade(rc);
  EXPECT_EQ(pixel.writes.size(), 2u);
  // The earlier shader ran for all three hits, whether or not the channel was written.
  EXPECT_EQ(before.calls, 3);
}

// A texture parameter holding no plug-in means no write at all, not a black one, while the earlier
// shader still runs.
TEST_F(ExtraTexTest, AnEmptyTextureShadesAndWritesNothing) {
  set(tex, new DefPluginParam("texmap", nullptr));
  channelOf(tex)->registerChannel(&sdata);
  shader()->shade(rc);
  EXPECT_EQ(before.calls, 1);
  EXPECT_TRUE(pixel.writes.empty());
}

// Installed even without an output list; a second registration does not
// make the shader its own predecessor; render end restores the sequence's.
TEST_F(ExtraTexTest, ShaderChainStaysSound) {
  LumoSequenceData plain;
  plain.intersectionShader = &before;
  channelOf(tex)->registerChannel(&plain);
  EXPECT_EQ(channelOf(tex)->getChannelIndex(), -1);
  LumoIntersectionShader *own = plain.intersectionShader;
  ASSERT_NE(own, &before);
  // If this took the current shader as predecessor again, the channel's shader would call itself
  // without end.
  channelOf(tex)->registerChannel(&plain);
  EXPECT_EQ(plain.intersectionShader, own);
  rc.gbufferFragment = nullptr;
  own->shade(rc);
  EXPECT_EQ(before.calls, 1);
  lumoOf(tex)->renderEnd(nullptr);
  EXPECT_EQ(plain.intersectionShader, &before);
  // Without a shader before it, the hit's own shading runs.
  plain.intersectionShader = nullptr;
  channelOf(tex)->registerChannel(&plain);
  // The same shader object is installed again, so own stays valid from one render to the next.
  ASSERT_EQ(plain.intersectionShader, own);
  own->shade(rc);
  // The count stays at 1: render end dropped the link to the earlier shader, and the second
  // registration took the null in its place.
  EXPECT_EQ(before.calls, 1);
  lumoOf(tex)->renderEnd(nullptr);
  EXPECT_EQ(plain.intersectionShader, nullptr);
}

TEST_F(ExtraTexTest, AntialiasValueWhenConsidered) {
  channelOf(tex)->registerChannel(&sdata);
  RegionChannelCallback *cb = callbackAt(0);
  EXPECT_STREQ(cb->getName(), "ExtraTexChannel");
  EXPECT_EQ(cb->getValueType(), channelColor);
  // The fourth float starts at 5 to show that it is cleared: a colour fills only the first three.
  float v[4] = {0.3f, 0.6f, 0.9f, 5.0f};
  cb->getAntialiasValue(v, 0);
  EXPECT_EQ(v[0], 0.3f);
  EXPECT_EQ(v[2], 0.9f);
  EXPECT_EQ(v[3], 0.0f);
  set(tex, new DefIntParam("consider_for_aa", 0));
  // The changed flag takes effect on registration, and cb still points at the refreshed callback.
  channelOf(tex)->registerChannel(&sdata);
  float w[4] = {0.3f, 0.6f, 0.9f, 5.0f};
  cb->getAntialiasValue(w, 0);
  // With the flag off all four values become 0, so the channel looks the same in every sample and
  // cannot call for more of them.
  for (float x : w) EXPECT_EQ(x, 0.0f);
}

} // namespace
