// The reflection, glass and subsurface libraries rendered through the core:
// a clear glass sphere in a uniform environment, a tilted slab seen by an
// orthographic camera, the reflection layer's mirror, shader types and
// glossy switch against BRDFBlinn and BRDFWard, the render channels its rays
// feed, and a translucent slab before a uniform background.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lumo/render_channel.h"
#include "lumo/render_interfaces.h"
#include "lumo/shading/layered_bsdf.h"
#include "lumo/shading/shadeable.h"
#include "tests/plugins/brdf/material_scene.h"
#include "tests/support/build_paths.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/def_params.h"

using namespace shading_test;
using channel_fixtures::ElementCallback;
using render_fixtures::RenderSetup;

namespace {

// The shading of an object whose BSDF is a plug-in's; with `opaque` the
// plug-in's sampler is the only layer of an opaque stack, as over a black
// base layer, so that nothing is seen through it.
class LayerPluginShader : public BSDFShadeable {
public:
  LayerPluginShader(BSDFInterface *b, bool o) : bsdf(b), opaque(o) {}
  BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    BSDFSampler *s = bsdf->newBSDF(rc, flags);
    if (!opaque || !s) return s;
    auto *stack = new LayeredBSDF;
    stack->setNumBSDFs(rc, 1, 0);
    stack->setBSDF(0, s, Color(0.0f), 0);
    return stack;
  }
  void deleteBSDF(LumoContext &rc, BSDFSampler *s) override {
    if (!opaque || !s) return bsdf->deleteBSDF(rc, s);
    auto *stack = static_cast<LayeredBSDF *>(s);
    bsdf->deleteBSDF(rc, stack->getBSDF(0));
    delete stack;
  }

private:
  BSDFInterface *bsdf;
  bool opaque;
};

constexpr int kImage = 12;

struct LayerScene : materialscene::AnalyticScene {
  std::vector<std::unique_ptr<LayerPluginShader>> shaders;

  explicit LayerScene(int w = kImage, int h = kImage, int threads = 2)
      : AnalyticScene(w, h,
                      {BRDF_GLOSSY_LIBRARY, BRDF_REFLECTION_LIBRARY, BRDF_GLASS_LIBRARY, BRDF_SSS_LIBRARY,
                       BRDF_SIMBIONT_LIBRARY},
                      4, threads) {
    s.sdata.params.dmc_sampler.adaptive_threshold = 0.0f;
    s.fdata.fov = 0.7853982f;
  }
  void setColor(Plugin *p, const char *name, Color c) { set(p, new DefColorParam(name, c)); }
  void setFloat(Plugin *p, const char *name, float v) { set(p, new DefRealParam(name, v)); }
  void setInt(Plugin *p, const char *name, int v) { set(p, new DefIntParam(name, v)); }
  BSDFShadeable *shader(Plugin *p, bool opaque) {
    shaders.push_back(
        std::make_unique<LayerPluginShader>(static_cast<BSDFInterface *>(p->newInterface(EXT_BSDF)), opaque));
    return shaders.back().get();
  }
  // A bright square beside the sphere, so that reflections are not uniform.
  void emitter() {
    keep.push_back(emitterShader(Color(3.0f, 2.0f, 1.0f)));
    auto rect =
        std::make_unique<RectPrim>(Vector(1.5f, 1.0f, -2.0f), normalize(Vector(0, 0, 1)), Vector(0, 1, 0), 2.0f, 2.0f);
    rect->shader = keep.back().get();
    add()->prims.push_back(std::move(rect));
  }
  std::vector<std::unique_ptr<SamplerShader>> keep;
};

const Vector kCentre(0.0f, 0.0f, -3.0f);

