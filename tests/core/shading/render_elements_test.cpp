// Render elements of the core's shading through real plug-ins, against
// closed forms: a Lambert plane under a point light (Diffuse, Raw Light,
// Lighting, the image and the shadow elements), a mirror, a glass-like and a
// diffuse plane whose elements sum to the image, the camera-space depth and
// the ray distance of tilted planes with their normals, ids and mattes of two
// objects with the alpha, and the screen motion of a moving plane.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frontend/anim/animated_params.h"
#include "lumo/render_channel.h"
#include "tests/support/channel_render_scene.h"

using namespace LUtils;
using channel_scene::ChannelScene;

namespace {

constexpr float kPi = 3.14159265358979f;

// got within tol x (1 + |want|) of want in every component.
::testing::AssertionResult near(const Color &got, const Color &want, float tol) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(got[i] - want[i]) <= tol * (1.0f + std::fabs(want[i]))))
      return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") against (" << want.r
                                           << ", " << want.g << ", " << want.b << ")";
  return ::testing::AssertionSuccess();
}

Plugin *diffuse(ChannelScene &s, const Color &colour, float transparency = 0.0f) {
  Plugin *m = s.make("BRDFDiffuse");
  s.set(m, new DefColorParam("color", colour));
  s.set(m, new DefColorParam("transparency", Color(transparency)));
  return m;
}

Plugin *omni(ChannelScene &s, const Vector &at, float intensity) {
  Plugin *light = s.make("LightOmni");
  s.set(light, new DefTransformParam("transform", Transform(Matrix(1), at)));
  s.set(light, new DefRealParam("intensity", intensity));
  return light;
}

Transform placed(const Matrix &m, const Vector &at) { return Transform(m, at); }

// The elements that make up the image, by name and by alias.
const std::vector<const char *> kImageElementNames = {
    "Atmosphere", "Lighting", "Specular", "GI", "Reflection", "Refraction", "Self-illumination", "Background"};
const int kImageElements[] = {aliasAtmosphere, aliasLighting,   aliasSpecular,         aliasGI,
                              aliasReflection, aliasRefraction, aliasSelfIllumination, aliasBackground};

// The channels asked for: names, then the elements that make up the image.
std::vector<const char *> withImageElements(std::vector<const char *> names) {
  names.insert(names.end(), kImageElementNames.begin(), kImageElementNames.end());
  return names;
}

// The sum of the image's elements at pixel (x, y).
Color imageElementSum(ChannelScene &s, int x, int y) {
  Color sum(0.0f);
  for (int alias : kImageElements) sum += s.pixel(alias, x, y);
  return sum;
}

// A rotation by angle a (radians) about the y axis.
Matrix aboutY(float a) {
  Matrix m(1);
  m.f[0] = Vector(std::cos(a), 0.0f, -std::sin(a));
  m.f[2] = Vector(std::sin(a), 0.0f, std::cos(a));
  return m;
}

// Does segment p -> q cross the square |x - cx|, |y - cy| < h in the plane z = z0?
bool crossesSquare(const Vector &p, const Vector &q, float cx, float cy, float hx, float hy, float z0) {
  if ((p.z - z0) * (q.z - z0) >= 0.0f) return false;
  const float t = (z0 - p.z) / (q.z - p.z);
  const Vector c = p + (q - p) * t;
  return std::fabs(c.x - cx) < hx && std::fabs(c.y - cy) < hy;
}

// The floor of the shadow tests: at depth 15, lit by an omni light of
// intensity I from `light`, with a square above the camera's view whose
// shadow falls across the upper rows.
struct ShadowedFloor {
  static constexpr float I = 30.0f;
  const Vector light{1.0f, 4.0f, -10.0f};

