// The keyframed parameters, with analytic key values as truth.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "frontend/anim/animated_params.h"
#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"

using namespace LUtils;

namespace {

// A renderer whose current frame data the test sets.
class TestRenderer : public LumoPluginRenderer {
public:
  // Hands out the address of the member, so a test can change the frame's times after the context
  // already points at this renderer.
  LumoFrameData *getFrameData() override { return &frame; }
  LumoFrameData frame;
};

// Two keys, 10 at time 0 and 20 at time 1. The flag goes to the value's constructor, and
// isIncremental() of a param built from it reports it back.
template <class V> V twoKeys(bool interpolate) {
  V v(interpolate);
  v.SetValue(10, 0.0);
  v.SetValue(20, 1.0);
  return v;
}

TEST(AnimatedParams, BaseAnswersKeysButNoInterfaces) {
  AnimatedInteger source = twoKeys<AnimatedInteger>(false);
  AnimatedIntParam param("steps", source);
  // This third key comes after the param was built. The count stays at 2 below, so the param must
  // hold its own copy of the keys.
  source.SetValue(1, 5.0);
  EXPECT_STREQ(param.getName(), "steps");
  EXPECT_EQ(param.getNumKeyFrames(), 2);
  EXPECT_EQ(param.getKeyFrameTime(1), 1.0);
  // Valid indices here are 0 and 1; an index past the last key answers -1.0.
  EXPECT_EQ(param.getKeyFrameTime(2), -1.0);
  EXPECT_FALSE(param.isIncremental());
  EXPECT_EQ(param.newInterface(EXT_INTERPOLATING), nullptr);
  EXPECT_EQ(param.getPlugin(), nullptr);
  EXPECT_EQ(param.getType(0, 0.0), paramtype_unspecified);
  // The key at time 1.0 holds 20, yet the base class answers 0: it keeps keys but does not
  // evaluate them.
  EXPECT_EQ(param.getInt(0, 1.0), 0);
  AnimatedIntParam copy(param);
  EXPECT_STREQ(copy.getName(), "steps");
  EXPECT_EQ(copy.getNumKeyFrames(), 2);
  EXPECT_TRUE(AnimatedFloatParam("f", twoKeys<AnimatedFloat>(true)).isIncremental());
}

TEST(AnimatedParams, IntParamConversionsAndInterfaces) {
  AnimatedInteger v(false);
  v.SetValue(5, 0.0);
  // 16777217 is the smallest positive integer a float cannot hold; it rounds to 16777216.
  v.SetValue((1 << 24) + 1, 1.0);
  DefAnimatedIntParam param("n", v);
  EXPECT_EQ(param.getBool(0, 0.0), 5);
  EXPECT_EQ(param.getFloat(0, 0.0), 5.0f);
  EXPECT_EQ(param.getType(0, 0.0), paramtype_int);
  EXPECT_EQ(param.newInterface(EXT_TEXTURE_FLOAT), nullptr);
  PluginInterface *interp = param.newInterface(EXT_INTERPOLATING);
  ASSERT_NE(interp, nullptr);
  EXPECT_EQ(interp->getInterfaceID(), EXT_INTERPOLATING);
  EXPECT_EQ(interp->getPlugin(), static_cast<PluginBase *>(&param));
  auto *tex = static_cast<TextureIntInterface *>(param.newInterface(EXT_TEXTURE_INT));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->getPlugin(), static_cast<PluginBase *>(&param));
  TestRenderer renderer;
  // The frame starts at the time of the last key, so the texture read is expected to give the
  // large value.
  renderer.frame.frameStart = 1.0;
  renderer.frame.frameEnd = 2.0;
  LumoContext rc;
  rc.renderer = &renderer;
  // The value passes through a float, which cannot hold 2^24 + 1.
  EXPECT_EQ(tex->getTexInt(rc), 1 << 24);
  // The direct read at the same time involves no float, so the last digit survives.
  EXPECT_EQ(param.getInt(0, 1.0), (1 << 24) + 1);
}