bool fullyCovered(int x, int y) {
  const double s = 2.0 * std::tan(0.7853982 * 0.5) / kImage;
  const double dx = (x + 0.5 - 0.5 * kImage) * s, dy = (0.5 * kImage - (y + 0.5)) * s;
  return pixelSeesSphere(x, y, kImage, kImage, kCentre, 1.0, 0.05 * (dx * dx + dy * dy + 1.0));
}

TEST(BRDFGlassRender, AClearSphereFiltersTheEnvironmentTwice) {
  struct Row {
    Color c;
  };
  for (const Row &r : {Row{Color(0.8f, 0.6f, 0.4f)}, Row{Color(1.0f)}}) {
    LayerScene sc;
    const Color env(0.5f, 1.0f, 2.0f);
    sc.s.fdata.background = env;
    Plugin *glass = sc.make("BRDFGlass");
    ASSERT_NE(glass, nullptr);
    sc.setColor(glass, "color", r.c);
    sc.setFloat(glass, "ior", 1.5f);
    sc.sphere(kCentre, 1.0, sc.shader(glass, false));
    const std::vector<Color> img = sc.render();
    int seen = 0;
    for (int y = 0; y < kImage; ++y)
      for (int x = 0; x < kImage; ++x) {
        if (!fullyCovered(x, y)) continue;
        ++seen;
        const Color p = img[size_t(y * kImage + x)];
        EXPECT_NEAR(p.r, r.c.r * r.c.r * env.r, 1e-4f) << x << "," << y;
        EXPECT_NEAR(p.g, r.c.g * r.c.g * env.g, 1e-4f) << x << "," << y;
        EXPECT_NEAR(p.b, r.c.b * r.c.b * env.b, 1e-4f) << x << "," << y;
      }
    EXPECT_GT(seen, 20);
  }
}

using materialscene::OrthographicCamera;

// Where along the middle row the lit half-plane behind starts, in pixels:
// the row's width less the lit pixels, partial pixels counted by their value.
double edgeOfLitHalf(const std::vector<Color> &img, int w, int h, float emission) {
  double lit = 0.0;
  const int y = h / 2;
  for (int x = 0; x < w; ++x) lit += img[size_t(y * w + x)].r / emission;
  return w - lit;
}

constexpr int kSlabWidth = 60, kSlabHeight = 4;
constexpr float kSlabPixel = 0.05f;

// The edge of the lit half-plane x > 0 far behind, seen by the orthographic
// camera through `faces` glass faces of ior 1.5 tilted by tiltDeg about y,
// 1 apart (two faces: a slab of thickness 1).
double edgeThroughGlass(float tiltDeg, int faces, int maxDepth = 2, float ior = 1.5f) {
  LayerScene sc(kSlabWidth, kSlabHeight);
  OrthographicCamera camera(kSlabWidth, kSlabHeight, kSlabPixel);
  sc.s.sdata.camera = &camera;
  sc.s.sdata.params.options.mtl_maxDepth = maxDepth;
  sc.s.fdata.background = Color(0.0f);
  sc.keep.push_back(emitterShader(Color(1.0f)));
  auto lit = std::make_unique<RectPrim>(Vector(5.0f, 0.0f, -200.0f), Vector(1, 0, 0), Vector(0, 1, 0), 5.0f, 5.0f);
  lit->shader = sc.keep.back().get();
  sc.add()->prims.push_back(std::move(lit));
  if (faces > 0) {
    Plugin *glass = sc.make("BRDFGlass");
    sc.setFloat(glass, "ior", ior);
    BSDFShadeable *shader = sc.shader(glass, false);
    const float t = tiltDeg * 3.14159265f / 180.0f;
    const Vector n(std::sin(t), 0.0f, std::cos(t)), u(std::cos(t), 0.0f, -std::sin(t)), v(0, 1, 0);
    for (int i = 0; i < faces; ++i) {
      // Entry faces look at the camera, exit faces away from it.
      auto face = i % 2 == 0 ? std::make_unique<RectPrim>(Vector(0.0f, 0.0f, -3.0f) - n * float(i), u, v, 6.0f, 6.0f)
                             : std::make_unique<RectPrim>(Vector(0.0f, 0.0f, -3.0f) - n * float(i), v, u, 6.0f, 6.0f);
      face->shader = shader;
      sc.add()->prims.push_back(std::move(face));
    }
  }
  const std::vector<Color> img = sc.render();
  sc.s.sdata.camera = nullptr;
  for (const Color &c : img)
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b)) return std::nan("");
  return edgeOfLitHalf(img, kSlabWidth, kSlabHeight, 1.0f);
}