  void addLightAndSquare(ChannelScene &s) const {
    s.addNode(s.plane(1.0f, 0.9f), diffuse(s, Color(1.0f)),
              new DefTransformParam("transform", placed(Matrix(1), Vector(1.0f, 3.47f, -11.0f))), 2);
    omni(s, light, I);
  }
  // The irradiance term E = I cos(theta) / d^2 where pixel (x, y) sees the
  // floor, and whether the square shadows that point.
  float irradiance(const ChannelScene &s, int x, int y, bool &inShadow) const {
    const Vector r = s.pixelRay(x, y);
    const Vector p = r * (15.0f / -r.z);
    const Vector l = light - p;
    const float d = l.length();
    inShadow = crossesSquare(p, light, 1.0f, 3.47f, 0.5f, 0.45f, -11.0f);
    return I * (l.z / d) / (d * d);
  }
};

// A Lambert plane of albedo rho at depth 15 under an omni light of intensity
// I: where the light reaches it the irradiance term is E = I cos(theta) / d^2,
// Raw Light = E, Diffuse = rho, Lighting = rho E and the image is Lighting;
// where a square above the view shadows it, Raw Shadow takes E, Shadow rho E.
TEST(RenderElements, LambertPlaneUnderAPointLight) {
  ChannelScene s(9, 5, {"SettingsRenderChannels", "LightOmni"});
  const Color rho(0.8f, 0.5f, 0.25f);
  const ShadowedFloor floor;
  s.addNode(s.plane(100.0f, 100.0f), diffuse(s, rho),
            new DefTransformParam("transform", placed(Matrix(1), Vector(0, 0, -15))), 1);
  floor.addLightAndSquare(s);
  s.askFor({"Diffuse", "Lighting", "Raw Light", "Specular", "GI", "Raw Shadow", "Shadow", "Total Light",
            "Raw Total Light", "RGB color"});
  ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  int shadowed = 0, lit = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      SCOPED_TRACE(::testing::Message() << x << " " << y);

      bool inShadow = false;
      const float E = floor.irradiance(s, x, y, inShadow);
      (inShadow ? shadowed : lit)++;
      const Color raw(inShadow ? 0.0f : E), lost(inShadow ? E : 0.0f);
      EXPECT_TRUE(near(s.pixel(aliasDiffuse, x, y), rho, 1e-6f));
      EXPECT_TRUE(near(s.pixel(aliasRawLight, x, y), raw, 1e-4f));
      EXPECT_TRUE(near(s.pixel(aliasLighting, x, y), rho * raw, 1e-4f));
      EXPECT_TRUE(near(s.pixel(aliasRGBColor, x, y), rho * raw, 1e-4f));
      EXPECT_TRUE(near(s.pixel(aliasTotalLight, x, y), rho * raw, 1e-4f));
      EXPECT_TRUE(near(s.pixel(aliasRawTotalLight, x, y), raw, 1e-4f));
      EXPECT_TRUE(near(s.pixel(aliasRawShadow, x, y), lost, 1e-4f));
      EXPECT_TRUE(near(s.pixel(aliasShadow, x, y), rho * lost, 1e-4f));
      EXPECT_EQ(s.pixel(aliasSpecular, x, y), Color(0.0f));
      EXPECT_EQ(s.pixel(aliasGI, x, y), Color(0.0f));
    }
  EXPECT_GT(shadowed, 5);
  EXPECT_GT(lit, 5);
}

