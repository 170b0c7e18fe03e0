// MappedTexture: crop and place (with tiling and jitter), the range test
// without wrap, uv noise, 3D mapping, the uvw bump basis, differences and the
// missing-generator warning.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/textures/base/random48.h"
#include "tests/plugins/textures/base/texture_fixtures.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"

using namespace TexFixtures;

namespace {

using Probe = UVWProbeTexture<optionWrap>;

// Describes a probe texture whose colour is the mapped uvw point, so a test reads u, v and w
// straight from red, green and blue. The main fixture links it to a generator that returns a
// chosen transform, and at() moves that transform and looks the colour up. Later tests build their
// own textures for 3D mapping, for the options and for differences of a known linear intensity,
// where the expected slopes can be worked out by hand.
struct ProbeDesc : UserPluginDesc<Probe> {
  ProbeDesc() : UserPluginDesc("UVWProbe", 0x77F10031, &params, {EXT_LUMO_PLUGIN, EXT_TEXTURE}) {}
  ProbeParams params;
};
struct ProbeGenDesc : UserPluginDesc<CountingUVWGen> {
  ProbeGenDesc() : UserPluginDesc("CountingUVWGen", 0x77F10032, &params, {EXT_LUMO_PLUGIN, EXT_UVWGEN}) {}
  CountingUVWGenParams params;
};

class MappedTextureTest : public ::testing::Test {
protected:
  void SetUp() override {
    gen = make<CountingUVWGen>(genDesc);
    tex = make<Probe>(texDesc);
    set(new DefPluginParam("uvwgen", gen.get()));
  }
  // Takes ownership of the parameter and keeps it for the life of the render. Setting a name again
  // overrides the earlier value, which is how a test swaps the generator that SetUp linked.
  void set(LumoPluginParameter *p) {
    held.emplace_back(p);
    ASSERT_EQ(tex->setParameter(p), 1) << p->getName();
  }
  void start() {
    scope = std::make_unique<RenderScope>(&renderer, std::vector<LumoPluginInterface *>{gen.get(), tex.get()});
  }
  void TearDown() override { scope.reset(); }
  // The colour (the mapped uvw) for a generator point.
  AColor at(float x, float y, float z = 0.0f) {
    gen->raw.offs = Vector(x, y, z);
    // Without a new stamp the cache would answer with the colour of the previous point.
    rc.nextStamp();
    return tex->getTexColor(rc);
  }
  // An exact match with the default colour for missing uvw coordinates. A valid point mapped to
  // (0.5, 0.5, 0.5) would look the same, so tests that use this keep w away from 0.5; a mapped
  // (0.5, 0.5, 0) is told apart by its blue.
  static bool isNoUVW(const AColor &c) {
    return c.color.r == 0.5f && c.color.g == 0.5f && c.color.b == 0.5f && c.alpha == 1.0f;
  }

