// The seven channel callbacks against the values they are written for: the
// depth and velocity mappings, the alpha snap, the cleared render ids, the
// weighted sums and each kind's description.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "lumo/color_filter.h"
#include "plugins/settings/base/channel_callbacks.h"
#include "tests/support/null_fragment.h"

using namespace LUtils;

namespace {

// A pixel fragment that answers one value kind (an alias) with a colour.
class AliasFragment : public NullFragment {
public:
  AliasFragment(int kind, const Color &value) : kind(kind), value(value) {}
  // For another kind the output is left untouched, so a test can see which value the callback had
  // put there beforehand.
  void getValue(int k, void *out) override {
    if (k == kind) std::memcpy(out, &value, sizeof value);
  }
  int kind;
  Color value;
};

float depthOf(ZDepthChannelCallback &cb, float src) {
  // No case below expects -1, so a conversion that wrote nothing would show up as a failure.
  float out = -1.0f;
  cb.convertValue(&out, &src);
  return out;
}

TEST(ChannelCallbacks, ZDepthMapsCameraDepthOntoTheRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The value is (-src - black) / (white - black): -250 in [0, 1000] gives 0.25, and -5 in [10,
  // 20] gives (5 - 10) / 10, or -0.5 when unclamped. Clamping also turns NaN into 0.
  const struct {
    float black, white;
    int clamp;
    float src, want;
  } cases[] = {
      {0, 1000, 1, -250, 0.25f}, {0, 1000, 1, -2000, 1.0f}, {0, 1000, 1, 10, 0.0f}, {0, 1000, 1, nan, 0.0f},
      {0, 1000, 0, -2000, 2.0f}, {0, 1000, 0, 10, -0.01f},  {10, 20, 1, -15, 0.5f}, {10, 20, 0, -5, -0.5f},
  };
  for (const auto &c : cases) {
    ZDepthChannelCallback cb;
    cb.black = c.black, cb.white = c.white, cb.clamp = c.clamp;
    EXPECT_FLOAT_EQ(depthOf(cb, c.src), c.want) << c.black << " " << c.white << " " << c.clamp << " " << c.src;
  }
  ZDepthChannelCallback unclamped;
  unclamped.clamp = 0;
  // Without the clamp NaN passes through. It needs isnan because NaN compares unequal even to
  // itself.
  EXPECT_TRUE(std::isnan(depthOf(unclamped, nan)));
}

TEST(ChannelCallbacks, VelocityScalesClampsAndKeepsTheLargestComponent) {
  VelocityChannelCallback cb;
  EXPECT_EQ(cb.largestSeen(), 0.0f);
  cb.maxVelocity = 2.0f;
  const float src[3] = {3.0f, -1.0f, 5.0f};
  float out[3];
  // With a limit of 2, 3 becomes 1.5 and is clamped to 1, and -1 becomes -0.5. Z is ignored, so it
  // is written as 0.
  cb.convertValue(out, src);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -0.5f);
  EXPECT_EQ(out[2], 0.0f);
  // The maximum is taken from the source before scaling and clamping, and the ignored z of 5 does
  // not count towards it.
  EXPECT_EQ(cb.largestSeen(), 3.0f);

  // With z counted and no clamp, the same source gives 1.5 and 2.5, and the largest component
  // rises to 5.
  cb.ignoreZ = 0;
  cb.clamp = 0;
  cb.convertValue(out, src);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[2], 2.5f);
  EXPECT_EQ(cb.largestSeen(), 5.0f);
  // Smaller values never lower it.
  const float small[3] = {0.5f, 0.5f, 0.5f};
  cb.convertValue(out, small);
  EXPECT_EQ(cb.largestSeen(), 5.0f);
}

// Render threads convert at once: the largest component survives them all.
TEST(ChannelCallbacks, VelocityMaximumHoldsAcrossThreads) {
  VelocityChannelCallback cb;
  cb.ignoreZ = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&cb, t] {
      for (int i = 0; i < 200; ++i) {
        // The largest magnitude is in the negative y of the last thread: 3 * 200 + 199 is 799. The
        // test therefore also fails if the sign is not dropped.
        const float src[3] = {float(i), -float(t * 200 + i), 0.0f};
        float out[3];
        cb.convertValue(out, src);
      }
    });
  // All threads have to finish before the maximum is read, or late updates could be missed.
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(cb.largestSeen(), 799.0f);
}

