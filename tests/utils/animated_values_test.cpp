// Keyframed values and the keyframed parameters built on them, with analytic
// key values as truth.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/include/lumo/frame_data.h"
#include "core/include/lumo/lumo_context.h"
#include "core/include/lumo/plugin_renderer.h"
#include "utils/anim/animated_params.h"

using namespace LUtils;

namespace {

// A renderer whose current frame data the test sets.
class TestRenderer : public LumoPluginRenderer {
public:
  // Hands out the member itself, so a test can change the frame's times between reads, and the
  // renderer has to outlive the contexts that point to it.
  LumoFrameData *getFrameData() override { return &frame; }
  LumoFrameData frame;
};

// The interpolate flag is fixed at construction; the same two keys then serve for blended reads,
// 10 + 10 * time, and for held ones.
template <class V> V twoKeys(bool interpolate) {
  V v(interpolate);
  v.SetValue(10, 0.0);
  v.SetValue(20, 1.0);
  return v;
}

TEST(AnimatedValue, HeldAndBlendedReads) {
  struct Case {
    bool interpolate;
    double time;
    int asInt;
    float asFloat;
  };
  const Case cases[] = {
      {true, 0.5, 15, 15.0f},   {true, 0.25, 12, 12.5f},  {true, -3.0, 10, 10.0f},
      {true, 7.0, 20, 20.0f},   {true, 1.0 + 5e-13, 20, 20.0f}, {false, 0.999, 10, 10.0f},
      {false, 1.0, 20, 20.0f},  {false, -1.0, 10, 10.0f}, {false, 1.0 + 5e-13, 20, 20.0f},
      {false, 0.5, 10, 10.0f},
  };
  // Both types run through one table. Their answers differ only at 0.25, where the integer drops
  // the fraction of 12.5.
  for (const Case &c : cases) {
    EXPECT_EQ(twoKeys<AnimatedInteger>(c.interpolate).GetValue(c.time), c.asInt) << c.time;
    EXPECT_EQ(twoKeys<AnimatedFloat>(c.interpolate).GetValue(c.time), c.asFloat) << c.time;
  }
}

TEST(AnimatedValue, IntBlendTruncatesTowardZero) {
  AnimatedInteger v(true);
  v.SetValue(0, 0.0);
  v.SetValue(-3, 1.0);
  // The blend is -1.5, and the conversion to int drops the fraction towards zero.
  EXPECT_EQ(v.GetValue(0.5), -1);
  // The weight stays in double precision: 0.7 of 10 is 7.
  AnimatedInteger w(true);
  w.SetValue(0, 0.0);
  w.SetValue(10, 10.0);
  EXPECT_EQ(w.GetValue(7.0), 7);
}

TEST(AnimatedValue, KeysCloserThanToleranceAreOne) {
  AnimatedFloat v(true);
  v.SetValue(5.0f, 2.0);
  // The times differ as doubles, so it is the tolerance, not rounding, that merges the two keys.
  v.SetValue(6.0f, 2.0 + 1e-13);
  EXPECT_EQ(v.GetKeyCount(), 1);
  EXPECT_EQ(v.GetKeyTime(0), 2.0);
  EXPECT_EQ(v.GetValue(2.0), 6.0f);
  // With one key left there is nothing to blend, and every time reads that key.
  EXPECT_EQ(v.GetValue(-50.0), 6.0f);
  EXPECT_EQ(v.GetValue(50.0), 6.0f);
}

TEST(AnimatedValue, KeyTimesAscendWhateverTheOrderOfSetting) {
  AnimatedInteger v(false);
  EXPECT_EQ(v.GetKeyCount(), 0);
  EXPECT_EQ(v.GetKeyTime(0), -1.0);
  v.SetValue(3, 3.0);
  v.SetValue(1, 1.0);
  v.SetValue(2, 2.0);
  // The last two indices lie just past either end of the three keys and give -1.0, as an empty
  // value does.
  const std::pair<int, double> times[] = {{0, 1.0}, {1, 2.0}, {2, 3.0}, {3, -1.0}, {-1, -1.0}};
  for (const auto &t : times) EXPECT_EQ(v.GetKeyTime(t.first), t.second) << t.first;
  EXPECT_EQ(v.GetValue(2.5), 2);
}

TEST(AnimatedValue, TransformBlendsComponentWise) {
  AnimatedTransform v(true);
  Transform rot(Matrix(Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)), Vector(2, 4, -6));
  v.SetValue(Transform(1), 0.0);
  v.SetValue(rot, 1.0);
  const Transform half = v.GetValue(0.5);
  // The offset (2, 4, -6) halves to (1, 2, -3), since the first transform has none. All these
  // numbers are exact in a float, so the comparison needs no tolerance.
  const float expected[12] = {0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0, 0, 1, 1, 2, -3};
  const float got[12] = {half.m.f[0].x, half.m.f[0].y, half.m.f[0].z, half.m.f[1].x, half.m.f[1].y, half.m.f[1].z,
                         half.m.f[2].x, half.m.f[2].y, half.m.f[2].z, half.offs.x,   half.offs.y,   half.offs.z};
  for (int i = 0; i < 12; i++) EXPECT_EQ(got[i], expected[i]) << i;
}

