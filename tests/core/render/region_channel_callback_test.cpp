// Channel callbacks in the sequence's output channels become frame-buffer
// channels: cleared by the callback and filled with what its convertValue
// made of each pixel's sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/src/framebuffer/lm_fragment.h"
#include "core/src/framebuffer/lm_region_data.h"
#include "lumo/interface_ids.h"
#include "lumo/pixel_buffer_interface.h"
#include "lumo/region_channel_callback.h"
#include "lumo/sequence_interfaces.h"
#include "tests/support/render_fixtures.h"

using namespace render_fixtures;

namespace {

// A colour channel storing 0.5 x (first + second colour) + (0.1, 0.2, 0.3),
// or an int channel storing the hit's render id + 10 (-1 without a hit).
class FixtureCallback : public RegionChannelCallback {
public:
  FixtureCallback(int type, int alias, const char *name) : type_(type), alias_(alias), name_(name) {}
  void clearBuffer(void *buffer, int count) override {
    std::memset(buffer, 0x7F, size_t(count) * (type_ == channelPacked ? 4 : 12));
  }
  void resetValue(void *, int) override {}
  void convertValue(void *destination, const void *source) override {
    if (type_ == channelPacked) {
      int v;
      std::memcpy(&v, source, 4);
      v += 10;
      std::memcpy(destination, &v, 4);
      return;
    }
    float c[3];
    std::memcpy(c, source, 12);
    const float offset[3] = {0.1f, 0.2f, 0.3f};
    for (int i = 0; i < 3; ++i) c[i] = 0.5f * c[i] + offset[i];
    std::memcpy(destination, c, 12);
  }
  void accumulate(void *, const void *, const Color &, int, int) override {}
  void multiply(void *, const Color &, int) override {}
  void applyColorMapping(void *, int, ColorTransform *, int, double, double) override {}
  void *getValue(int, int, void *out, const ChannelHitObject *hit, const ChannelSample *sample, Fragment *,
                 int alias) override {
    EXPECT_EQ(alias, alias_);
    if (type_ == channelPacked) {
      const int id = hit ? hit->renderID : -1;
      std::memcpy(out, &id, 4);
    } else {
      const Color c = sample->firstColor + sample->secondColor;
      std::memcpy(out, &c, 12);
    }
    return out;
  }
  int getValueType() override { return type_; }
  int getAlias() override { return alias_; }
  const char *getName() override { return name_; }
  int isPlainChannel() override { return 0; }
  float *getAntialiasValue(float *out, int) override {
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    return out;
  }

private:
  int type_, alias_;
  const char *name_;
};

TEST(RegionChannelCallback, RenderedChannelHoldsTheConvertedSampleValues) {
  FixtureCallback colour(channelColor, 101, "Diffuse");
  FixtureCallback id(channelPacked, 114, "RenderID");
  RegionCallbackChannel colourChannel(&colour), idChannel(&id);
  EXPECT_EQ(colourChannel.getType(), channelColor);
  EXPECT_EQ(colourChannel.getAlias(), 101);
  EXPECT_STREQ(colourChannel.getName(), "Diffuse");

  RenderSetup s(20, 12, 8, 2);
  s.fdata.background = Color(0.4f, 0.8f, 1.2f);
  s.sdata.outputChannels = {&colourChannel, &idChannel};
  EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  // The empty scene's sample colour is the background; no hit, so id -1.
  const Color want(0.5f * 0.4f + 0.1f, 0.5f * 0.8f + 0.2f, 0.5f * 1.2f + 0.3f);
  int bad = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      Color c, i;
      ASSERT_TRUE(s.vfb->getPixel(101, x, y, c));
      ASSERT_TRUE(s.vfb->getPixel(114, x, y, i));
      if (std::fabs(c.r - want.r) > 1e-6f || std::fabs(c.g - want.g) > 1e-6f || std::fabs(c.b - want.b) > 1e-6f ||
          i.r != 9.0f)
        ++bad;
    }
  EXPECT_EQ(bad, 0);
}