TEST(BRDFGlassRender, ATiltedSlabShiftsTheImageBehindIt) {
  const double plain = edgeThroughGlass(0.0f, 0);
  EXPECT_NEAR(plain, 0.5 * kSlabWidth, 1.0);
  for (float tiltDeg : {30.0f, 45.0f}) {
    const double ti = tiltDeg * 3.14159265358979323846 / 180.0, tt = std::asin(std::sin(ti) / 1.5);
    const double shift = std::sin(ti - tt) / std::cos(tt) / kSlabPixel;
    EXPECT_NEAR(edgeThroughGlass(tiltDeg, 2) - plain, shift, 1.0) << tiltDeg;
  }
}

// An ior that is not a number is refused where it enters: the slab bends
// the image as the default ior (1.55) does, where it traced NaN directions.
TEST(BRDFGlassRender, AnIorThatIsNotANumberTakesTheDefault) {
  const double byDefault = edgeThroughGlass(30.0f, 2, 2, 1.55f);
  ASSERT_FALSE(std::isnan(byDefault));
  for (float ior : {std::nanf(""), std::numeric_limits<float>::infinity()})
    EXPECT_EQ(edgeThroughGlass(30.0f, 2, 2, ior), byDefault) << ior;
}

TEST(BRDFGlassRender, RaysAtTheMaterialDepthPassStraightUntilTheCoreStopsSpawning) {
  const double plain = edgeThroughGlass(0.0f, 0);
  // At the material depth from the camera on: no refraction, no shift.
  EXPECT_NEAR(edgeThroughGlass(30.0f, 2, 0), plain, 1e-3);
  // Straight on through many faces, until the core spawns no deeper ray.
  EXPECT_NEAR(edgeThroughGlass(0.0f, 40, 0), plain, 1e-3);
  EXPECT_EQ(edgeThroughGlass(0.0f, 70, 0), double(kSlabWidth));
}

TEST(BRDFReflectionRender, AHalfMirrorOverABlackLayerReflectsHalfTheEnvironment) {
  LayerScene sc;
  sc.s.fdata.background = Color(1.0f);
  ElementCallback reflection(aliasReflection, "Reflection"), rawLight(aliasRawLight, "Raw Light");
  RegionCallbackChannel reflectionChannel(&reflection), rawLightChannel(&rawLight);
  sc.s.sdata.outputChannels = {&reflectionChannel, &rawLightChannel};
  Plugin *mirror = sc.make("BRDFReflection");
  ASSERT_NE(mirror, nullptr);
  sc.setColor(mirror, "transparency", Color(0.5f));
  sc.setFloat(mirror, "reflectionGlossiness", 1.0f);
  sc.setFloat(mirror, "hilightGlossiness", 1.0f);
  sc.sphere(kCentre, 1.0, sc.shader(mirror, true));
  const std::vector<Color> img = sc.render();
  std::vector<Color> refl, raw;
  for (int y = 0; y < kImage; ++y)
    for (int x = 0; x < kImage; ++x) {
      Color a(-1.0f), b(-1.0f);
      EXPECT_TRUE(sc.s.vfb->getPixel(aliasReflection, x, y, a));
      EXPECT_TRUE(sc.s.vfb->getPixel(aliasRawLight, x, y, b));
      refl.push_back(a);
      raw.push_back(b);
    }
  int seen = 0;
  for (int y = 0; y < kImage; ++y)
    for (int x = 0; x < kImage; ++x) {
      const size_t i = size_t(y * kImage + x);
      EXPECT_EQ(raw[i], Color(0.0f)) << x << "," << y;
      if (!fullyCovered(x, y)) continue;
      ++seen;
      EXPECT_NEAR(img[i].r, 0.5f, 0.0025f) << x << "," << y;
      EXPECT_NEAR(refl[i].r, 0.5f, 0.0025f) << x << "," << y;
    }
  EXPECT_GT(seen, 20);
}