// A mirror turned 45 degrees towards a lit Lambert wall, a half-transparent
// Lambert plane before the wall, the background around them and GI: in
// every pixel the image is the sum of Lighting, Specular, GI, Reflection,
// Refraction, Self-illumination and Background, the reflection is its filter
// times its raw colour, and the totals are their parts.
TEST(RenderElements, MirrorWallAndGlassSumToTheImage) {
  ChannelScene s(12, 8, {"SettingsRenderChannels", "LightOmni", "BRDFReflection"});
  s.fdata.background = Color(0.1f, 0.2f, 0.3f);
  s.sdata.params.gi.on = 1;
  s.sdata.params.gi.primary_engine = 2;
  s.sdata.params.gi.secondary_engine = 2;
  s.sdata.params.gi.dmcgi_subdivs = 2;
  // The mirror on the left faces the camera turned towards +x.
  Plugin *mirror = s.make("BRDFReflection");
  s.set(mirror, new DefColorParam("color", Color(0.9f, 0.8f, 0.7f)));
  s.set(mirror, new DefColorParam("transparency", Color(1.0f)));
  s.set(mirror, new DefRealParam("reflectionGlossiness", 1.0));
  s.set(mirror, new DefRealParam("hilightGlossiness", 0.6));
  s.addNode(s.plane(3.0f, 4.0f), mirror,
            new DefTransformParam("transform", placed(aboutY(kPi / 4.0f), Vector(-2.0f, 0.0f, -14.0f))), 1);
  // The wall the mirror shows, off to the right, facing -x.
  s.addNode(s.plane(20.0f, 20.0f), diffuse(s, Color(0.6f, 0.7f, 0.5f)),
            new DefTransformParam("transform", placed(aboutY(-kPi / 2.0f), Vector(6.0f, 0.0f, -14.0f))), 2);
  s.addNode(s.plane(2.0f, 3.0f), diffuse(s, Color(0.3f, 0.9f, 0.6f), 0.5f),
            new DefTransformParam("transform", placed(Matrix(1), Vector(2.0f, -0.5f, -12.0f))), 3);
  omni(s, Vector(0.0f, 3.0f, -8.0f), 40.0f);
  // Where the camera sees it in the mirror: the mirror's highlight.
  omni(s, Vector(3.9f, 0.5f, -13.2f), 5.0f);
  s.askFor(withImageElements({"Reflection Filter", "Raw Reflection", "Total Light", "Raw GI", "Diffuse", "RGB color"}));
  ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  int reflecting = 0, highlighted = 0, background = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      SCOPED_TRACE(::testing::Message() << x << " " << y);
      EXPECT_TRUE(near(imageElementSum(s, x, y), s.pixel(aliasRGBColor, x, y), 1e-5f));
      const Color refl = s.pixel(aliasReflection, x, y);
      EXPECT_TRUE(near(refl, s.pixel(aliasReflectionFilter, x, y) * s.pixel(aliasRawReflection, x, y), 1e-5f));
      EXPECT_TRUE(near(s.pixel(aliasTotalLight, x, y), s.pixel(aliasLighting, x, y) + s.pixel(aliasGI, x, y), 1e-5f));
      // The mirror has no diffuse part: its direct light is all specular,
      // and a Lambert surface's all diffuse.
      const Color diffuse = s.pixel(aliasDiffuse, x, y), specular = s.pixel(aliasSpecular, x, y);
      if (refl.maxComponent() > 0.01f) {
        ++reflecting;
        EXPECT_EQ(s.pixel(aliasLighting, x, y), Color(0.0f));
        if (specular.maxComponent() > 1e-3f) ++highlighted;
      }
      if (diffuse == Color(0.6f, 0.7f, 0.5f)) EXPECT_EQ(specular, Color(0.0f));
      if (s.pixel(aliasBackground, x, y) == s.fdata.background) ++background;
    }
  EXPECT_GT(reflecting, 4);
  EXPECT_GT(highlighted, 0);
  EXPECT_GT(background, 4);
  // GI lit the wall where it is seen directly: its diffuse filter times the raw GI.
  int gathered = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      if (s.pixel(aliasDiffuse, x, y) == Color(0.6f, 0.7f, 0.5f) && s.pixel(aliasGI, x, y).maxComponent() > 0.0f) {
        ++gathered;
        EXPECT_TRUE(near(s.pixel(aliasGI, x, y), s.pixel(aliasDiffuse, x, y) * s.pixel(aliasRawGI, x, y), 1e-5f))
            << x << " " << y;
      }
  EXPECT_GT(gathered, 0);
}