TEST(ChannelCallbacks, AlphaSnapsNearlyWholeCoverage) {
  AlphaChannelCallback cb;
  ChannelSample s;
  // The first and last components are 5e-7 away from 1 and 0 and snap to them; 0.5 stays. Each
  // component is treated on its own.
  s.alpha = Color(0.9999995f, 0.5f, 5e-7f);
  Color out(-1.0f);
  EXPECT_EQ(cb.getValue(0, 0, &out, nullptr, &s, nullptr, aliasAlpha), &out);
  EXPECT_EQ(out.r, 1.0f);
  EXPECT_EQ(out.g, 0.5f);
  EXPECT_EQ(out.b, 0.0f);
  // A distance of 2e-6 is too far to snap, so the threshold lies between 5e-7 and 2e-6. A value
  // slightly above 1 is pulled down to 1.
  s.alpha = Color(0.999998f, 2e-6f, 1.0000005f);
  cb.getValue(0, 0, &out, nullptr, &s, nullptr, aliasAlpha);
  EXPECT_EQ(out, Color(0.999998f, 2e-6f, 1.0f));
}

TEST(ChannelCallbacks, RenderIdsClearToMinusOne) {
  RenderIDChannelCallback cb;
  unsigned char bytes[20];
  std::memset(bytes, 0, sizeof bytes);
  // The count is in ids, not bytes: four ids of 4 bytes fill 16 bytes. The last four bytes are
  // there to catch a write past the end.
  cb.clearBuffer(bytes, 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0xFF) << i;
  for (int i = 16; i < 20; ++i) EXPECT_EQ(bytes[i], 0) << i;
  int id = 0;
  // Without a hit object the id is -1, the same value a cleared buffer holds, since an int with
  // all bytes 0xFF is -1.
  cb.getValue(0, 0, &id, nullptr, nullptr, nullptr, aliasRenderID);
  EXPECT_EQ(id, -1);
  ChannelHitObject hit;
  hit.renderID = 17;
  cb.getValue(0, 0, &id, &hit, nullptr, nullptr, aliasRenderID);
  EXPECT_EQ(id, 17);
}

TEST(ChannelCallbacks, EachKindDescribesItsChannel) {
  RGBChannelCallback rgb;
  AlphaChannelCallback alpha;
  RenderIDChannelCallback id;
  NormalChannelCallback normals;
  ColorElementChannelCallback element;
  ZDepthChannelCallback depth;
  VelocityChannelCallback velocity;
  // clearedBytes is the size of one element: 12 for three floats, 4 for a single float or int.
  const struct {
    RegionChannelCallback *cb;
    int type, alias;
    const char *name;
    int plain, clearedBytes;
  } rows[] = {
      {&rgb, 2, 126, "RGB color", 1, 12},
      {&alpha, 2, 125, "Alpha", 1, 12},
      {&id, 4, 114, "RenderID", 1, 4},
      {&normals, 5, 123, "Normals", 1, 12},
      {&element, 2, 1000, "Color element", 0, 12},
      {&depth, 1, 117, "ZDepth", 0, 4},
      {&velocity, 5, 113, "velocity", 0, 12},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(r.cb->getValueType(), r.type) << r.name;
    EXPECT_EQ(r.cb->getAlias(), r.alias) << r.name;
    EXPECT_STREQ(r.cb->getName(), r.name);
    EXPECT_EQ(r.cb->isPlainChannel(), r.plain) << r.name;
    // Starts with nonzero values, so the check that all four end up 0 means something.
    float aa[4] = {5, 6, 7, 8};
    EXPECT_EQ(r.cb->getAntialiasValue(aa, 0), aa);
    for (float v : aa) EXPECT_EQ(v, 0.0f) << r.name;
    // Render ids clear to 0xFF instead of 0, which the test above covers.
    if (r.cb == &id) continue;
    unsigned char bytes[16];
    // The fill pattern shows where clearing stops: bytes from clearedBytes onwards must still be
    // 0x55.
    std::memset(bytes, 0x55, sizeof bytes);
    r.cb->clearBuffer(bytes, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], i < r.clearedBytes ? 0 : 0x55) << r.name << " " << i;
  }
  // These are the defaults of a freshly made callback. The settings plug-in has different ones for
  // its depth parameters.
  EXPECT_EQ(depth.black, 0.0f);
  EXPECT_EQ(depth.white, 1000.0f);
  EXPECT_EQ(depth.clamp, 1);
  EXPECT_EQ(velocity.maxVelocity, 1.0f);
  EXPECT_EQ(velocity.ignoreZ, 1);
  EXPECT_EQ(velocity.clamp, 1);
  EXPECT_FALSE(element.colorMapping);
}