// The callback clears fresh pixels: a pixel no sample reaches keeps that.
TEST(RegionChannelCallback, CallbackClearsTheRegionPixels) {
  FixtureCallback colour(channelColor, 101, "Diffuse");
  RegionCallbackChannel channel(&colour);
  unsigned char block[24];
  channel.initPixels(block, 2);
  for (unsigned char b : block) EXPECT_EQ(b, 0x7F);
}

// Keeps what getValue saw and returns the alpha's red component; a plain
// channel, as the Alpha is, made of the pixel's sample.
class RecordingCallback : public FixtureCallback {
public:
  RecordingCallback() : FixtureCallback(channelFloat, 125, "Alpha") {}
  int isPlainChannel() override { return 1; }
  void convertValue(void *destination, const void *source) override { std::memcpy(destination, source, 4); }
  void *getValue(int, int, void *out, const ChannelHitObject *h, const ChannelSample *s, Fragment *, int) override {
    sample = *s;
    hasHit = h != nullptr;
    hit = h ? h->renderID : -100;
    std::memcpy(out, &s->alpha.r, 4);
    return out;
  }
  ChannelSample sample;
  bool hasHit = false;
  int hit = 0;
};

TEST(RegionChannelCallback, SampleRecordComesFromThePixelFragment) {
  const struct {
    int renderId;
    bool hasHit;
  } cases[] = {{7, true}, {0, true}, {-1, false}};
  for (const auto &c : cases) {
    RecordingCallback cb;
    RegionCallbackChannel channel(&cb);
    LMFragment f;
    f.colour = Color(0.25f, 0.5f, 0.75f);
    f.value4 = Color(1.0f, 2.0f, 3.0f);
    f.value3 = Color(0.25f, 0.0f, 1.0f); // transparency
    f.normal = Vector(0.0f, 0.6f, 0.8f);
    f.renderId = c.renderId;
    float stored = -1.0f;
    channel.writeSample(3, 4, &stored, nullptr, &f, 1.0f, 0);
    EXPECT_EQ(cb.sample.firstColor, Color(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(cb.sample.secondColor, Color(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(cb.sample.alpha, Color(0.75f, 1.0f, 0.0f));
    EXPECT_EQ(cb.sample.normal.y, 0.6f);
    EXPECT_EQ(cb.sample.normal.z, 0.8f);
    EXPECT_EQ(cb.hasHit, c.hasHit);
    if (c.hasHit) {
      EXPECT_EQ(cb.hit, c.renderId);
    }
    EXPECT_EQ(stored, 0.75f);
  }
}

// The callbacks of the sequence's output-channel record become region
// channels next to the sequence's own output channels; empty entries and
// aliases already taken are left out.
TEST(RegionChannelCallback, OutputChannelRecordEntriesBecomeRegionChannels) {
  FixtureCallback colour(channelColor, 101, "Diffuse");
  FixtureCallback id(channelPacked, 114, "RenderID");
  FixtureCallback again(channelPacked, 101, "Diffuse again");
  FixtureCallback rgb(channelPacked, 126, "RGB color");
  FixtureCallback own(channelColor, 102, "Own");
  RegionCallbackChannel ownChannel(&own);
  struct : SequenceDataOutputChannels {
    PluginBase *getPlugin() override { return nullptr; }
  } record;
  RegionChannelCallback *entries[] = {&colour, nullptr, &id, &again, &rgb};
  for (RegionChannelCallback *cb : entries) record.channels.append(cb);

  RenderSetup s(6, 4, 4, 2);
  s.fdata.background = Color(0.4f, 0.8f, 1.2f);
  s.sdata.outputChannels = {&ownChannel};
  ASSERT_TRUE(s.sdata.addInterface(&record, 0));
  ASSERT_EQ(s.sdata.newInterface(2005131001), &record);
  EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  const Color want(0.5f * 0.4f + 0.1f, 0.5f * 0.8f + 0.2f, 0.5f * 1.2f + 0.3f);
  int bad = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      Color c, i, o, rgbPixel;
      ASSERT_TRUE(s.vfb->getPixel(101, x, y, c));
      ASSERT_TRUE(s.vfb->getPixel(114, x, y, i));
      ASSERT_TRUE(s.vfb->getPixel(102, x, y, o));
      ASSERT_TRUE(s.vfb->getPixel(126, x, y, rgbPixel));
      // 101 is the colour callback's (the int one under the same alias came
      // later) and 126 stays the buffer's own colour.
      if (std::fabs(c.r - want.r) > 1e-6f || std::fabs(c.b - want.b) > 1e-6f || i.r != 9.0f ||
          std::fabs(o.g - want.g) > 1e-6f || std::fabs(rgbPixel.r - 0.4f) > 1e-6f)
        ++bad;
    }
  EXPECT_EQ(bad, 0);

  // A second image reuses the channels; an emptied record drops them.
  record.channels.setCount(0);
  EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  Color c;
  EXPECT_FALSE(s.vfb->getPixel(114, 0, 0, c));
  EXPECT_TRUE(s.vfb->getPixel(102, 0, 0, c));
  s.sdata.removeInterface(&record);
}

// A float callback of the depth alias: the raw depth its sample holds under
// that alias, plus 3; 7 for a sample that sees nothing (a full reset).
class ShiftedDepthCallback : public FixtureCallback {
public:
  ShiftedDepthCallback() : FixtureCallback(channelFloat, 117, "ZDepth") {}
  void clearBuffer(void *buffer, int count) override { std::memset(buffer, 0, size_t(count) * 4); }
  void resetValue(void *value, int flag) override {
    const float v = flag ? 7.0f : -7.0f;
    std::memcpy(value, &v, 4);
  }
  void convertValue(void *destination, const void *source) override {
    float v;
    std::memcpy(&v, source, 4);
    v += 3.0f;
    std::memcpy(destination, &v, 4);
  }
  void *getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *, Fragment *other,
                 int alias) override {
    float v = -100.0f;
    if (other) other->getValue(alias, &v);
    std::memcpy(out, &v, 4);
    return out;
  }
};

// A colour element: the colour its pixel's fragment holds under its alias.
class AliasColourCallback : public FixtureCallback {
public:
  AliasColourCallback(int alias, const char *name) : FixtureCallback(channelColor, alias, name) {}
  void convertValue(void *destination, const void *source) override { std::memcpy(destination, source, 12); }
  void *getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *, Fragment *other,
                 int alias) override {
    Color c(-1.0f);
    if (other) other->getValue(alias, &c);
    std::memcpy(out, &c, 12);
    return out;
  }
};

// Writes one colour into the output channel of an index for every camera
// ray, as a render-channel plug-in's shader writes its channel.
class IndexedWriter : public LumoCameraSampler {
public:
  void traceCamera(LumoContext &rc) override {
    if (Fragment *f = rc.getGBufferFragment()) f->setIndexedChannel(index, colour);
  }
  int index = 0;
  Color colour{0.0f};
};

// A render-channel plug-in: registration appends its callback to the
// sequence's output channels and keeps the index.
class RegisteringChannel : public LumoPlugin, public RenderChannelInterface {
public:
  RegisteringChannel(LumoPluginDesc *d, RegionChannelCallback *cb) : LumoPlugin(d), callback(cb) {}
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_RENDER_CHANNEL) return static_cast<RenderChannelInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
  void registerChannel(LumoSequenceData *sd) override {
    ++registrations;
    auto *record = static_cast<SequenceDataOutputChannels *>(sd->newInterface(EXT_SDATA_OUTPUT_CHANNELS));
    if (!record) return;
    record->channels.append(callback);
    index = record->channels.count() - 1;
  }
  int getChannelIndex() override { return index; }
  RegionChannelCallback *callback;
  int index = -1;
  int registrations = 0;
};