  ProbeGenDesc genDesc;
  ProbeDesc texDesc;
  FixtureRenderer renderer;
  std::unique_ptr<CountingUVWGen> gen;
  std::unique_ptr<Probe> tex;
  std::vector<std::unique_ptr<LumoPluginParameter>> held;
  std::unique_ptr<RenderScope> scope;
  FixtureContext rc;
};

TEST_F(MappedTextureTest, CropAndPlaceTable) {
  struct Row {
    int placement;
    float w, h;
    float x, y;
    bool valid;
    float u, v;
  };
  // Sector origin (0.25, 0), size 0.5 by 0.5, with v measured from the top. Crop squeezes the tile
  // into the sector: x = 0 gives 0.25 and y = 0 gives 1 - 0 - 0.5 = 0.5. Place does the reverse: x
  // = 0.5 gives (0.5 - 0.25) / 0.5 = 0.5 and y = 0.75 gives (0.75 - 0.5) / 0.5 = 0.5, while x =
  // 0.1 or y = 0.25 falls outside. A zero width or height leaves no valid point.
  const Row rows[] = {
      {1, 0.5f, 0.5f, 0.0f, 0.0f, true, 0.25f, 0.5f}, {1, 0.5f, 0.5f, 1.0f, 1.0f, true, 0.75f, 1.0f},
      {2, 0.5f, 0.5f, 0.5f, 0.75f, true, 0.5f, 0.5f}, {2, 0.5f, 0.5f, 0.1f, 0.75f, false, 0, 0},
      {2, 0.5f, 0.5f, 0.5f, 0.25f, false, 0, 0},      {0, 0.5f, 0.5f, 0.3f, 0.4f, true, 0.3f, 0.4f},
      {1, 0.0f, 0.5f, 0.3f, 0.4f, false, 0, 0},       {2, 0.5f, 0.0f, 0.3f, 0.4f, false, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.placement << " " << r.w << " " << r.h << " (" << r.x << ", " << r.y << ")");
    TearDown();
    held.clear();
    SetUp();
    set(new DefIntParam("placement_type", r.placement));
    set(new DefRealParam("u", 0.25));
    set(new DefRealParam("v", 0.0));
    set(new DefRealParam("w", r.w));
    set(new DefRealParam("h", r.h));
    start();
    const AColor c = at(r.x, r.y);
    if (!r.valid) {
      EXPECT_TRUE(isNoUVW(c));
      continue;
    }
    EXPECT_NEAR(c.color.r, r.u, 1e-6f);
    EXPECT_NEAR(c.color.g, r.v, 1e-6f);
  }
}

// The jittered sector origin of tile (iu, iv), computed from the formula.
void jitteredOrigin(int64_t iu, int64_t iv, float w, float h, float jitter, float &u0, float &v0) {
  // The cosine and sine are taken in float and widened afterwards. Taking them in double would
  // change the low digits, and the large factors below could turn that into another seed.
  const double C = double(std::cos(-0.40142572f)), S = double(std::sin(-0.40142572f));
  const double t = double(iu) * C - double(iv) * S;
  // Subtracting the floor keeps the fraction non-negative for negative tiles too: -0.25 gives
  // 0.75.
  const double f = t - std::floor(t);
  const int64_t seed = int64_t(std::floor(std::sin(f * 713.1415522098541) * 16777215.0));
  // The sine may be negative; the unsigned conversion and the mask bring the seed into 24 bits, so
  // -1 becomes 0xFFFFFF.
  Random48 r(uint64_t(seed) & 0xFFFFFF);
  // The draws are in sequence: the first moves the sector in u, the second in v. Swapping them
  // would exchange the offsets.
  const float r1 = r.next(), r2 = r.next();
  // The free space beside the sector bounds the move: with w = 0.5 and jitter 1 it is at most half
  // a tile for a draw of at most 1.
  u0 = (1.0f - w) * jitter * r1;
  v0 = (1.0f - h) * jitter * r2;
}

TEST_F(MappedTextureTest, TiledPlacementWithJitterMovesTheSectorPerTile) {
  set(new DefIntParam("placement_type", 2));
  set(new DefRealParam("w", 0.5));
  set(new DefRealParam("h", 0.5));
  set(new DefRealParam("jitter", 1.0));
  set(new DefIntParam("tile_u", 1));
  set(new DefIntParam("tile_v", 1));
  start();
  // Negative indices are included because they exercise the floor of the tile number and of the
  // seed's fraction.
  for (int64_t iu : {0, 2, -3}) {
    for (int64_t iv : {0, -1, 5}) {
      SCOPED_TRACE(testing::Message() << iu << " " << iv);
      float u0, v0;
      jitteredOrigin(iu, iv, 0.5f, 0.5f, 1.0f, u0, v0);
      // These bounds keep the whole sector inside its tile; otherwise the centre looked up below
      // could lie in a neighbour with another offset.
      ASSERT_GE(u0, 0.0f);
      ASSERT_LE(u0 + 0.5f, 1.0f);
      ASSERT_GE(v0, 0.0f);
      ASSERT_LE(v0 + 0.5f, 1.0f);
      // The centre of the moved sector maps to (0.5, 0.5) in every tile.
      const float cx = u0 + 0.25f, cy = 1.0f - v0 - 0.25f;
      const AColor c = at(float(iu) + cx, float(iv) + cy);
      // Looser than in the table test: adding the tile index costs float digits, and dividing by a
      // sector size of 0.5 doubles the error.
      EXPECT_NEAR(c.color.r, 0.5f, 1e-4f);
      EXPECT_NEAR(c.color.g, 0.5f, 1e-4f);
    }
  }
}

TEST_F(MappedTextureTest, RangeTestWithoutWrap) {
  set(new DefIntParam("wrap", 0));
  start();
  struct Row {
    float x;
    bool valid;
  };
  // The accepted range runs from -1 to 1 with a small tolerance, which lies between 5e-7 and 1e-4
  // beyond either end. Negative points are valid, so this is not a 0 to 1 test.
  for (const Row &r : {Row{1.0000005f, true}, Row{1.0001f, false}, Row{-1.0000005f, true}, Row{-1.0001f, false}}) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(!isNoUVW(at(r.x, 0.0f)), r.valid);
    // The third coordinate is held to the same range as the first.
    EXPECT_EQ(!isNoUVW(at(0.0f, 0.0f, r.x)), r.valid);
  }
}