// One glossy sphere of a plug-in type beside a bright square, in a uniform
// environment.
std::vector<Color> glossyImage(const char *type, const std::vector<std::pair<const char *, float>> &floats,
                               float transparency, int glossy = 1) {
  LayerScene sc;
  sc.s.fdata.background = Color(0.2f, 0.4f, 0.6f);
  sc.s.sdata.params.options.mtl_glossy = glossy;
  Plugin *p = sc.make(type);
  if (!p) return {};
  sc.setColor(p, "color", Color(0.9f, 0.7f, 0.5f));
  sc.setColor(p, "transparency", Color(transparency));
  sc.setInt(p, "subdivs", 3);
  for (const auto &f : floats) {
    if (std::string(f.first) == "shaderType") sc.setInt(p, f.first, int(f.second));
    else sc.setFloat(p, f.first, f.second);
  }
  sc.emitter();
  sc.sphere(kCentre, 1.0, sc.shader(p, false));
  return sc.render();
}

void expectSameImage(const std::vector<Color> &a, const std::vector<Color> &b, float tolerance) {
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].r, b[i].r, tolerance) << i;
    EXPECT_NEAR(a[i].g, b[i].g, tolerance) << i;
    EXPECT_NEAR(a[i].b, b[i].b, tolerance) << i;
  }
}

TEST(BRDFReflectionRender, ShaderTypesRenderAsTheirLobes) {
  const std::vector<std::pair<const char *, float>> gloss = {{"reflectionGlossiness", 0.7f},
                                                             {"hilightGlossiness", 0.7f}};
  auto with = [&](float type) {
    auto v = gloss;
    v.push_back({"shaderType", type});
    return v;
  };
  const std::vector<Color> blinn = glossyImage("BRDFReflection", with(0), 0.25f);
  // Any type other than Phong and Ward is Blinn, to the bit.
  const std::vector<Color> other = glossyImage("BRDFReflection", with(3), 0.25f);
  ASSERT_EQ(blinn.size(), other.size());
  EXPECT_EQ(0, std::memcmp(blinn.data(), other.data(), blinn.size() * sizeof(Color)));
  // The reflection amount is the complement of the glossy BRDFs' transparency.
  expectSameImage(blinn, glossyImage("BRDFBlinn", gloss, 0.75f), 1e-6f);
  expectSameImage(glossyImage("BRDFReflection", with(2), 0.25f), glossyImage("BRDFWard", gloss, 0.75f), 1e-6f);
}

TEST(BRDFReflectionRender, WithoutGlossyEffectsAGlossyReflectionIsTheMirror) {
  const std::vector<Color> glossyOff =
      glossyImage("BRDFReflection", {{"reflectionGlossiness", 0.7f}, {"hilightGlossiness", 0.7f}}, 0.5f, 0);
  const std::vector<Color> mirror =
      glossyImage("BRDFReflection", {{"reflectionGlossiness", 1.0f}, {"hilightGlossiness", 1.0f}}, 0.5f);
  expectSameImage(glossyOff, mirror, 1e-6f);
}