TEST(AnimatedParams, FloatParamConversions) {
  struct Case {
    float value;
    int asBool;
    int asInt;
  };
  // The bool goes by magnitude, with 1e-12f itself already counting as true. The int drops the
  // fraction towards zero, so -2.7 gives -2 and 3.9 gives 3.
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
  LumoPluginParameter *asCoreSeesIt = &param;
  const char *outName = "kept";
  // The param returns itself as the object and leaves the name pointer as it was.
  PluginBase *obj = asCoreSeesIt->getObject(0, 0.0, &outName);
  ASSERT_EQ(obj, static_cast<PluginBase *>(asCoreSeesIt));
  EXPECT_STREQ(outName, "kept");
  auto *tex = static_cast<TextureFloatInterface *>(obj->newInterface(0x7782F8E5));
  ASSERT_NE(tex, nullptr);
  TestRenderer renderer;
  renderer.frame.frameStart = 1.0;
  renderer.frame.frameEnd = 1.5;
  LumoContext rc;
  rc.renderer = &renderer;
  // The time read is frameStart plus rayTime times the frame's length. For 0.5 that is 1.0 + 0.5 *
  // 0.5 = 1.25, halfway between the keys: 2 + 0.5 * 3 = 3.5.
  const std::pair<double, float> reads[] = {{0.5, 3.5f}, {0.0, 2.0f}, {1.0, 5.0f}};
  for (const auto &r : reads) {
    rc.rayTime = r.first;
    EXPECT_FLOAT_EQ(tex->getTexFloat(rc), r.second) << r.first;
  }
  EXPECT_EQ(tex->getTexFloatBumpGradient(rc).x, 0.0f);
  // Without a renderer there is no frame: the value is read at time 0.
  LumoContext bare;
  // Time 0 lies before the first key at 1.0, so that key's value 2 is held.
  bare.rayTime = 1.0;
  EXPECT_EQ(tex->getTexFloat(bare), 2.0f);
}

TEST(AnimatedParams, TransformParamReadsAtTheRayTime) {
  AnimatedTransform v(true);
  v.SetValue(Transform(Matrix(1), Vector(0, 0, 0)), 0.0);
  v.SetValue(Transform(Matrix(1), Vector(4, 0, 0)), 1.0);
  DefAnimatedTransformParam param("tm", v);
  EXPECT_EQ(param.getType(0, 0.0), paramtype_transform);
  EXPECT_EQ(param.getTransform(0, 0.25).offs.x, 1.0f);
  auto *tex = static_cast<TextureTransformInterface *>(param.newInterface(EXT_TEXTURE_TRANSFORM));
  ASSERT_NE(tex, nullptr);
  TestRenderer renderer;
  renderer.frame.frameStart = 0.5;
  renderer.frame.frameEnd = 1.0;
  LumoContext rc;
  rc.renderer = &renderer;
  rc.rayTime = 0.5;
  // The time is 0.5 + 0.5 * 0.5 = 0.75, and 0.75 of the way to offset 4 is 3.
  EXPECT_EQ(tex->getTexTransform(rc).offs.x, 3.0f);
  EXPECT_EQ(param.getObject(0, 0.0), static_cast<PluginBase *>(&param));
}

TEST(AnimatedParams, FloatBoundsIncludeTheStartValues) {
  struct Case {
    std::vector<float> keys;
    float min, max;
  };
  // The search starts from 1000000 for the minimum and -1000000 for the maximum. Without keys both
  // come back unchanged; a single key of 2e6 raises the maximum but cannot lower the minimum.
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
  // Sized before the threads start: each thread writes its own element, and the vector never
  // reallocates under them, so no lock is needed.
  std::vector<std::pair<float, float>> got(32);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); i++)
    threads.emplace_back([&param, &got, i] { param.getTexFloatBounds(got[i].first, got[i].second); });
  for (auto &t : threads) t.join();
  // A thread that returned before the bounds were complete would show the start values of the
  // search here instead of 2 and 5.
  for (const auto &g : got) {
    EXPECT_EQ(g.first, 2.0f);
    EXPECT_EQ(g.second, 5.0f);
  }
}

} // namespace
