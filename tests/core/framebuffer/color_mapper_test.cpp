// The colour-mapping types on known colours, against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/src/framebuffer/color_mapper.h"
#include "core/src/framebuffer/lm_fragment.h"

namespace {

using LUtils::Color;
using LUtils::ColorMapper;
using LUtils::LumoParams;

// The rows below fill these fields by position, so a new field or a changed order must be followed
// in each row. The dark and bright multipliers go to the mapper's constructor, the other settings
// into its parameters.
struct MappingCase {
  const char *what;
  int type;
  float dark, bright, gamma;
  int clamp;
  float clampLevel;
  int adaptationOnly;
  Color in, expected;
};

// The exponential curve: 0 stays 0 and large values approach 1.
float ex(float v) { return 1.0f - std::exp(-v); }

// Intensity-preserving scale of c to intensity target.
Color scaled(const Color &c, float target) {
  // Intensity is the mean of the three channels: (0.1, 0.2, 0.6) has 0.3. Black would divide by
  // zero, so it cannot be used here.
  const float k = target / ((c.r + c.g + c.b) / 3.0f);
  return Color(c.r * k, c.g * k, c.b * k);
}

// For types 4 and 5 dark is the gamma and bright a gain: 0.25 with 2 and 3 gives 0.5 * 3 = 1.5.
// Type 6 expects v * (1 + bright * v) / (1 + v), so 3 with bright 0.5 gives 3 * 2.5 / 4 = 1.875.
// The output gamma and the clamp come after the type's own curve.
const MappingCase kCases[] = {
    {"identity by default", 0, 1, 1, 1, 0, 1, 0, {0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}},
    {"linear, both multipliers 2", 0, 2, 2, 1, 0, 1, 0, {0.2f, 0.4f, 0.6f}, {0.4f, 0.8f, 1.2f}},
    // m(v) = 0.5 + 1.5 clamp(v): 0.5 -> 1.25, 2 -> 2, 0 -> 0.5.
    {"linear, dark 0.5 bright 2", 0, 0.5f, 2, 1, 0, 1, 0, {0.5f, 2.0f, 0.0f}, {0.625f, 4.0f, 0.0f}},
    {"exponential", 1, 1, 1, 1, 0, 1, 0, {0.5f, 1.0f, 3.0f}, {ex(0.5f), ex(1.0f), ex(3.0f)}},
    // Hue 30, saturation 1: only the value is mapped, (v, v/2, 0).
    {"HSV exponential", 2, 1, 1, 1, 0, 1, 0, {0.5f, 0.25f, 0.0f}, {ex(0.5f), ex(0.5f) / 2, 0.0f}},
    {"intensity exponential", 3, 1, 1, 1, 0, 1, 0, {0.3f, 0.6f, 0.9f}, scaled({0.3f, 0.6f, 0.9f}, ex(0.6f))},
    {"gamma correction 2", 4, 2, 1, 1, 0, 1, 0, {0.25f, 0.04f, 0.81f}, {0.5f, 0.2f, 0.9f}},
    {"gamma correction with gain", 4, 2, 3, 1, 0, 1, 0, {0.25f, 0.04f, 0.81f}, {1.5f, 0.6f, 2.7f}},
    {"intensity gamma 2", 5, 2, 1, 1, 0, 1, 0, {0.1f, 0.2f, 0.6f}, scaled({0.1f, 0.2f, 0.6f}, std::sqrt(0.3f))},
    {"Reinhard, pure curve", 6, 1, 0, 1, 0, 1, 0, {1.0f, 3.0f, 0.25f}, {0.5f, 0.75f, 0.2f}},
    {"Reinhard, burn 1 is linear", 6, 1, 1, 1, 0, 1, 0, {1.0f, 3.0f, 0.25f}, {1.0f, 3.0f, 0.25f}},
    {"Reinhard, half way", 6, 1, 0.5f, 1, 0, 1, 0, {1.0f, 3.0f, 0.0f}, {0.75f, 1.875f, 0.0f}},
    {"output gamma 2 after linear", 0, 1, 1, 2, 0, 1, 0, {0.25f, 0.64f, 1.0f}, {0.5f, 0.8f, 1.0f}},
    {"clamp at 0.5", 0, 1, 1, 1, 1, 0.5f, 0, {0.2f, 0.8f, 1.2f}, {0.2f, 0.5f, 0.5f}},
    {"adaptation only skips the type", 1, 1, 1, 1, 0, 1, 1, {0.5f, 1.0f, 3.0f}, {0.5f, 1.0f, 3.0f}},
    {"unknown type maps as linear", 42, 2, 2, 1, 0, 1, 0, {0.1f, 0.2f, 0.3f}, {0.2f, 0.4f, 0.6f}},
};

TEST(ColorMapper, KnownColoursThroughEachType) {
  for (const MappingCase &c : kCases) {
    LumoParams::ColorMapping p;
    p.type = c.type;
    p.gamma = c.gamma;
    p.clamp_output = c.clamp;
    p.clamp_level = c.clampLevel;
    p.adaptation_only = c.adaptationOnly;
    const Color out = ColorMapper(p, c.dark, c.bright).map(c.in);
    EXPECT_NEAR(out.r, c.expected.r, 1e-5f) << c.what;
    EXPECT_NEAR(out.g, c.expected.g, 1e-5f) << c.what;
    EXPECT_NEAR(out.b, c.expected.b, 1e-5f) << c.what;
  }
}

TEST(ColorMapper, IdentityOnlyWhenNothingChangesValues) {
  EXPECT_TRUE(ColorMapper().isIdentity());
  LumoParams::ColorMapping p;
  EXPECT_TRUE(ColorMapper(p, 1, 1).isIdentity());
  EXPECT_FALSE(ColorMapper(p, 1, 2).isIdentity());
  // From here one setting at a time leaves its neutral value, so each check shows that this
  // setting alone ends the identity.
  p.type = 1;
  EXPECT_FALSE(ColorMapper(p, 1, 1).isIdentity());
  // Back to the linear type, or the check below would pass because of the type and say nothing
  // about gamma.
  p.type = 0;
  p.gamma = 2.2f;
  EXPECT_FALSE(ColorMapper(p, 1, 1).isIdentity());
}

TEST(ColorMapper, FilterAndSampleTransformApplyTheMapping) {
  LumoParams::ColorMapping p;
  p.type = 4; // gamma 2 through the dark multiplier: square roots
  const ColorMapper mapper(p, 2.0f, 1.0f);

  LUtils::ColorMappingFilter filter(mapper);
  // The calls go through the base type, so they use the interface that filters share. apply
  // changes the colour in place.
  LUtils::ColorFilter &f = filter;
  Color c(0.25f, 0.64f, 0.09f);
  f.begin();
  f.apply(c, 1.0f, 1.0f);
  f.end();
  EXPECT_NEAR(c.r, 0.5f, 1e-6f);
  EXPECT_NEAR(c.g, 0.8f, 1e-6f);
  EXPECT_NEAR(c.b, 0.3f, 1e-6f);

  // An opaque sample with an added part: both are mapped together.
  LUtils::ColorMappingTransform transform(mapper);
  LUtils::LMFragment sample;
  sample.reset(0);
  sample.colour = Color(0.16f, 0.25f, 0.0f);
  sample.value3 = Color(0.0f);
  // Blue comes only from the added part. Its root, 0.7, must end up in colour, which shows that
  // the transform takes this part in as well.
  sample.value4 = Color(0.0f, 0.0f, 0.49f);
  sample.filter(&transform, 0, 0, 0);
  EXPECT_NEAR(sample.colour.r, 0.4f, 1e-6f);
  EXPECT_NEAR(sample.colour.g, 0.5f, 1e-6f);
  EXPECT_NEAR(sample.colour.b, 0.7f, 1e-6f);
}

} // namespace