TEST(AnimatedValue, CopiesAreIndependent) {
  AnimatedFloat a = twoKeys<AnimatedFloat>(false);
  AnimatedFloat b(a);
  a.SetValue(99.0f, 0.0);
  EXPECT_EQ(b.GetValue(0.0), 10.0f);
  // The copy carries the interpolation mode as well as the keys.
  EXPECT_FALSE(b.IsInterpolating());
}

TEST(AnimatedParams, BaseAnswersKeysButNoInterfaces) {
  AnimatedInteger source = twoKeys<AnimatedInteger>(false);
  AnimatedIntParam param("steps", source);
  // Set after the parameter was built, this third key must not show up in it: the parameter keeps
  // its own copy of the keys, so its count stays 2.
  source.SetValue(1, 5.0);
  EXPECT_STREQ(param.getName(), "steps");
  EXPECT_EQ(param.getNumKeyFrames(), 2);
  EXPECT_EQ(param.getKeyFrameTime(1), 1.0);
  EXPECT_EQ(param.getKeyFrameTime(2), -1.0);
  EXPECT_FALSE(param.isIncremental());
  EXPECT_EQ(param.newInterface(EXT_INTERPOLATING), nullptr);
  EXPECT_EQ(param.getPlugin(), nullptr);
  EXPECT_EQ(param.getType(0, 0.0), paramtype_unspecified);
  // The base answers 0 although the key at 1.0 holds 20; typed reads come from the DefAnimated
  // classes.
  EXPECT_EQ(param.getInt(0, 1.0), 0);
  AnimatedIntParam copy(param);
  EXPECT_STREQ(copy.getName(), "steps");
  EXPECT_EQ(copy.getNumKeyFrames(), 2);
  // Whether a parameter is incremental follows the interpolation mode of the value it was given.
  EXPECT_TRUE(AnimatedFloatParam("f", twoKeys<AnimatedFloat>(true)).isIncremental());
}

TEST(AnimatedParams, IntParamConversionsAndInterfaces) {
  AnimatedInteger v(false);
  v.SetValue(5, 0.0);
  // 16777217 is the smallest positive integer a float cannot hold, which tells a read that goes
  // through a float from one that does not.
  v.SetValue((1 << 24) + 1, 1.0);
  DefAnimatedIntParam param("n", v);
  // The number itself comes back, not a 0 or 1.
  EXPECT_EQ(param.getBool(0, 0.0), 5);
  EXPECT_EQ(param.getFloat(0, 0.0), 5.0f);
  EXPECT_EQ(param.getType(0, 0.0), paramtype_int);
  EXPECT_EQ(param.newInterface(EXT_TEXTURE_FLOAT), nullptr);
  PluginInterface *interp = param.newInterface(EXT_INTERPOLATING);
  ASSERT_NE(interp, nullptr);
  EXPECT_EQ(interp->getInterfaceID(), EXT_INTERPOLATING);
  // The interface pointer may differ in address from the parameter, so identity is checked through
  // getPlugin() and the PluginBase part.
  EXPECT_EQ(interp->getPlugin(), static_cast<PluginBase *>(&param));
  auto *tex = static_cast<TextureIntInterface *>(param.newInterface(EXT_TEXTURE_INT));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->getPlugin(), static_cast<PluginBase *>(&param));
  TestRenderer renderer;
  // The frame starts on the second key, and held reads from there on give that key's value.
  renderer.frame.frameStart = 1.0;
  renderer.frame.frameEnd = 2.0;
  LumoContext rc;
  rc.renderer = &renderer;
  // The value passes through a float, which cannot hold 2^24 + 1.
  EXPECT_EQ(tex->getTexInt(rc), 1 << 24);
  // The direct read stays in integers and keeps the last bit that the texture read loses.
  EXPECT_EQ(param.getInt(0, 1.0), (1 << 24) + 1);
}

TEST(AnimatedParams, FloatParamConversions) {
  struct Case {
    float value;
    int asBool;
    int asInt;
  };
  // As a bool, a float counts as false only when its size is below a small threshold: 1e-13 is
  // false, 1e-12 is true, and the sign does not matter. As an int it is truncated, so -0.5 is true
  // and yet reads 0.
  const Case cases[] = {{1e-13f, 0, 0}, {-0.5f, 1, 0}, {-2.7f, 1, -2}, {3.9f, 1, 3}, {1e-12f, 1, 0}};
  for (const Case &c : cases) {
    AnimatedFloat v(true);
    v.SetValue(c.value, 0.0);
    DefAnimatedFloatParam param("f", v);
    EXPECT_EQ(param.getBool(0, 0.0), c.asBool) << c.value;
    EXPECT_EQ(param.getInt(0, 0.0), c.asInt) << c.value;
  }
}