TEST_F(MappedTextureTest, WrapOnAllowsAnyRange) {
  start();
  // Wrap lifts the range test but does not fold the point: 7.5 comes back as 7.5, not as 0.5.
  EXPECT_NEAR(at(7.5f, -3.0f).color.r, 7.5f, 1e-6f);
}

// The uv noise sum of the formula, on the texture's own tables.
float noiseSum(const PerlinNoise &n, const NoiseParams &block, float coord, float amount, float levels) {
  // Whole levels double the frequency and halve the weight; the remaining fraction adds one more
  // term weighted by the fraction itself and not by amount. With 2.5 levels the weights are
  // amount, amount / 2 and 0.5 / 4, at coordinates scaled by 1, 2 and 4.
  float sum = 0.0f, s = 1.0f;
  // The caller must limit levels: at 1e9 a float cannot represent a step of 1, so subtracting it
  // changes nothing and the loop would not end.
  while (levels >= 1.0f) {
    sum += float(n.noise(block, 0.0, coord * s, 0.0)) * amount / s;
    s *= 2.0f;
    levels -= 1.0f;
  }
  if (levels > 0.0f) sum += float(n.noise(block, 0.0, coord * s, 0.0)) * levels / s;
  return sum;
}

TEST_F(MappedTextureTest, UVNoiseLevelsAndDirection) {
  struct Row {
    float levels, amount, x, y;
  };
  const Row rows[] = {
      {2.5f, 3.0f, 0.3f, 0.37f}, {0.0f, 3.0f, 0.3f, 0.37f}, {1.0f, 0.5f, 0.8f, 0.61f}, {1e9f, 1.0f, 0.2f, 0.45f}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.levels);
    TearDown();
    held.clear();
    SetUp();
    set(new DefIntParam("uv_noise_on", 1));
    set(new DefRealParam("uv_noise_levels", r.levels));
    set(new DefRealParam("uv_noise_amount", r.amount));
    set(new DefRealParam("uv_noise_size", 0.5));
    start();
    ASSERT_NE(tex->getPerlinNoise(), nullptr);
    NoiseParams block;
    // The frequency is the reciprocal of uv_noise_size: 1 / 0.5 = 2.
    block.frequency = 2.0f;
    // The expected values need the same cap of 32 levels as the texture; the 1e9 row exercises it.
    const float levels = std::min(r.levels, 32.0f);
    // u is moved by noise taken at y.
    float u = r.x + std::fabs(noiseSum(*tex->getPerlinNoise(), block, r.y, r.amount, levels) / 25.0f);
    // v is moved by noise taken at the u just computed, before that u is wrapped. Using the
    // original x or wrapping first would give another v.
    float v = r.y + std::fabs(noiseSum(*tex->getPerlinNoise(), block, u, r.amount, levels) / 25.0f);
    if (u > 1.0f) u -= std::floor(u);
    if (v > 1.0f) v -= std::floor(v);
    const AColor c = at(r.x, r.y);
    EXPECT_NEAR(c.color.r, u, 1e-6f);
    EXPECT_NEAR(c.color.g, v, 1e-6f);
    // The absolute value in the formula lets noise push the point in the positive direction alone.
    // A row must keep u from passing 1, or the wrap would lower it and this check would fail.
    EXPECT_GE(c.color.r, r.x);
    if (r.levels == 0.0f) {
      // Zero levels sum to exactly 0, so the comparison can be exact.
      EXPECT_EQ(c.color.r, r.x);
    }
  }
}

