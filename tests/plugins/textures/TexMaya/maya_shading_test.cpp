// The Maya types that shade from the hit: the projection texture over its
// base, the matte modes over a base material, vertex colours over the hit
// triangle with out-of-range indices, and a generator's uvw as a colour.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "lumo/frame_data.h"
#include "plugins/textures/TexMaya/maya_mtl_matte.h"
#include "plugins/textures/TexMaya/maya_projection_tex.h"
#include "plugins/textures/TexMaya/mesh_data_textures.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "tests/plugins/textures/base/hit_fixtures.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"
#include "tests/support/recording_progress.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

// The tolerance is absolute, so an expected 0 also accepts a tiny rounding residue, which a
// comparison in units of the last place would reject.
void expectShadedColor(const Color &c, float r, float g, float b) {
  EXPECT_NEAR(c.r, r, 1e-6f);
  EXPECT_NEAR(c.g, g, 1e-6f);
  EXPECT_NEAR(c.b, b, 1e-6f);
}

// A generator that maps everywhere to a chosen point.
struct MayaPointGenerator {
  // desc has to be declared before gen: members are initialised in declaration order and gen's
  // initialiser reads desc. Destruction runs in reverse, so desc also outlives the generator built
  // from it.
  PointUVWGenDesc desc;
  std::unique_ptr<PointUVWGen> gen{make<PointUVWGen>(desc)};
};

// The point (0.3, 0.4) lies inside the unit square, so the base shows, scaled by color_mult: 0.2,
// 0.4, 0.8 times 0.5 gives 0.1, 0.2, 0.4. The bump gradient is zero even though a base is linked.
TEST(MayaProjectionTex, ShowsTheBaseAtTheUnchangedContext) {
  MayaPointGenerator g;
  g.gen->uvw = Vector(0.3f, 0.4f, 0.0f);
  InputTexture base(AColor(0.2f, 0.4f, 0.8f, 1.0f));
  TexHarness<MayaProjectionTex> t;
  t.setLink("uvwgen", g.gen.get());
  t.setLink("base_texture", &base);
  t.setColor("color_mult", Color(0.5f, 0.5f, 0.5f));
  t.start();
  FixtureContext rc;
  const AColor c = t->getTexColor(rc);
  expectShadedColor(c.color, 0.1f, 0.2f, 0.4f);
  EXPECT_EQ(t->getTexColorBumpGradient(rc), Vector(0.0f, 0.0f, 0.0f));
}

// With these wrap and placement settings u = 2.5 falls outside the mapped area. The result is the
// 0.5 grey, not the base colour.
TEST(MayaProjectionTex, OutsideTheMappingWithoutWrapIsTheNoUVWColour) {
  MayaPointGenerator g;
  g.gen->uvw = Vector(2.5f, 0.4f, 0.0f);
  InputTexture base(AColor(0.2f, 0.4f, 0.8f, 1.0f));
  TexHarness<MayaProjectionTex> t;
  t.setLink("uvwgen", g.gen.get());
  t.setLink("base_texture", &base);
  t.setInt("wrap", 0);
  t.setInt("placement_type", 1);
  t.start();
  FixtureContext rc;
  expectShadedColor(t->getTexColor(rc).color, 0.5f, 0.5f, 0.5f);
}

// The plug-in's name holds printf conversions. They must reach the message unchanged; a name used
// as a format string would make %s and %n look for arguments that do not exist.
TEST(MayaProjectionTex, MissingBaseWarnsOncePerFrameWithTheNameAsText) {
  MayaPointGenerator g;
  RecordingProgress progress;
  TexHarness<MayaProjectionTex> t;
  // The recorder is attached before start(), so that the first frame's warning is caught too.
  t.renderer.sequence.progress = &progress;
  t->setName("x%s%n");
  t.setLink("uvwgen", g.gen.get());
  t.start();
  FixtureContext rc;
  const AColor c = t->getTexColor(rc);
  EXPECT_EQ(c, AColor(0.5f, 0.5f, 0.5f, 1.0f));
  // The second start() has no evaluation after it, yet a second warning is expected. The message
  // therefore belongs to the frame start and not to the shading call, which keeps it from
  // repeating per sample.
  t.start();
  const std::string warning = "MayaProjectionTex x%s%n is missing its base texture parameter !";
  EXPECT_EQ(progress.at(MSG_WARNING), (std::vector<std::string>{warning, warning}));
  // Detaches the recorder, a local object, before the test's objects are destroyed.
  t.renderer.sequence.progress = nullptr;
}