TEST(ChannelCallbacks, PlainKindsTakeTheSampleRecord) {
  ChannelSample s;
  s.firstColor = Color(0.25f, 0.5f, 1.0f);
  s.secondColor = Color(1.0f, 2.0f, 3.0f);
  s.normal = Vector(0.0f, 0.6f, 0.8f);
  RGBChannelCallback rgb;
  Color c(0.0f);
  rgb.getValue(0, 0, &c, nullptr, &s, nullptr, aliasRGBColor);
  // The colour is the sum of the sample's two parts: 0.25 + 1, 0.5 + 2 and 1 + 3.
  EXPECT_EQ(c, Color(1.25f, 2.5f, 4.0f));
  NormalChannelCallback normals;
  Vector n(0.0f, 0.0f, 0.0f);
  normals.getValue(0, 0, &n, nullptr, &s, nullptr, aliasNormals);
  EXPECT_EQ(n.y, 0.6f);
  EXPECT_EQ(n.z, 0.8f);
  Color copy(0.0f);
  // For RGB the conversion is a plain copy, unlike depth and velocity, which are mapped.
  rgb.convertValue(&copy, &c);
  EXPECT_EQ(copy, c);
}

TEST(ChannelCallbacks, FragmentKindsReadTheirAlias) {
  AliasFragment pixel(aliasDiffuse, Color(0.1f, 0.2f, 0.3f));
  ColorElementChannelCallback diffuse;
  diffuse.alias = aliasDiffuse;
  Color c(-1.0f);
  diffuse.getValue(0, 0, &c, nullptr, nullptr, &pixel, aliasDiffuse);
  EXPECT_EQ(c, Color(0.1f, 0.2f, 0.3f));
  // A null fragment yields black, overwriting the colour left by the call before.
  diffuse.getValue(0, 0, &c, nullptr, nullptr, nullptr, aliasDiffuse);
  EXPECT_EQ(c, Color(0.0f));

  // Depth starts as black when the fragment has no value of the alias.
  ZDepthChannelCallback depth;
  depth.black = 7.0f;
  float d = 0.0f;
  depth.getValue(0, 0, &d, nullptr, nullptr, &pixel, aliasZDepth);
  EXPECT_EQ(d, 7.0f);
  AliasFragment deep(aliasZDepth, Color(-15.0f));
  depth.getValue(0, 0, &d, nullptr, nullptr, &deep, aliasZDepth);
  // getValue returns the raw camera depth, sign included; mapping onto the range is left to
  // convertValue.
  EXPECT_EQ(d, -15.0f);
  EXPECT_EQ(depth.getValue(0, 0, nullptr, nullptr, nullptr, &deep, aliasZDepth), nullptr);

  VelocityChannelCallback velocity;
  AliasFragment moving(aliasVelocity, Color(1.0f, 2.0f, 3.0f));
  Vector v(9.0f, 9.0f, 9.0f);
  // With no fragment, velocity leaves the output as it was, where the colour element writes black.
  // A caller has to initialise the vector itself.
  velocity.getValue(0, 0, &v, nullptr, nullptr, nullptr, aliasVelocity);
  EXPECT_EQ(v.x, 9.0f);
  velocity.getValue(0, 0, &v, nullptr, nullptr, &moving, aliasVelocity);
  EXPECT_EQ(v.z, 3.0f);
}