TEST_F(MappedTextureTest, UVNoiseKeepsOneAndWrapsAboveIt) {
  set(new DefIntParam("uv_noise_on", 1));
  start();
  // On lattice lines the noise is 0: only the wrap above 1 acts.
  AColor c = at(1.0f, 0.0f);
  // The wrap acts above 1 and not at 1; a plain fractional part would turn this into 0.
  EXPECT_EQ(c.color.r, 1.0f);
  c = at(1.25f, 0.0f);
  EXPECT_NEAR(c.color.r, 0.25f, 1e-6f);
}

TEST_F(MappedTextureTest, ZeroNoiseSizeLeavesThePointFinite) {
  set(new DefIntParam("uv_noise_on", 1));
  set(new DefRealParam("uv_noise_size", 0.0));
  start();
  // A size of 0 has no finite reciprocal to serve as frequency. The point must come back unmoved
  // rather than as NaN.
  const AColor c = at(0.3f, 0.4f);
  EXPECT_FLOAT_EQ(c.color.r, 0.3f);
  EXPECT_FLOAT_EQ(c.color.g, 0.4f);
}

TEST_F(MappedTextureTest, BumpThroughARotatedBasis) {
  start();
  const double a = 0.5235987755982988; // 30 degrees about z, then a tilt about x
  // A tilt with cosine 0.8 and sine 0.6 applied after the rotation about z. The rows are
  // orthonormal, so the transpose serves as the inverse, and the matrix is not symmetric, so using
  // it the wrong way round changes the result.
  const double R[3][3] = {{std::cos(a), -std::sin(a), 0.0},
                          {std::sin(a) * 0.8, std::cos(a) * 0.8, -0.6},
                          {std::sin(a) * 0.6, std::cos(a) * 0.6, 0.8}};
  // Columns of the generator's matrix: derivatives along world x, y, z.
  gen->raw.m = Matrix(Vector(float(R[0][0]), float(R[1][0]), float(R[2][0])),
                      Vector(float(R[0][1]), float(R[1][1]), float(R[2][1])),
                      Vector(float(R[0][2]), float(R[1][2]), float(R[2][2])));
  tex->uvwGradient = Vector(1.0f, 2.0f, 0.5f);
  const double g[3] = {1.0, 2.0, 0.5};
  // The inverse is Rᵀ; its columns are the rows of R.
  double want[3] = {0, 0, 0};
  // Each world component sums the uvw gradient over the rows of R. For x that is 1 * 0.866 + 2 *
  // 0.4 + 0.5 * 0.3 = 1.816.
  for (int j = 0; j < 3; j++)
    for (int k = 0; k < 3; k++) want[k] += g[j] * R[j][k];
  rc.nextStamp();
  const Vector got = tex->getTexColorBumpGradient(rc);
  EXPECT_NEAR(got.x, want[0], 1e-5);
  EXPECT_NEAR(got.y, want[1], 1e-5);
  EXPECT_NEAR(got.z, want[2], 1e-5);

  // The first two columns are parallel, so the determinant is 0 and no inverse exists. The
  // gradient is then zero instead of a division by 0.
  gen->raw.m = Matrix(Vector(1.0f, 0.0f, 0.0f), Vector(2.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f));
  rc.nextStamp();
  const Vector singular = tex->getTexColorBumpGradient(rc);
  EXPECT_EQ(singular.x, 0.0f);
  EXPECT_EQ(singular.y, 0.0f);
  EXPECT_EQ(singular.z, 0.0f);
}