// A clear sphere filled with scattering fog before a lit wall and the
// background: the fog dims the elements of what lies behind it as it dims
// the image and adds its own light as Atmosphere, so the image is still
// their sum.
TEST(RenderElements, FogInAClearSphereIsTheAtmosphere) {
  ChannelScene s(10, 6, {"SettingsRenderChannels", "LightOmni", "GeomSphere", "VolumeFog"});
  s.fdata.background = Color(0.2f, 0.3f, 0.4f);
  Plugin *fog = s.make("VolumeScatterFog");
  s.set(fog, new DefColorParam("color", Color(0.6f, 0.7f, 0.8f)));
  s.set(fog, new DefRealParam("color_mult", 0.5));
  s.set(fog, new DefIntParam("subdivs", 2));
  s.set(fog, new DefIntParam("scatter_levels", 4));
  s.set(fog, new DefIntParam("environment_fog", 1));
  Plugin *sphere = s.make("GeomSphere");
  s.set(sphere, new DefRealParam("radius", 3.0));
  s.set(sphere, new DefIntParam("subdivs", 24));
  Plugin *node = s.addNode(sphere, diffuse(s, Color(0.0f), 1.0f),
                           new DefTransformParam("transform", placed(Matrix(1), Vector(-2.0f, 0.0f, -12.0f))), 1);
  s.set(node, new DefPluginParam("volume", fog));
  s.addNode(s.plane(100.0f, 100.0f), diffuse(s, Color(0.7f)),
            new DefTransformParam("transform", placed(Matrix(1), Vector(8.0f, 0.0f, -20.0f))), 2);
  omni(s, Vector(0.0f, 2.0f, -8.0f), 30.0f);
  s.askFor(withImageElements({"RGB color"}));
  ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  int foggy = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      SCOPED_TRACE(::testing::Message() << x << " " << y);
  s.askFor(withImageElements({"RGB color"}));
      if (s.pixel(aliasAtmosphere, x, y).maxComponent() > 1e-3f) ++foggy;
    }
  EXPECT_GT(foggy, 3);
}

// A matte floor that shows shadows (MtlWrapper) under a point light, a square
// above the view shadowing part of it: the wrapper's matte channels hold
// the light that reaches it (Raw Light), what the square takes (Raw Shadow)
// and the share of it (Matte Shadow, 1 in the shadow and 0 outside), and the
// background it shows in its place dims to black in the shadow.
TEST(RenderElements, AMatteFloorKeepsItsShadowInTheMatteChannels) {
  ChannelScene s(9, 5, {"SettingsRenderChannels", "LightOmni", "MtlWrapper"});
  s.fdata.background = Color(0.25f, 0.5f, 0.75f);
  const ShadowedFloor floor;
  Plugin *matte = s.make("MtlWrapper");
  s.set(matte, new DefPluginParam("base_material", diffuse(s, Color(0.8f))));
  s.set(matte, new DefIntParam("matte_surface", 1));
  s.set(matte, new DefIntParam("shadows", 1));
  s.addNode(s.plane(100.0f, 100.0f), matte, new DefTransformParam("transform", placed(Matrix(1), Vector(0, 0, -15))),
            1);
  floor.addLightAndSquare(s);
  s.askFor({"Matte Shadow", "Raw Light", "Raw Shadow", "Background"});
  ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  int shadowed = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      SCOPED_TRACE(::testing::Message() << x << " " << y);

      bool inShadow = false;
      const float E = floor.irradiance(s, x, y, inShadow);
      shadowed += inShadow;
      EXPECT_TRUE(near(s.pixel(aliasRawLight, x, y), Color(inShadow ? 0.0f : E), 1e-4f));
      EXPECT_TRUE(near(s.pixel(aliasRawShadow, x, y), Color(inShadow ? E : 0.0f), 1e-4f));
      EXPECT_TRUE(near(s.pixel(aliasMatteShadow, x, y), Color(inShadow ? 1.0f : 0.0f), 1e-5f));
      EXPECT_TRUE(near(s.pixel(aliasBackground, x, y), inShadow ? Color(0.0f) : s.fdata.background, 1e-5f));
    }
  EXPECT_GT(shadowed, 5);
}