class RegisteringChannelDesc : public LumoPluginDesc {
public:
  explicit RegisteringChannelDesc(RegionChannelCallback *cb) : callback(cb) {}
  uint64_t getPluginID() override { return 0x77F29B02; }
  Plugin *newPlugin(PluginHost *) override { return new RegisteringChannel(this, callback); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN || id == EXT_RENDER_CHANNEL; }
  const char *getName() override { return "RegisteringChannel"; }
  RegionChannelCallback *callback;
};

struct OutputChannelRecord : SequenceDataOutputChannels {
  PluginBase *getPlugin() override { return nullptr; }
};

// The depth callback fills the frame buffer's depth image in place of the
// raw depth; where nothing is hit with its value for an empty sample.
TEST(RegionChannelCallback, DepthCallbackFillsTheDepthImage) {
  ShiftedDepthCallback depth;
  OutputChannelRecord record;
  record.channels.append(&depth);
  RenderSetup s(6, 4, 4, 2);
  ASSERT_TRUE(s.sdata.addInterface(&record, 0));
  EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  int bad = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      Color c;
      ASSERT_TRUE(s.vfb->getPixel(117, x, y, c));
      if (c.r != 7.0f) ++bad;
    }
  EXPECT_EQ(bad, 0);
  s.sdata.removeInterface(&record);
}