// The matte over a base material at the first hit of a camera ray.
struct MatteScene {
  // The material and the two inputs are declared before mtl, so they are destroyed after the matte
  // that links to them.
  ResultMaterial base;
  InputFloatTexture opacity, transparency;
  TexHarness<MayaMtlMatte> mtl;
  FixtureContext rc;
  // A null pointer leaves the parameter unlinked, which differs from linking a texture of value 0.
  // The pointed-to values are copied, so they need to live only during the call.
  MatteScene(int mode, bool withBase, const float *matteOpacity, const float *alphaTransparency) {
    mtl.setInt("mode", mode);
    if (withBase) mtl.setLink("base_mtl", &base);
    if (matteOpacity) {
      opacity.value = *matteOpacity;
      mtl.setLink("matte_opacity", &opacity);
    }
    if (alphaTransparency) {
      transparency.value = *alphaTransparency;
      mtl.setLink("alpha_transparency", &transparency);
    }
    mtl.start();
    // The matte modes apply to camera rays at the first level. Tests that need another kind of ray
    // change rc afterwards.
    rc.rayFlags = LumoContext::flagCamera;
  }
  // The harness hands out the plug-in itself; the cast selects its material interface, through
  // which shade is called.
  void shade() { static_cast<MaterialInterface *>(mtl.operator->())->shade(rc); }
};

// In modes 1 and 2 alpha is the opacity and alpha transparency is 1 - opacity, so 0.3 gives 0.7.
// An opacity of 1.5 would give -0.5, which is reported as 0. Mode 3 turns the transparency input
// into a switch: 0.05 gives 0, 0.2 gives 1, and no input gives 1. The unknown mode 9 keeps the
// opacity as alpha with no alpha transparency.
TEST(MayaMtlMatte, ModesAtTheFirstCameraHit) {
  struct Row {
    int mode;
    bool hasOpacity;
    float opacity;
    bool hasTransparency;
    float transparency;
    float alpha, alphaTransparency;
  };
  const Row rows[] = {
      {1, true, 0.3f, false, 0.0f, 0.3f, 0.7f},
      // Opacities above 1 are kept.
      {1, true, 1.5f, false, 0.0f, 1.5f, 0.0f},
      {1, false, 0.0f, false, 0.0f, 1.0f, 0.0f},
      {2, true, 0.5f, false, 0.0f, 0.5f, 0.5f},
      {3, true, 1.0f, true, 0.05f, 1.0f, 0.0f},
      {3, true, 1.0f, true, 0.2f, 1.0f, 1.0f},
      // 0.1 in single precision lies above 0.1 in double.
      {3, true, 1.0f, true, 0.1f, 1.0f, 1.0f},
      {3, false, 0.0f, false, 0.0f, 1.0f, 1.0f},
      {9, true, 0.4f, true, 0.0f, 0.4f, 0.0f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.mode << " " << r.opacity << " " << r.transparency);
    MatteScene s(r.mode, true, r.hasOpacity ? &r.opacity : nullptr, r.hasTransparency ? &r.transparency : nullptr);
    s.shade();
    // Colour and transparency are the base material's own in every row; these modes change the
    // alpha results alone.
    expectShadedColor(s.rc.resultColor(), 0.25f, 0.5f, 0.75f);
    expectShadedColor(s.rc.resultTransparency(), 0.1f, 0.2f, 0.3f);
    expectShadedColor(s.rc.resultAlpha(), r.alpha, r.alpha, r.alpha);
    expectShadedColor(s.rc.resultAlphaTransparency(), r.alphaTransparency, r.alphaTransparency, r.alphaTransparency);
  }
}