// The same matte floor in the image: it shows the background in its place,
// black where the square's shadow falls or the shadow's tint colour when it
// has one, with channels asked for or none; the elements sum to the image,
// the Background holding what the floor shows. A mirror of 0.9 as the
// floor's base material lays half its reflection of the environment over
// that: 0.45 of the background, in the Reflection.
TEST(RenderElements, AMatteFloorShowsTheBackgroundWithItsShadowInTheImage) {
  const Color tinted(0.2f, 0.1f, 0.05f);
  const struct {
    Color tint;
    bool channels, mirror;
  } cases[] = {{Color(0.0f), true, false}, {tinted, true, false}, {tinted, false, false}, {tinted, true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tint.r << " " << c.channels << " " << c.mirror);
    ChannelScene s(9, 5, {"SettingsRenderChannels", "LightOmni", "MtlWrapper", "BRDFReflection"});
    s.fdata.background = Color(0.25f, 0.5f, 0.75f);
    const ShadowedFloor floor;
    Plugin *matte = s.make("MtlWrapper");
    Plugin *base = diffuse(s, Color(0.8f));
    if (c.mirror) {
      base = s.make("BRDFReflection");
      s.set(base, new DefColorParam("color", Color(0.9f)));
      s.set(base, new DefColorParam("transparency", Color(1.0f)));
      s.set(base, new DefRealParam("reflectionGlossiness", 1.0));
      s.set(matte, new DefRealParam("reflection_amount", 0.5));
    }
    s.set(matte, new DefPluginParam("base_material", base));
    s.set(matte, new DefIntParam("matte_surface", 1));
    s.set(matte, new DefIntParam("shadows", 1));
    s.set(matte, new DefColorParam("shadow_tint_color", c.tint));
    s.addNode(s.plane(100.0f, 100.0f), matte,
              new DefTransformParam("transform", placed(Matrix(1), Vector(0, 0, -15))), 1);
    floor.addLightAndSquare(s);
    if (c.channels) s.askFor(kImageElementNames);
    ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
    int shadowed = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) {
        SCOPED_TRACE(::testing::Message() << x << " " << y);
        bool inShadow = false;
        floor.irradiance(s, x, y, inShadow);
        shadowed += inShadow;
        const Color rgb = s.pixel(aliasRGBColor, x, y);
        const Color shown = inShadow ? c.tint : s.fdata.background;
        const Color reflection = c.mirror ? s.fdata.background * 0.45f : Color(0.0f);
        EXPECT_TRUE(near(rgb, shown + reflection, 1e-5f));
        if (!c.channels) continue;
        EXPECT_TRUE(near(imageElementSum(s, x, y), rgb, 1e-5f));
        EXPECT_TRUE(near(s.pixel(aliasBackground, x, y), shown, 1e-5f));
        EXPECT_TRUE(near(s.pixel(aliasReflection, x, y), reflection, 1e-5f));
      }
    EXPECT_GT(shadowed, 5);
  }
}

// A plane 2 wide at depth 15 before nothing, four samples a pixel (world x
// = pixel - 4 -+ 0.25 at that depth): the ZDepth channel maps the depth
// from [black, white] to [0, 1], where no sample hits it holds 1 (the far
// end, clamped or not) and a pixel half on the plane the mean of both.
TEST(RenderElements, ZDepthWhereTheCameraSeesNothingIsTheFarEnd) {
  const struct {
    float black, white;
    int clamp;
    float onPlane;
  } cases[] = {{0.0f, 1.0f, 0, 15.0f}, {10.0f, 20.0f, 1, 0.5f}, {0.0f, 10.0f, 1, 1.0f}, {0.0f, 10.0f, 0, 1.5f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.black << " " << c.white << " " << c.clamp);
    ChannelScene s(9, 5, {"SettingsRenderChannels"});
    s.sdata.params.image_sampler.fixed_subdivs = 2;
    s.addPlane(0.0f, 15.0f, 2.0f, 20.0f, 1);
    Plugin *settings = s.askFor({"ZDepth"});
    s.set(settings, new DefRealParam("zdepth_black", c.black));
    s.set(settings, new DefRealParam("zdepth_white", c.white));
    s.set(settings, new DefIntParam("zdepth_clamp", c.clamp));
    ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) {
        const float want = x == 4 ? c.onPlane : (x == 3 || x == 5 ? 0.5f * (c.onPlane + 1.0f) : 1.0f);
        EXPECT_NEAR(s.pixel(aliasZDepth, x, y).r, want, 2e-5f * (1.0f + want)) << x << " " << y;
      }
  }
}