// The render loop registers render-channel plug-ins at every sequence; the
// colours written by channel index reach the pixels of the callback's alias.
TEST(RegionChannelCallback, RegisteredChannelsCarryTheirIndexedColours) {
  AliasColourCallback own(1000, "Own");
  AliasColourCallback other(101, "Diffuse");
  RegisteringChannelDesc desc(&own);
  OutputChannelRecord record;
  record.channels.append(&other);
  RenderSetup s(6, 4, 4, 2);
  s.manager->registerPluginDesc(&desc, nullptr);
  auto *plugin = static_cast<RegisteringChannel *>(s.manager->newPlugin("RegisteringChannel", nullptr, 0));
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(s.sdata.addInterface(&record, 0));
  IndexedWriter writer;
  writer.index = 1;
  writer.colour = Color(0.25f, 0.5f, 0.75f);
  s.sdata.cameraSampler = &writer;
  EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(plugin->registrations, 1);
  EXPECT_EQ(plugin->getChannelIndex(), 1);
  const Color want(0.25f, 0.5f, 0.75f);
  int bad = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      Color c;
      ASSERT_TRUE(s.vfb->getPixel(1000, x, y, c));
      if (std::fabs(c.r - want.r) > 1e-6f || std::fabs(c.g - want.g) > 1e-6f || std::fabs(c.b - want.b) > 1e-6f) ++bad;
    }
  EXPECT_EQ(bad, 0);
  // The other channel got nothing written.
  Color c;
  ASSERT_TRUE(s.vfb->getPixel(101, 2, 2, c));
  EXPECT_EQ(c, Color(0.0f));
  s.sdata.cameraSampler = nullptr;
  s.sdata.removeInterface(&record);
}

// One id for the region pixel buffers, whichever header names it.
TEST(RegionChannelCallback, RegionsAnswerThePixelBufferId) {
  static_assert(EXT_PIXEL_BUFFER_INTERFACE == 2005120901 && EXT_PIXEL_BUFFER_INTERFACE == 0x7783B785,
                "pixel buffer id");
  LMRegionData region;
  PluginInterface *pb = region.newInterface(EXT_PIXEL_BUFFER_INTERFACE);
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(pb->getInterfaceID(), 0x7783B785u);
  EXPECT_STREQ(interfaceName(pb->getInterfaceID()), "EXT_PIXEL_BUFFER_INTERFACE");
}

} // namespace