// Each pass breaks one condition of the matte case: the first keeps the camera flag but moves to
// ray level 1, the second stays at the first level with a reflection flag. Either one is enough to
// ignore the opacity of 0.3.
TEST(MayaMtlMatte, ReflectionsAndOtherRaysSeeTheBaseAlone) {
  const float opacity = 0.3f;
  for (int pass = 0; pass < 2; pass++) {
    MatteScene s(1, true, &opacity, nullptr);
    if (pass == 0) s.rc.rayLevel = 1;
    else s.rc.rayFlags = LumoContext::flagReflection;
    s.shade();
    expectShadedColor(s.rc.resultAlpha(), 1.0f, 1.0f, 1.0f);
    expectShadedColor(s.rc.resultAlphaTransparency(), 0.0f, 0.0f, 0.0f);
  }
}

// Mode 0 shades the base once with the shadow flag added, keeps its transparency, and clears
// colour and both alpha results.
TEST(MayaMtlMatte, BlackHoleShadesTheBaseAsAShadowRay) {
  MatteScene s(0, true, nullptr, nullptr);
  s.shade();
  // A fatal check, since the next line reads the first element.
  ASSERT_EQ(s.base.flagsSeen.size(), 1u);
  EXPECT_EQ(s.base.flagsSeen[0], LumoContext::flagCamera | LumoContext::flagShadow);
  // The added shadow flag must be gone after shading, or later code using this context would take
  // the camera ray for a shadow ray.
  EXPECT_EQ(s.rc.rayFlags, LumoContext::flagCamera);
  expectShadedColor(s.rc.resultColor(), 0.0f, 0.0f, 0.0f);
  expectShadedColor(s.rc.resultTransparency(), 0.1f, 0.2f, 0.3f);
  expectShadedColor(s.rc.resultAlpha(), 0.0f, 0.0f, 0.0f);
  expectShadedColor(s.rc.resultAlphaTransparency(), 0.0f, 0.0f, 0.0f);
}

// Stands in for the render channels and keeps the argument of each reset call in order.
struct ChannelsRecorder : ShadeResultChannels {
  void reset(int flag) override { flags.push_back(flag); }
  std::vector<int> flags;
};

TEST(MayaMtlMatte, BlackHoleWithoutBaseClearsEverythingAndTellsTheChannels) {
  MatteScene s(0, false, nullptr, nullptr);
  ChannelsRecorder channels;
  // The channels are optional in the context, and this is the test that supplies them.
  s.rc.shadeResult.channels = &channels;
  s.shade();
  for (const Color &c :
       {s.rc.resultColor(), s.rc.resultTransparency(), s.rc.resultAlpha(), s.rc.resultAlphaTransparency()})
    expectShadedColor(c, 0.0f, 0.0f, 0.0f);
  // Comparing the whole vector checks the number of calls as well as the argument: one reset, with
  // 1.
  EXPECT_EQ(channels.flags, std::vector<int>{1});
  // Outside the matte case the surface is opaque black.
  s.rc.rayLevel = 2;
  // The same mode 0 matte now sits at ray level 2, so the zero alpha left by the first shading
  // must be replaced by 1.
  s.shade();
  expectShadedColor(s.rc.resultAlpha(), 1.0f, 1.0f, 1.0f);
  // With no base material there is nothing to ask for a BSDF, and the answer is null.
  EXPECT_EQ(static_cast<BSDFInterface *>(s.mtl.operator->())->newBSDF(s.rc, 0), nullptr);
}

TEST(MayaMtlMatte, AnswersItsInterfacesAndFindsTheBaseMaterial) {
  MatteScene s(1, true, nullptr, nullptr);
  EXPECT_NE(s.mtl->newInterface(EXT_MATERIAL), nullptr);
  EXPECT_NE(s.mtl->newInterface(EXT_BSDF), nullptr);
  EXPECT_EQ(static_cast<MaterialInterface *>(s.mtl.operator->())->queryInt(0), 0);
  // The base answers no BSDF: none to hand out, and nothing to give back.
  auto *bsdf = static_cast<BSDFInterface *>(s.mtl.operator->());
  EXPECT_EQ(bsdf->newBSDF(s.rc, 0), nullptr);
  // newBSDF may return null, so handing that null back has to be harmless.
  bsdf->deleteBSDF(s.rc, nullptr);
  s.rc.rayLevel = 1;
  // At level 1 the matte step is skipped. One recorded call shows that shading still reached the
  // linked base.
  s.shade();
  EXPECT_EQ(s.base.flagsSeen.size(), 1u);
}