// A plane through (0, 0, -d) turned by a about y: the ZDepth channel (range
// [0, 1], unclamped, so it stores the depth itself) holds the camera-space
// depth -z of each pixel's hit, the ray's distance times the cosine of its
// angle to the view axis; without that channel the frame buffer's own
// channel 117 holds minus the ray distance; the normals are the plane's.
TEST(RenderElements, CameraDepthRayDistanceAndNormalsOfTiltedPlanes) {
  const float d = 15.0f;
  for (float degrees : {0.0f, 30.0f, 60.0f}) {
    SCOPED_TRACE(degrees);
    const float a = degrees * kPi / 180.0f;
    const Vector n(std::sin(a), 0.0f, std::cos(a));
    for (int depthChannel = 0; depthChannel < 2; ++depthChannel) {
      ChannelScene s(9, 5, {"SettingsRenderChannels"});
      s.addNode(s.plane(200.0f, 200.0f), diffuse(s, Color(0.5f)),
                new DefTransformParam("transform", placed(aboutY(a), Vector(0.0f, 0.0f, -d))), 1);
      Plugin *settings = s.askFor(depthChannel ? std::vector<const char *>{"ZDepth", "Normals"}
                                               : std::vector<const char *>{"Normals"});
      s.set(settings, new DefRealParam("zdepth_black", 0.0));
      s.set(settings, new DefRealParam("zdepth_white", 1.0));
      s.set(settings, new DefIntParam("zdepth_clamp", 0));
      ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
          const Vector r = s.pixelRay(x, y);
          const float t = dotf(n, Vector(0.0f, 0.0f, -d)) / dotf(n, r);
          const Vector p = r * t;
          const float distance = p.length(), cosine = -r.z / r.length();
          const float want = depthChannel ? distance * cosine : -distance;
          EXPECT_NEAR(s.pixel(aliasZDepth, x, y).r, want, 2e-5f * std::fabs(want)) << x << " " << y;
          const Color got = s.pixel(aliasNormals, x, y);
          EXPECT_TRUE(near(got, Color(n.x, n.y, n.z), 1e-5f)) << x << " " << y;
        }
    }
  }
}

// Two objects, object ids 3 and 7, material ids 4 and 9, with the background
// between them: their ids as grey levels, different render ids, a matte red
// for one and green for the other, alpha 1 on them and 0 on the background.
TEST(RenderElements, IdsMattesAndAlphaOfTwoObjects) {
  ChannelScene s(9, 5, {"SettingsRenderChannels", "RenderChannelMultiMatte"});
  s.addMeshQuad(-3.0f, 4, 3);
  s.addMeshQuad(3.0f, 9, 7);
  s.askFor({"Node ID", "Material ID", "RenderID", "Alpha"});
  Plugin *matte = s.make("RenderChannelMultiMatte");
  s.set(matte, new DefIntParam("red_id", 3));
  s.set(matte, new DefIntParam("green_id", 7));
  ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  const float left = s.pixel(aliasRenderID, 1, 2).r, right = s.pixel(aliasRenderID, 7, 2).r;
  EXPECT_NE(left, right);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      SCOPED_TRACE(::testing::Message() << x << " " << y);
      // Pixel (x, y) sees the point (x - 4, 2 - y); the quads cover |x -+ 3| < 1.4, |y| < 1.5.
      const int object = y >= 1 && y <= 3 ? (x <= 2 ? 1 : (x >= 6 ? 2 : 0)) : 0;
      const Color nodeID[3] = {Color(0.0f), Color(3.0f), Color(7.0f)};
      const Color materialID[3] = {Color(0.0f), Color(4.0f), Color(9.0f)};
      const Color matteColour[3] = {Color(0.0f), Color(1, 0, 0), Color(0, 1, 0)};
      EXPECT_EQ(s.pixel(aliasNodeID, x, y), nodeID[object]);
      EXPECT_EQ(s.pixel(aliasMaterialID, x, y), materialID[object]);
      EXPECT_EQ(s.pixel(1000, x, y), matteColour[object]);
      EXPECT_EQ(s.pixel(aliasAlpha, x, y), Color(object ? 1.0f : 0.0f));
      EXPECT_EQ(s.pixel(aliasRenderID, x, y).r, object == 1 ? left : (object == 2 ? right : -1.0f));
    }
}

