// The 2D placement generator: a table of placements of chosen surface uv,
// its matrix and footprint, its cache, its noise against the octave sum it
// stands for, and the life cycle of the noise it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "plugins/textures/TexMaya/uvwgen_maya_place2d.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "tests/plugins/textures/base/hit_fixtures.h"

using namespace TexFixtures;

namespace {

using Place2d = UVWGenMayaPlace2dTexture;

// Runs the generator over a surface whose mapping the test chooses, and reads the placement back
// from the resulting transform. Settings go into the harness when a scene is built; placing a
// point then starts the generator, moves the surface mapping and takes a new stamp before asking
// for the transform. The translation carries the placed uv and the matrix the linear part, while
// the surface's call counter shows when a held placement was reused. Because placements are held
// per stamp, a changed mapping needs a new stamp to be seen.
struct Place2dSetting {
  const char *name;
  float value;
};

// Input u and v, the expected translation, and whether the point counts as covered. The
// coordinates are checked even where the point is invalid.
struct Place2dRow {
  std::vector<Place2dSetting> settings;
  float u, v;
  float wantU, wantV;
  bool valid;
};

// A generator with the given settings over shade data that maps (u, v, w).
class Place2dScene {
public:
  explicit Place2dScene(const std::vector<Place2dSetting> &settings) {
    for (const Place2dSetting &s : settings) {
      // These names are integer parameters and the rest floats. Another integer setting must be
      // added to this test or set directly, as uvw_channel is further down.
      const bool flag = std::string(s.name).find("mirror") == 0 || std::string(s.name).find("wrap") == 0 ||
                        std::string(s.name) == "stagger";
      if (flag) gen.setInt(s.name, int(s.value));
      else gen.setFloat(s.name, s.value);
    }
    rc.hitSurfaceData = static_cast<PluginBase *>(&surface);
  }
  Transform place(float u, float v, bool &valid) {
    gen.start();
    // The third component is a marker: placement works on u and v only, so 0.25 must come back
    // unchanged.
    surface.mapping.offs = Vector(u, v, 0.25f);
    // Under the old stamp the generator could answer with the placement it already holds.
    rc.nextStamp();
    valid = true;
    return gen->getUVWTransform(rc, valid);
  }
  TexHarness<Place2d> gen;
  MappedSurfaceData surface;
  FixtureContext rc;
};

TEST(UVWGenMayaPlace2d, PlacementTable) {
  const float pi = 3.14159265358979f;
  // Coverage divides: 0.3 / 0.5 = 0.6, while 0.7 / 0.5 = 1.4 lies outside and is invalid. Wrap
  // first brings 1.3 back to 0.3, giving 0.6 again. With repeat_v 2, v 0.75 becomes 1.5, in odd
  // row 1, so stagger moves u by half a tile from 0.3 to 0.8. Mirroring reflects within an odd
  // tile: 0.6 x 2 = 1.2 becomes 1.8. Rotations turn about (0.5, 0.5), so a half turn takes u 0.25
  // to 0.75.
  const Place2dRow rows[] = {
      {{}, 0.3f, 0.4f, 0.3f, 0.4f, true},
      {{{"translate_frame_u", 0.25f}}, 0.5f, 0.4f, 0.25f, 0.4f, true},
      {{{"coverage_u", 0.5f}}, 0.3f, 0.4f, 0.6f, 0.4f, true},
      {{{"coverage_u", 0.5f}}, 0.7f, 0.4f, 1.4f, 0.4f, false},
      {{{"coverage_u", 0.5f}}, 1.3f, 0.4f, 0.6f, 0.4f, true},
      {{{"coverage_u", 2.0f}, {"wrap_u", 0.0f}}, 1.5f, 0.4f, 0.75f, 0.4f, true},
      {{{"coverage_u", 2.0f}, {"wrap_u", 0.0f}}, 2.5f, 0.4f, 1.25f, 0.4f, false},
      {{{"coverage_u", 2.0f}}, 2.5f, 0.4f, 1.25f, 0.4f, true},
      {{{"repeat_v", 2.0f}, {"stagger", 1.0f}}, 0.3f, 0.75f, 0.8f, 1.5f, true},
      {{{"repeat_v", 2.0f}}, 0.3f, 0.75f, 0.3f, 1.5f, true},
      {{{"repeat_u", 2.0f}, {"mirror_u", 1.0f}}, 0.6f, 0.4f, 1.8f, 0.4f, true},
      {{{"rotate_uv", pi}}, 0.25f, 0.5f, 0.75f, 0.5f, true},
      {{{"offset_v", 0.5f}}, 0.3f, 0.4f, 0.3f, 0.9f, true},
      {{{"rotate_frame", pi / 2.0f}}, 0.75f, 0.5f, 0.5f, 0.75f, true},
      {{{"repeat_v", 2.0f}, {"mirror_v", 1.0f}}, 0.3f, 0.6f, 0.3f, 1.8f, true},
      // Tiles left of 0: U -0.3 lies in an odd tile (its parity 1.7), U -1.3
      // in an even one (0.7, truncated toward zero).
      {{{"offset_u", -0.8f}, {"mirror_u", 1.0f}}, 0.5f, 0.4f, -0.7f, 0.4f, true},
      {{{"offset_u", -1.8f}, {"mirror_u", 1.0f}}, 0.5f, 0.4f, -1.3f, 0.4f, true},
  };
  for (const Place2dRow &r : rows) {
    SCOPED_TRACE(testing::Message() << (r.settings.empty() ? "defaults" : r.settings[0].name) << " at " << r.u << ", "
                                    << r.v);
    // A fresh scene per row keeps one row's settings out of the next.
    Place2dScene s(r.settings);
    bool valid;
    const Transform t = s.place(r.u, r.v, valid);
    EXPECT_EQ(valid, r.valid);
    EXPECT_NEAR(t.offs.x, r.wantU, 1e-6f);
    EXPECT_NEAR(t.offs.y, r.wantV, 1e-6f);
    EXPECT_EQ(t.offs.z, 0.25f);
    // The channel asked for when uvw_channel is not set.
    EXPECT_EQ(s.surface.lastChannel, 1);
  }
}

TEST(UVWGenMayaPlace2d, DefaultsWithoutSurfaceAreTheIdentity) {
  TexHarness<Place2d> gen;
  gen.start();
  FixtureContext rc;
  // Starts false, so the check below passes only if the generator itself sets the flag.
  bool valid = false;
  const Transform t = gen->getUVWTransform(rc, valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(t.offs, Vector(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(t.m, Matrix(1));
}

TEST(UVWGenMayaPlace2d, ZeroCoverageReturnsTheInitialTransform) {
  // Coverage is a divisor, so zero has no quotient. The surface's own mapping must come back
  // unplaced and marked invalid.
  Place2dScene s({{"coverage_v", 0.0f}});
  // Differs from the identity, so a default transform could not pass for the surface's mapping.
  const Matrix doubled(Vector(2.0f, 0.0f, 0.0f), Vector(0.0f, 2.0f, 0.0f), Vector(0.0f, 0.0f, 2.0f));
  s.surface.mapping.m = doubled;
  bool valid;
  const Transform t = s.place(0.3f, 0.4f, valid);
  EXPECT_FALSE(valid);
  EXPECT_EQ(t.m, doubled);
  EXPECT_EQ(t.offs, Vector(0.3f, 0.4f, 0.25f));
}

// The matrix is the linear part only: noise, translation, wrap, stagger and
// mirror leave it alone, repeat and coverage scale its rows.
TEST(UVWGenMayaPlace2d, MatrixAndFootprint) {
  Place2dScene s({{"repeat_u", 2.0f},
                  {"coverage_v", 4.0f},
                  {"translate_frame_u", 0.3f},
                  {"stagger", 1.0f},
                  {"mirror_u", 1.0f},
                  {"noise_u", 0.5f},
                  {"wrap_v", 1.0f}});
  // The vectors are columns. The 0.5 shears u into v, which tells row scaling from column scaling:
  // the first column must become (2, 0.125, 0).
  s.surface.mapping.m = Matrix(Vector(1.0f, 0.5f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f));
  s.rc.hitDiff[0] = Vector(0.1f, 0.0f, 0.0f);
  s.rc.hitDiff[1] = Vector(0.0f, -0.2f, 0.3f);
  bool valid;
  const Transform t = s.place(0.3f, 0.4f, valid);
  const Matrix placement(Vector(2.0f, 0.0f, 0.0f), Vector(0.0f, 0.25f, 0.0f), Vector(0.0f, 0.0f, 1.0f));
  const Matrix want = placement * s.surface.mapping.m;
  for (int c = 0; c < 3; c++)
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(t.m[c][i], want[c][i]) << c << " " << i;
  // The footprint is the size of the box around 0 and both transformed differentials. Here a =
  // (0.2, 0.0125, 0) and b = (0, -0.05, 0.3), so it is (0.2, 0.0625, 0.3).
  const Vector a = t.m * s.rc.hitDiff[0], b = t.m * s.rc.hitDiff[1];
  const Vector fp = s.gen->getUVWFootprint(s.rc, valid);
  for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(fp[i], std::max({0.0f, a[i], b[i]}) - std::min({0.0f, a[i], b[i]})) << i;
  // getUVW is the transform applied at the shading point.
  s.rc.hitPoint = Vector(1.0f, 0.0f, 0.0f);
  // With the point at (1, 0, 0) the matrix contributes just its first column, which is what the
  // expectations add to the translation.
  s.rc.hit.point = Vector(0.0f, 0.0f, 0.0f);
  s.rc.hitType = 1;
  const Vector uvw = s.gen->getUVW(s.rc, valid);
  EXPECT_FLOAT_EQ(uvw.x, t.offs.x + t.m[0].x);
  EXPECT_FLOAT_EQ(uvw.y, t.offs.y + t.m[0].y);
}

TEST(UVWGenMayaPlace2d, MappedUVWAsksTheSurfaceInItsChannel) {
  Place2dScene s({});
  s.gen.setInt("uvw_channel", 4);
  s.gen.start();
  s.surface.mapping.offs = Vector(0.5f, 0.25f, 0.0f);
  // Marker values that show whether the call wrote its result; without surface data it must return
  // 0 and leave them alone.
  Vector uvw(9.0f, 9.0f, 9.0f);
  EXPECT_EQ(s.gen->mappedUVW(s.rc, nullptr, 0, uvw), 0);
  EXPECT_EQ(uvw, Vector(9.0f, 9.0f, 9.0f));
  EXPECT_EQ(s.gen->mappedUVW(s.rc, &s.surface, 0, uvw), 1);
  EXPECT_EQ(uvw, Vector(0.5f, 0.25f, 0.0f));
  EXPECT_EQ(s.surface.lastChannel, 4);
}

TEST(UVWGenMayaPlace2d, OnePlacementPerStampAndFrame) {
  Place2dScene s({});
  bool valid;
  s.place(0.3f, 0.4f, valid);
  s.gen->getUVW(s.rc, valid);
  s.gen->getUVWFootprint(s.rc, valid);
  EXPECT_EQ(s.surface.calls, 1);
  // A new frame drops the held placement although the stamp is unchanged.
  s.gen->frameBegin(&s.gen.renderer);
  s.gen->getUVW(s.rc, valid);
  EXPECT_EQ(s.surface.calls, 2);
  // The ray level is part of what identifies an entry, so the same stamp at another level is
  // computed anew.
  s.rc.rayLevel = 1;
  s.gen->getUVW(s.rc, valid);
  EXPECT_EQ(s.surface.calls, 3);
}

// One stamp on two render threads: each thread's table holds its own entry.
TEST(UVWGenMayaPlace2d, EachRenderThreadKeepsItsOwnEntries) {
  Place2dScene s({});
  bool valid;
  s.place(0.3f, 0.4f, valid);
  // Surface and stamp are copied below, leaving the thread as the only difference.
  FixtureContext other(1);
  other.hitSurfaceData = s.rc.hitSurfaceData;
  other.shadeStamp = s.rc.shadeStamp;
  // The first context was already placed, so only the other one adds a call. The second pass shows
  // that alternating threads do not evict each other's entry.
  for (int pass = 0; pass < 2; pass++) {
    s.gen->getUVW(s.rc, valid);
    s.gen->getUVW(other, valid);
  }
  EXPECT_EQ(s.surface.calls, 2);
}

TEST(UVWGenMayaPlace2d, InvalidInputGeneratorPassesThrough) {
  CountingUVWGenParams table;
  UserPluginDesc<CountingUVWGen> desc{"CountingUVWGen", 0x77F1FFE0, &table, {EXT_UVWGEN, EXT_LUMO_PLUGIN}};
  std::unique_ptr<CountingUVWGen> input = make<CountingUVWGen>(desc);
  // Makes the input report its uvw as invalid.
  input->mappable = false;
  input->renderBegin(nullptr);
  input->frameBegin(nullptr);
  TexHarness<Place2d> gen;
  gen.setLink("uvwgen", input.get());
  gen.start();
  FixtureContext rc;
  bool valid = true;
  gen->getUVWTransform(rc, valid);
  gen->getUVWTransform(rc, valid);
  EXPECT_FALSE(valid);
  // Both calls share a stamp, so an invalid answer is held just like a valid one.
  EXPECT_EQ(input->rawCalls, 1);
  input->renderEnd(nullptr);
}

// The six-octave sum of the noise the generator holds, written out here.
double octaveSum(const PerlinNoise &noise, const NoiseParams &block, float u, float v, bool vNoise) {
  double sum = 0.0, total = 0.0, amplitude = 1.0, factor = 1.0;
  for (int k = 0; k < 6; k++) {
    // The product with 17 is taken in float before widening, so its rounding is part of the
    // expected value. The third coordinate follows the octave factor for v and stays 0 for u,
    // which gives the two directions different noise.
    sum +=
        noise.noise(block, double(u * 17.0f) * factor, double(v * 17.0f) * factor, vNoise ? factor : 0.0) * amplitude;
    total += amplitude;
    factor *= 1.5;
    amplitude *= 0.606;
  }
  // Dividing by the summed amplitudes, about 2.412 for six octaves, makes this a weighted mean.
  return sum / total;
}

TEST(UVWGenMayaPlace2d, NoiseShiftsByThreeTimesTheAmount) {
  const float u = 0.37f, v = 0.61f;
  for (const Place2dSetting s : {Place2dSetting{"noise_u", 0.1f}, Place2dSetting{"noise_v", 0.2f}}) {
    SCOPED_TRACE(s.name);
    Place2dScene scene({s});
    bool valid;
    const Transform t = scene.place(u, v, valid);
    ASSERT_NE(scene.gen->heldNoise(), nullptr);
    const bool vNoise = std::string(s.name) == "noise_v";
    const float n = float(octaveSum(*scene.gen->heldNoise(), scene.gen->noiseBlock(), u, v, vNoise));
    // A zero here would let the shift checks pass without any shift.
    ASSERT_NE(n, 0.0f);
    EXPECT_FLOAT_EQ(t.offs.x, vNoise ? u : u + 0.3f * n);
    EXPECT_FLOAT_EQ(t.offs.y, vNoise ? v + 0.6f * n : v);
  }
  // A negative amount must act as no noise, leaving u where it was.
  Place2dScene negative({{"noise_u", -1.0f}});
  bool valid;
  EXPECT_FLOAT_EQ(negative.place(u, v, valid).offs.x, u);
}

TEST(UVWGenMayaPlace2d, HeldNoiseIsCountedOnceAndGivenBack) {
  LumoSDK::TableOf<Place2d> table;
  UserPluginDesc<Place2d> desc{"Place2d", 0x77F1FFE1, &table, {EXT_UVWGEN, EXT_LUMO_PLUGIN}};
  FixtureRenderer renderer;
  std::unique_ptr<Place2d> gen = make<Place2d>(desc);
  gen->renderBegin(&renderer);
  // The repeated start must not take a second reference, so the count below stays at 1.
  gen->renderBegin(&renderer);
  auto *shared = static_cast<NoiseInterface *>(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE_ID));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->refCount, 1);
  // These three values are the amplitude step, frequency step and octave count that octaveSum
  // spells out.
  EXPECT_FLOAT_EQ(gen->noiseBlock().word2, 0.606f);
  EXPECT_FLOAT_EQ(gen->noiseBlock().word3, 1.5f);
  EXPECT_EQ(gen->noiseBlock().word6, 6);
  // Deleted in the middle of a render: the noise leaves the renderer.
  gen.reset();
  // No renderEnd was called, so the destructor alone has to give the noise back. The pointer
  // fetched earlier must not be used after this point.
  EXPECT_EQ(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE_ID), nullptr);
}

} // namespace