// Vertex colours red, green, blue on the triangle (0, 1, 2), as the scene
// gives them.
struct VertexScene {
  // Both lists are handed to tex and also kept here as pointers, so that a test can edit the
  // scene's data after the frame has started.
  TexHarness<TexMeshVertexColor> tex;
  DefColorListParam *colors = new DefColorListParam("colors");
  DefIntListParam *faces = new DefIntListParam("faces");
  FixtureContext rc;
  // The colour count is independent of the face list, which lets a test point a face at a vertex
  // that has no colour.
  explicit VertexScene(std::initializer_list<int> faceList, int colorCount = 3) {
    const Color rgb[3] = {Color(1.0f, 0.0f, 0.0f), Color(0.0f, 1.0f, 0.0f), Color(0.0f, 0.0f, 1.0f)};
    colors->setCount(colorCount);
    for (int i = 0; i < colorCount; i++) *colors->item(i) = rgb[i % 3];
    faces->setCount(int(faceList.size()));
    int i = 0;
    for (int f : faceList) *faces->item(i++) = f;
    tex.set(colors);
    tex.set(faces);
    tex.start();
    // The weights differ and add up to 1, so with red, green and blue corners each result channel
    // shows the weight of one corner.
    rc.hit.weights[0] = 0.2f;
    rc.hit.weights[1] = 0.3f;
    rc.hit.weights[2] = 0.5f;
  }
};

TEST(TexMeshVertexColor, InterpolatesOverTheHitTriangle) {
  VertexScene s({0, 1, 2});
  const AColor c = s.tex->getTexColor(s.rc);
  expectShadedColor(c.color, 0.2f, 0.3f, 0.5f);
  EXPECT_FLOAT_EQ(c.alpha, 1.0f);
  // The texture holds its own copy: the scene's later edits wait for the
  // next frame.
  *s.colors->item(0) = Color(9.0f, 9.0f, 9.0f);
  // Reading the edited list would give 0.2 * 9 = 1.8 in red instead of 0.2.
  expectShadedColor(s.tex->getTexColor(s.rc).color, 0.2f, 0.3f, 0.5f);
}

// A triangle takes three entries, so face 1 would start at entry 3 of a list that ends at 2.
// INT_MAX and INT_MIN cannot be multiplied by 3 within an int, so a check on the product alone
// would come too late.
TEST(TexMeshVertexColor, IndicesOutsideTheListsGiveBlackCorners) {
  struct Row {
    int faceIndex;
    Color want;
  };
  for (const Row &r :
       {Row{1, Color(0.0f)}, Row{-1, Color(0.0f)}, Row{INT_MAX, Color(0.0f)}, Row{INT_MIN, Color(0.0f)}}) {
    SCOPED_TRACE(r.faceIndex);
    VertexScene s({0, 1, 2});
    s.rc.hit.faceIndex = r.faceIndex;
    const AColor c = s.tex->getTexColor(s.rc);
    expectShadedColor(c.color, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
  }
  // A vertex index past two colours, and a negative one.
  VertexScene s({0, 5, -3}, 2);
  // Only vertex 0 has a colour. The corners 5 and -3 count as black but keep their weights, which
  // leaves red at 0.2 without rescaling.
  const AColor c = s.tex->getTexColor(s.rc);
  expectShadedColor(c.color, 0.2f, 0.0f, 0.0f);
}

// Per channel, the grey 0.5 and the pure red give a minimum of (0.5, 0, 0) and a maximum of (1,
// 0.5, 0.5). Neither bound is one of the colours.
TEST(TexMeshVertexColor, BoundsOverTheReferencedColours) {
  VertexScene s({0, 1, 1}, 2);
  *s.colors->item(0) = Color(0.5f, 0.5f, 0.5f);
  *s.colors->item(1) = Color(1.0f, 0.0f, 0.0f);
  // Another start() is needed for the edited colours to reach the texture's own copy.
  s.tex.start();
  AColor lo, hi;
  s.tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.5f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(1.0f, 0.5f, 0.5f, 1.0f));
  // frameEnd lets the lists go.
  s.tex->frameEnd(&s.tex.renderer);
  // Counts cannot be negative, so a sum of 0 means that both lists are empty.
  EXPECT_EQ(s.tex->colorCount() + s.tex->faceCount(), 0);
  // Queries after frameEnd must cope with empty lists: bounds and colour fall back to black.
  s.tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  expectShadedColor(s.tex->getTexColor(s.rc).color, 0.0f, 0.0f, 0.0f);
}