// A sphere shaded by a procedural shader file, in front of the emitter.
std::vector<Color> shaderSphereImage(const std::string &file, int threads) {
  LayerScene sc(kImage, kImage, threads);
  sc.s.fdata.background = Color(0.5f, 0.25f, 1.0f);
  sc.emitter();
  Plugin *p = sc.make("BRDFSimbiont");
  if (!p) return {};
  sc.set(p, new DefStringParam("file", file.c_str()));
  sc.sphere(kCentre, 1.0, sc.shader(p, true));
  return sc.render();
}

TEST(BRDFSimbiontRender, AMirrorShaderRendersAsTheReflectionMirrorAndThreadsAgree) {
  // One file per process: runs of this test in other trees or processes
  // write and remove their own.
  const std::string file = ::testing::TempDir() + "simbiont_mirror_" + std::to_string(::getpid()) + ".dsts";
  std::ofstream(file, std::ios::binary) << "dsts 1\nkind shader\nchannel 13 1\nchannel 0 checker(40, 0.25, 1)\n";
  std::vector<Color> mirrorImage;
  {
    LayerScene ref;
    ref.s.fdata.background = Color(0.5f, 0.25f, 1.0f);
    ref.emitter();
    Plugin *mirror = ref.make("BRDFReflection");
    ASSERT_NE(mirror, nullptr);
    ref.setColor(mirror, "color", Color(1.0f));
    // This layer reads its transparency as the reflection amount.
    ref.setColor(mirror, "transparency", Color(1.0f));
    ref.setFloat(mirror, "reflectionGlossiness", 1.0f);
    ref.setFloat(mirror, "hilightGlossiness", 1.0f);
    ref.sphere(kCentre, 1.0, ref.shader(mirror, true));
    mirrorImage = ref.render();
  }
  const std::vector<Color> one = shaderSphereImage(file, 1);
  expectSameImage(one, mirrorImage, 1.0f / 255.0f);
  const std::vector<Color> eight = shaderSphereImage(file, 8);
  ASSERT_EQ(one.size(), eight.size());
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i], eight[i]) << i;
  std::remove(file.c_str());
}

TEST(BRDFSSSRender, ASlabFiltersTheBackgroundOncePerFaceWithGI) {
  for (int gi : {1, 0}) {
    SCOPED_TRACE(gi);
    LayerScene sc;
    const Color background(0.5f, 1.0f, 2.0f), c(0.8f, 0.6f, 0.4f);
    sc.s.fdata.background = background;
    sc.s.sdata.params.gi.on = gi;
    sc.s.sdata.params.gi.primary_engine = 2;
    sc.s.sdata.params.gi.secondary_engine = 2;
    Plugin *sss = sc.make("BRDFSSS");
    ASSERT_NE(sss, nullptr);
    sc.setColor(sss, "color", c);
    sc.setInt(sss, "subdivs", 3);
    BSDFShadeable *shader = sc.shader(sss, false);
    // Entry face towards the camera, exit face away from it, wide enough to
    // catch every entry direction.
    auto front = std::make_unique<RectPrim>(Vector(0, 0, -3.0f), Vector(1, 0, 0), Vector(0, 1, 0), 1e4f, 1e4f);
    auto back = std::make_unique<RectPrim>(Vector(0, 0, -3.5f), Vector(0, 1, 0), Vector(1, 0, 0), 1e4f, 1e4f);
    front->shader = back->shader = shader;
    sc.add()->prims.push_back(std::move(front));
    sc.add()->prims.push_back(std::move(back));
    const std::vector<Color> img = sc.render();
    for (size_t i = 0; i < img.size(); ++i) {
      ASSERT_FALSE(std::isnan(img[i].r)) << i;
      const Color want = gi ? c * c * background : Color(0.0f);
      EXPECT_NEAR(img[i].r, want.r, 0.02f * want.r + 1e-6f) << i;
      EXPECT_NEAR(img[i].g, want.g, 0.02f * want.g + 1e-6f) << i;
      EXPECT_NEAR(img[i].b, want.b, 0.02f * want.b + 1e-6f) << i;
    }
  }
}

} // namespace