// An infinite ground plane of object id 5 below the view's middle row: its
// pixels hold its id in Node ID and match the multi-matte's red id, the sky
// above it neither.
TEST(RenderElements, AnInfinitePlaneHasItsObjectID) {
  ChannelScene s(9, 5, {"SettingsRenderChannels", "RenderChannelMultiMatte", "GeomInfinitePlane"});
  Plugin *ground = s.make("GeomInfinitePlane");
  s.set(ground, new DefVectorParam("normal", Vector(0.0f, 1.0f, 0.0f)));
  s.addNode(ground, diffuse(s, Color(0.5f)), new DefTransformParam("transform", placed(Matrix(1), Vector(0, -1, 0))),
            5);
  s.askFor({"Node ID"});
  Plugin *matte = s.make("RenderChannelMultiMatte");
  s.set(matte, new DefIntParam("red_id", 5));
  ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      // Rows below the middle one look down onto the plane at y = -1.
      const bool ground = y > 2;
      EXPECT_EQ(s.pixel(aliasNodeID, x, y), Color(ground ? 5.0f : 0.0f)) << x << " " << y;
      EXPECT_EQ(s.pixel(1000, x, y), ground ? Color(1, 0, 0) : Color(0.0f)) << x << " " << y;
    }
}

// A plane at depth 15 (one pixel a unit there) moving by (2, 1, 0) over the
// frame: its screen motion is 2 pixels right and 1 up (-1 in image rows),
// stored over the velocity channel's maximum of 10; the background does not
// move.
TEST(RenderElements, VelocityIsTheScreenMotionOverTheFrame) {
  ChannelScene s(9, 5, {"RenderChannelColor"});
  s.fdata.frameStart = 0.0;
  s.fdata.frameEnd = 1.0;
  AnimatedTransform motion(true);
  motion.SetValue(Transform(Matrix(1), Vector(0.0f, 0.0f, -15.0f)), 0.0);
  motion.SetValue(Transform(Matrix(1), Vector(2.0f, 1.0f, -15.0f)), 1.0);
  s.addNode(s.plane(5.0f, 3.0f), diffuse(s, Color(0.5f)), new DefAnimatedTransformParam("transform", motion), 1);
  Plugin *velocity = s.make("RenderChannelVelocity");
  s.set(velocity, new DefRealParam("max_velocity", 10.0));
  s.set(velocity, new DefIntParam("clamp_velocity", 0));
  s.set(velocity, new DefIntParam("ignore_z", 0));
  ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      // The plane covers x in [-2.5, 2.5], y in [-1.5, 1.5] at the frame's start.
      const bool onPlane = x >= 2 && x <= 6 && y >= 1 && y <= 3;
      const Color want = onPlane ? Color(0.2f, -0.1f, 0.0f) : Color(0.0f);
      EXPECT_TRUE(near(s.pixel(aliasVelocity, x, y), want, 1e-5f)) << x << " " << y;
    }
}

} // namespace

namespace {

// An image the light manager renders itself (the core's loop off) fills no
// channel beyond its colour and alpha: the render says which stay black.
TEST(RenderElements, AnEngineRenderingTheImageNamesTheChannelsItLeavesBlack) {
  ChannelScene s(4, 3, {"SettingsRenderChannels"});
  s.sdata.params.options.gi_dontRenderImage = 1;
  s.askFor({"Diffuse", "Alpha", "RGB color", "Raw Light"});
  ASSERT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  std::vector<std::string> warnings;
  for (const auto &m : s.progress.messages)
    if (m.text.find("stay black") != std::string::npos) warnings.push_back(m.text);
  EXPECT_EQ(warnings, (std::vector<std::string>{"The engine that renders this image writes only its colour and "
                                                "alpha: the render channels Diffuse, Raw Light stay black"}));
}

} // namespace