// The list covers vertices 0 and 1. Vertex 2 lies past its end and counts as opaque, so alpha is
// 0.2 * 0 + 0.3 * 0.5 + 0.5 * 1 = 0.65.
TEST(TexMeshVertexColor, AlphasComeFromTheirList) {
  VertexScene s({0, 1, 2});
  auto *alphas = new DefFloatListParam("alphas");
  alphas->setCount(2);
  *alphas->item(0) = 0.0f;
  *alphas->item(1) = 0.5f;
  s.tex.set(alphas);
  s.tex.start();
  EXPECT_FLOAT_EQ(s.tex->getTexColor(s.rc).alpha, 0.2f * 0.0f + 0.3f * 0.5f + 0.5f);
}

// A colour list that hands out no list, only its elements.
class ElementwiseColors : public LumoPluginParameter {
public:
  const char *getName() override { return "colors"; }
  int getCount(double) override { return 3; }
  // Greys of 0.1, 0.2 and 0.3, distinct so that a wrong element order changes the weighted sum.
  Color getColor(int i, double) override { return Color(0.1f * float(i + 1)); }
  LumoParameterType getType(int, double) override { return paramtype_color; }
};

TEST(TexMeshVertexColor, ListsWithoutDataAreReadElementByElement) {
  VertexScene s({0, 1, 2});
  // The parameter carries the name colors too, and takes the place of the list the scene has set.
  s.tex.set(new ElementwiseColors);
  s.tex.start();
  EXPECT_EQ(s.tex->colorCount(), 3);
  const float want = 0.1f * 0.2f + 0.2f * 0.3f + 0.3f * 0.5f;
  expectShadedColor(s.tex->getTexColor(s.rc).color, want, want, want);
}

// A colour list whose elements change with the time, and a renderer at a
// frame time of 2.5: the lists are read at the frame's time.
class MayaTimedColors : public LumoPluginParameter {
public:
  const char *getName() override { return "colors"; }
  int getCount(double) override { return 3; }
  // Time and index both enter the value: at time 2.5 the three elements are 2.5, 3.5 and 4.5.
  Color getColor(int i, double t) override { return Color(float(t) + float(i)); }
  LumoParameterType getType(int, double) override { return paramtype_color; }
};

struct MayaTimedRenderer : FixtureRenderer {
  // The returned pointer refers to the renderer's own member, so it is valid as long as the
  // renderer is.
  LumoFrameData *getFrameData() override { return &frame; }
  LumoFrameData frame;
};

TEST(TexMeshVertexColor, ListsAreReadAtTheFrameTime) {
  VertexScene s({0, 1, 2});
  s.tex.set(new MayaTimedColors);
  MayaTimedRenderer timed;
  timed.frame.t = 2.5;
  // frameBegin is called directly because start() would use the harness's own renderer. The time
  // has to be set first, since the lists are read during this call. The weighted sum is 0.5 + 1.05
  // + 2.25 = 3.8.
  s.tex->frameBegin(&timed);
  const float want = 2.5f * 0.2f + 3.5f * 0.3f + 4.5f * 0.5f;
  expectShadedColor(s.tex->getTexColor(s.rc).color, want, want, want);
}

TEST(TexUVWGenToTexture, ShowsTheGeneratorsUVWWhereItMaps) {
  MayaPointGenerator g;
  g.gen->uvw = Vector(0.1f, 0.2f, 0.3f);
  TexHarness<TexUVWGenToTexture> t;
  t.setLink("input", g.gen.get());
  t.start();
  FixtureContext rc;
  EXPECT_EQ(t->getTexColor(rc), AColor(0.1f, 0.2f, 0.3f, 1.0f));
  // The flag changes between two evaluations of one frame, so the mapping is tested on each call.
  // Where the generator does not map, the colour is opaque black, not a stale uvw.
  g.gen->mappable = false;
  EXPECT_EQ(t->getTexColor(rc), AColor(0.0f, 0.0f, 0.0f, 1.0f));
}

} // namespace