TEST(AnimatedParams, CoreReadsTheFloatAsATextureAtTheRayTime) {
  AnimatedFloat v(true);
  v.SetValue(2.0f, 1.0);
  v.SetValue(5.0f, 1.5);
  DefAnimatedFloatParam param("f", v);
  // Goes through the base class pointer, so the calls below rely on virtual dispatch alone.
  LumoPluginParameter *asCoreSeesIt = &param;
  const char *outName = "kept";
  PluginBase *obj = asCoreSeesIt->getObject(0, 0.0, &outName);
  ASSERT_EQ(obj, static_cast<PluginBase *>(asCoreSeesIt));
  // The parameter returns itself as the object and leaves the caller's output name untouched.
  EXPECT_STREQ(outName, "kept");
  auto *tex = static_cast<TextureFloatInterface *>(obj->newInterface(0x7782F8E5));
  ASSERT_NE(tex, nullptr);
  TestRenderer renderer;
  renderer.frame.frameStart = 1.0;
  renderer.frame.frameEnd = 1.5;
  LumoContext rc;
  rc.renderer = &renderer;
  // Ray time runs from 0 to 1 across the frame: 0.5 becomes 1.0 + 0.5 * (1.5 - 1.0) = 1.25,
  // halfway between the keys, and so 3.5.
  const std::pair<double, float> reads[] = {{0.5, 3.5f}, {0.0, 2.0f}, {1.0, 5.0f}};
  for (const auto &r : reads) {
    rc.rayTime = r.first;
    EXPECT_FLOAT_EQ(tex->getTexFloat(rc), r.second) << r.first;
  }
  EXPECT_EQ(tex->getTexFloatBumpGradient(rc).x, 0.0f);
  // Without a renderer there is no frame: the value is read at time 0.
  LumoContext bare;
  // This ray time has no effect without a frame. Time 0 lies before the first key, at 1.0, so the
  // read gives that key's 2.
  bare.rayTime = 1.0;
  EXPECT_EQ(tex->getTexFloat(bare), 2.0f);
}

TEST(AnimatedParams, TransformParamReadsAtTheRayTime) {
  AnimatedTransform v(true);
  v.SetValue(Transform(Matrix(1), Vector(0, 0, 0)), 0.0);
  v.SetValue(Transform(Matrix(1), Vector(4, 0, 0)), 1.0);
  DefAnimatedTransformParam param("tm", v);
  EXPECT_EQ(param.getType(0, 0.0), paramtype_transform);
  // A direct read takes its time as given: a quarter of the way to an offset of 4 is 1.
  EXPECT_EQ(param.getTransform(0, 0.25).offs.x, 1.0f);
  auto *tex = static_cast<TextureTransformInterface *>(param.newInterface(EXT_TEXTURE_TRANSFORM));
  ASSERT_NE(tex, nullptr);
  TestRenderer renderer;
  renderer.frame.frameStart = 0.5;
  renderer.frame.frameEnd = 1.0;
  LumoContext rc;
  rc.renderer = &renderer;
  rc.rayTime = 0.5;
  // The texture read maps the ray time into the frame first: 0.5 + 0.5 * (1.0 - 0.5) = 0.75, and
  // 0.75 * 4 = 3.
  EXPECT_EQ(tex->getTexTransform(rc).offs.x, 3.0f);
  EXPECT_EQ(param.getObject(0, 0.0), static_cast<PluginBase *>(&param));
}

TEST(AnimatedParams, FloatBoundsIncludeTheStartValues) {
  struct Case {
    std::vector<float> keys;
    float min, max;
  };
  // The search starts from a minimum of 1000000 and a maximum of -1000000. Without keys these come
  // back as they are, with the minimum above the maximum, and a lone key of 2000000 raises the
  // maximum but leaves the minimum at 1000000.
  const Case cases[] = {{{2.0f, 5.0f}, 2.0f, 5.0f}, {{}, 1000000.0f, -1000000.0f}, {{2e6f}, 1000000.0f, 2e6f}};
  for (const Case &c : cases) {
    AnimatedFloat v(true);
    for (size_t i = 0; i < c.keys.size(); i++) v.SetValue(c.keys[i], double(i));
    DefAnimatedFloatParam param("f", v);
    float lo = 0, hi = 0;
    param.getTexFloatBounds(lo, hi);
    EXPECT_EQ(lo, c.min);
    EXPECT_EQ(hi, c.max);
  }
}

TEST(AnimatedParams, BoundsComputedOnceUnderConcurrentCalls) {
  AnimatedFloat v(true);
  v.SetValue(2.0f, 1.0);
  v.SetValue(5.0f, 1.5);
  DefAnimatedFloatParam param("f", v);
  // Sized before the threads start, so each one writes its own element and the elements never
  // move.
  std::vector<std::pair<float, float>> got(32);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); i++)
    threads.emplace_back([&param, &got, i] { param.getTexFloatBounds(got[i].first, got[i].second); });
  // All threads must end before the results are read, and a thread destroyed while still joinable
  // would end the process.
  for (auto &t : threads) t.join();
  // Every caller must get the finished bounds, whichever thread came first; a start value such as
  // 1000000 would mean it read them too early.
  for (const auto &g : got) {
    EXPECT_EQ(g.first, 2.0f);
    EXPECT_EQ(g.second, 5.0f);
  }
}

} // namespace