TEST(ChannelCallbacks, WeightedSumsByKind) {
  const Color w(1.0f, 2.0f, 4.0f);
  ColorElementChannelCallback element;
  Color sum(1.0f), value(0.5f, 0.25f, 0.125f);
  // Colours are weighted per component: 1 + 0.5 * 1, 1 + 0.25 * 2 and 1 + 0.125 * 4 all come to
  // 1.5.
  element.accumulate(&sum, &value, w, 0, 0);
  EXPECT_EQ(sum, Color(1.5f, 1.5f, 1.5f));
  element.multiply(&sum, w, 0);
  EXPECT_EQ(sum, Color(1.5f, 3.0f, 6.0f));
  element.resetValue(&sum, 1);
  EXPECT_EQ(sum, Color(0.0f));

  // Depth and velocity weigh by the mean of the weight, (1 + 2 + 4) / 3.
  const float mean = float(7.0 / 3.0);
  // Mode 0 adds the weighted value, 10 + 3 * 7/3, which is 17, whatever a is. Mode 1 stores the
  // new value unweighted when a is 0 and keeps the old one when a is 1. Mode 2 leaves the sum
  // alone.
  const struct {
    int a, mode;
    float want;
  } modes[] = {{0, 0, 10.0f + 3.0f * mean}, {1, 0, 10.0f + 3.0f * mean}, {0, 1, 3.0f}, {1, 1, 10.0f}, {0, 2, 10.0f}};
  for (const auto &m : modes) {
    ZDepthChannelCallback depth;
    float s = 10.0f, v = 3.0f;
    depth.accumulate(&s, &v, w, m.a, m.mode);
    EXPECT_FLOAT_EQ(s, m.want) << m.a << " " << m.mode;
    VelocityChannelCallback velocity;
    float vs[3] = {10.0f, 10.0f, 10.0f}, vv[3] = {3.0f, 3.0f, 3.0f};
    velocity.accumulate(vs, vv, w, m.a, m.mode);
    for (float x : vs) EXPECT_FLOAT_EQ(x, m.want) << m.a << " " << m.mode;
  }
  ZDepthChannelCallback depth;
  float d = 3.0f;
  depth.multiply(&d, w, 0);
  EXPECT_FLOAT_EQ(d, 7.0f);
  // For depth the second argument decides the reset value, 1 or 0, whereas the colour element
  // above went to black with the same argument of 1.
  depth.resetValue(&d, 1);
  EXPECT_EQ(d, 1.0f);
  depth.resetValue(&d, 0);
  EXPECT_EQ(d, 0.0f);
}

// Doubles every component it maps.
class DoublingMapper : public ColorTransform {
public:
  Color apply(const Color &c, double a, double b, int flags) override {
    // Replaces the record on each call, so seen holds the arguments of the latest call and stays
    // empty if there was none.
    seen = {a, b, double(flags)};
    return c * 2.0f;
  }
  int treatsAddedPart() override { return 0; }
  std::vector<double> seen;
};

TEST(ChannelCallbacks, ColourMappingOnlyWhenAsked) {
  DoublingMapper mapper;
  ColorElementChannelCallback element;
  Color c(0.25f);
  // Mapping is off in a new element, so the colour stays as it is even though a mapper is given.
  element.applyColorMapping(&c, 0, &mapper, 0, 0.5, 2.0);
  EXPECT_EQ(c, Color(0.25f));
  element.colorMapping = true;
  // Switched on but without a mapper, the call must again leave the colour alone.
  element.applyColorMapping(&c, 0, nullptr, 0, 0.5, 2.0);
  EXPECT_EQ(c, Color(0.25f));
  element.applyColorMapping(&c, 0, &mapper, 0, 0.5, 2.0);
  EXPECT_EQ(c, Color(0.5f));
  EXPECT_EQ(mapper.seen, (std::vector<double>{0.5, 2.0, 0.0}));
  // The other kinds never map.
  RGBChannelCallback rgb;
  // Had the mapper been applied, the colour would have doubled from 0.5 to 1.
  rgb.applyColorMapping(&c, 0, &mapper, 0, 0.5, 2.0);
  EXPECT_EQ(c, Color(0.5f));
}

} // namespace