TEST_F(MappedTextureTest, GradientByDifferencesAndFiltering) {
  start();
  // The probe's intensity is (u + v + w) / 3, so its slope is 1/3 along u and v whatever the step.
  // The planar form scales it by -0.01 and leaves z at 0.
  Vector g = tex->gradientByDifferences(rc, Vector(0.2f, 0.3f, 0.0f), Vector(0.1f, 0.2f, 0.0f));
  EXPECT_NEAR(g.x, -0.01f / 3.0f, 1e-6f);
  EXPECT_NEAR(g.y, -0.01f / 3.0f, 1e-6f);
  EXPECT_EQ(g.z, 0.0f);
  // A zero step must not be divided by; the difference of two equal values gives 0.
  g = tex->gradientByDifferences(rc, Vector(0.2f, 0.3f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(g.x, 0.0f);
  EXPECT_EQ(g.y, 0.0f);
  EXPECT_EQ(tex->filteredCalls, 0);
  rc.filtering = 1;
  // This lookup goes through getTexColor, where filtering 1 selects the filtered evaluation. The
  // differences above ran with filtering off and left the counter at 0.
  at(0.1f, 0.2f);
  EXPECT_EQ(tex->filteredCalls, 1);
}

TEST_F(MappedTextureTest, MissingGeneratorWarnsAtEveryFrame) {
  TearDown();
  held.clear();
  // A new instance without the link that SetUp makes. The recorder is attached before start()
  // because the first of the two warnings comes from there and the second from the explicit
  // frameBegin.
  tex = make<Probe>(texDesc);
  RecordingProgress progress;
  renderer.sequence.progress = &progress;
  start();
  tex->frameBegin(&renderer);
  EXPECT_EQ(progress.at(MSG_WARNING),
            (std::vector<std::string>{"[CommonMappedTexture] No uvw generator specified.\n",
                                      "[CommonMappedTexture] No uvw generator specified.\n"}));
  EXPECT_EQ(tex->getUVWGen(), nullptr);
  // The recorder is a local that ends before TearDown, so the sequence must let go of it. The next
  // frame also shows that a missing generator is tolerated without a progress object.
  renderer.sequence.progress = nullptr;
  tex->frameBegin(&renderer);
  tex->getTexColor(rc); // still renders
}

using Probe3d = UVWProbeTexture<option3dMapping>;

using Params3d = LumoSDK::TableOf<Probe3d>;

// A 3D-mapped probe in a started render.
class MappedTexture3d : public ::testing::Test {
protected:
  // The order of these members matters: the descriptor takes the table, the texture takes the
  // descriptor and the scope takes the texture. Destruction runs backwards, so the render ends
  // first.
  Params3d params;
  UserPluginDesc<Probe3d> desc{"UVWProbe3d", 0x77F10033, &params, {EXT_LUMO_PLUGIN, EXT_TEXTURE}};
  FixtureRenderer renderer;
  std::unique_ptr<Probe3d> tex = make<Probe3d>(desc);
  RenderScope scope{&renderer, {tex.get()}};
};

TEST_F(MappedTexture3d, ShadingPointObjectSpaceOrRayDirection) {
  FixtureContext rc;
  rc.hitPoint = Vector(1.0f, 2.0f, 3.0f);
  rc.unitDirection = Vector(0.0f, 0.6f, 0.8f);
  // Without a shade instance the hit point is used as it is.
  EXPECT_FLOAT_EQ(tex->getTexColor(rc).color.b, 3.0f);
  ShiftedInstance instance;
  rc.setShadeInstance(&instance);
  rc.nextStamp();
  // With the instance set, the point is taken in object space: x goes from 1 to 11.
  EXPECT_FLOAT_EQ(tex->getTexColor(rc).color.r, 11.0f);
  // Hit type 0 is a miss, and the ray direction then stands in for the point.
  rc.hitType = 0;
  rc.nextStamp();
  EXPECT_FLOAT_EQ(tex->getTexColor(rc).color.g, 0.6f);
}

// The core context as a plug-in shading a point of its own fills it: the
// texture sees the record's point and shade instance, and on a miss the ray.
TEST_F(MappedTexture3d, ReadsTheHitOfAFinishedCoreContext) {
  ShiftedInstance instance;
  LumoContext rc;
  // The hit lies at origin + 4 * direction, so z = -5 + 4 * 2 = 3: the distance counts in lengths
  // of the given direction, which is not normalised. The instance moves x from 1 to 11.
  ASSERT_EQ(finishCoreHit(rc, Vector(1.0f, 2.0f, -5.0f), Vector(0.0f, 0.0f, 2.0f), 4.0, &instance), 1);
  const AColor hit = tex->getTexColor(rc);
  EXPECT_FLOAT_EQ(hit.color.r, 11.0f);
  EXPECT_FLOAT_EQ(hit.color.g, 2.0f);
  EXPECT_FLOAT_EQ(hit.color.b, 3.0f);
  // The stamp moves on before the hit is turned into a miss, since the colour stored for the hit
  // would otherwise be returned.
  rc.nextStamp();
  rc.finishHit(0);
  // The direction was given as (0, 0, 2); the texture sees it at unit length, hence 1.
  EXPECT_FLOAT_EQ(tex->getTexColor(rc).color.b, 1.0f);
}

// Textures answer the generators' id too: only a generator is taken from a
// uvwgen link.
TEST_F(MappedTextureTest, AColourTextureIsNoGenerator) {
  EXPECT_NE(asUVWGen(gen->newInterface(EXT_UVWGEN)), nullptr);
  EXPECT_EQ(asUVWGen(tex->newInterface(EXT_TEXTURE)), nullptr);
  EXPECT_EQ(asUVWGen(nullptr), nullptr);
  ProbeDesc otherDesc;
  auto other = make<Probe>(otherDesc);
  set(new DefPluginParam("uvwgen", other.get()));
  start();
  // The link itself is accepted, as set() asserts, but the texture is not taken as a generator.
  // The result is null and not the generator that SetUp had linked.
  EXPECT_EQ(tex->getUVWGen(), nullptr);
}

TEST(MappedTextureTable, OptionalParametersFollowTheOptions) {
  struct Row {
    int options;
    bool tile, use3d, wrap;
  };
  for (const Row &r : {Row{0, false, false, false}, Row{optionTile | optionWrap, true, false, true},
                       Row{optionTile | option3dMapping | optionWrap, true, true, true}}) {
    SCOPED_TRACE(r.options);
    LumoSDK::ParamTable p;
    MappedTexture::params(LumoSDK::Params<MappedTexture>(p), r.options);
    EXPECT_EQ(p.findParam("tile") >= 0, r.tile);
    EXPECT_EQ(p.findParam("use_3d_mapping") >= 0, r.use3d);
    EXPECT_EQ(p.findParam("wrap") >= 0, r.wrap);
    // The 13 parameters of the common texture and 15 of the mapping are there for each row, and an
    // option adds one: 28 without options, 30 with tile and wrap, 31 with the three together.
    EXPECT_EQ(p.getNumParams(), 13 + 15 + int(r.tile) + int(r.use3d) + int(r.wrap));
    EXPECT_EQ(p.getParamInterfaceId(p.findParam("uvwgen")), 0x77780002u);
    // The spelling un_noise_phase is the one callers must use; the regular-looking uv_noise_phase
    // is not described.
    EXPECT_GE(p.findParam("un_noise_phase"), 0);
    EXPECT_LT(p.findParam("uv_noise_phase"), 0);
    EXPECT_STREQ(p.getParamHelp(p.findParam("placement_type")),
                 "The way the valid portion of the texture is applied: 0 - the whole texture is valid, 1 - crop, 2 "
                 "-place");
  }
}

TEST(MappedTextureOptions, NoiseIsAlwaysHeld) {
  LumoSDK::TableOf<UVWProbeTexture<0>> params;
  UserPluginDesc<UVWProbeTexture<0>> desc("UVWProbe0", 0x77F10034, &params, {EXT_LUMO_PLUGIN, EXT_TEXTURE});
  auto tex = make<UVWProbeTexture<0>>(desc);
  // The template asks for no option, yet the noise bit is set; the equality also shows that no
  // other bit is.
  EXPECT_EQ(tex->getOptions(), optionNoise);
}

// A texture whose intensity is a u + b v + c w.
class LinearIntensityTexture : public MappedTexture {
public:
  explicit LinearIntensityTexture(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<LinearIntensityTexture> p) { MappedTexture::params(p, 0); }
  using MappedTexture::gradientByDifferences;
  using MappedTexture::gradientByDifferencesSolid;
  // The slopes along u, v and w, which are also the exact derivatives that the difference methods
  // should find.
  Vector k{0.0f, 0.0f, 0.0f};
  int filteredCalls = 0, pointCalls = 0;

protected:
  AColor evalColorUVW(const LumoContext &, const Vector &p) override {
    pointCalls++;
    const float i = k.x * p.x + k.y * p.y + k.z * p.z;
    // The channels differ but their mean is i.
    return AColor(i - 0.5f, i, i + 0.5f, 1.0f);
  }
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &p, const Vector &) override {
    filteredCalls++;
    // Makes up for the increment inside evalColorUVW, so a filtered lookup counts as filtered and
    // not as a point lookup as well.
    pointCalls--;
    return evalColorUVW(rc, p);
  }
  void colorBoundsUVW(AColor &min, AColor &max) override { min = max = AColor(0.0f, 0.0f, 0.0f, 0.0f); }
  Vector gradientUVW(const LumoContext &, const Vector &, const Vector &) override { return Vector(0.0f, 0.0f, 0.0f); }
};

TEST(MappedTextureDifferences, SolidAndPlanarFormsOfALinearIntensity) {
  LumoSDK::TableOf<LinearIntensityTexture> params;
  UserPluginDesc<LinearIntensityTexture> desc("LinearIntensity", 0x77F10035, &params, {EXT_LUMO_PLUGIN, EXT_TEXTURE});
  auto tex = make<LinearIntensityTexture>(desc);
  tex->k = Vector(0.75f, -1.5f, 2.25f);
  FixtureContext rc;
  const Vector p(0.3f, -0.2f, 0.6f);
  struct Row {
    Vector step;
    int filtering;
  };
  // The rows cover equal steps, unequal steps with filtering, and zero steps on two axes.
  for (const Row &r :
       {Row{Vector(1e-3f, 1e-3f, 1e-3f), 0}, Row{Vector(1e-3f, 2e-3f, 5e-4f), 1}, Row{Vector(0.0f, 1e-3f, 0.0f), 0}}) {
    SCOPED_TRACE(testing::Message() << r.step.x << " " << r.filtering);
    rc.filtering = r.filtering;
    tex->filteredCalls = tex->pointCalls = 0;
    const Vector solid = tex->gradientByDifferencesSolid(rc, p, r.step);
    // One lookup at the point and one per axis make 4, even when a step is 0. It is checked before
    // the planar form runs, which would add its own lookups.
    EXPECT_EQ(r.filtering ? tex->filteredCalls : tex->pointCalls, 4);
    const Vector planar = tex->gradientByDifferences(rc, p, r.step);
    // A zero step leaves the plain difference, which is 0 for no step.
    const float a = r.step.x != 0.0f ? tex->k.x : 0.0f, c = r.step.z != 0.0f ? tex->k.z : 0.0f;
    // The solid form gives the slope itself. The tolerance allows for float rounding: an error
    // near 1e-7 in the intensity, divided by a step of 1e-3, is already about 1e-4.
    EXPECT_NEAR(solid.x, a, 1e-3f);
    EXPECT_NEAR(solid.y, tex->k.y, 1e-3f);
    EXPECT_NEAR(solid.z, c, 1e-3f);
    // The planar form gives -0.01 times the slope, so 0.75 becomes -0.0075 and -1.5 becomes 0.015,
    // and it drops the third axis.
    EXPECT_NEAR(planar.x, -0.01f * a, 1e-4f);
    EXPECT_NEAR(planar.y, -0.01f * tex->k.y, 1e-4f);
    EXPECT_EQ(planar.z, 0.0f);
  }
  // A step of 1 with no division: the plain differences equal the quotients.
  const Vector plain = tex->gradientByDifferencesSolid(rc, p, Vector(1.0f, 1.0f, 1.0f));
  // With a step this large, rounding is not magnified by the division, so the tolerance can be
  // tighter than in the rows above.
  EXPECT_NEAR(plain.x, tex->k.x, 1e-5f);
  EXPECT_NEAR(plain.z, tex->k.z, 1e-5f);
}

} // namespace
