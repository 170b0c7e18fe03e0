// The BRDF framework: per-thread pools, the shared routines and the
// parameter tables of the reflective and glass bases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumo/parameter_list_desc.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/diffuse_brdf.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/reflective_base.h"
#include "plugins/brdf/base/reflective_params.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/per_thread_pool.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "utils/params/def_params.h"

using namespace LUtils;
using namespace brdftest;

namespace {

// Checks the per-thread object pool, the shared shading routines, the parameter tables and the
// interface answers of a material. The pool tests count living objects in one global that carries
// over from test to test, so each has to bring it back to zero. The routine tests feed fixed
// numbers in and compare with closed forms, and the blend tests also look at the ray filter a
// texture saw while it was asked. The plugin tests make an object from a descriptor, set
// parameters, begin a frame and then read the values, and delete the object through the same
// descriptor.
int liveModels = 0;
struct CountedModel {
  CountedModel() { ++liveModels; }
  virtual ~CountedModel() { --liveModels; }
  int value = 7;
};

TEST(BRDFPool, GetIsNullBeforeInitAndForThreadsOutsideTheLists) {
  BRDFPool<CountedModel> pool;
  ThreadContext t0(0), t2(2);
  EXPECT_EQ(pool.get(t0.rc), nullptr);
  pool.init(2);
  // Two lists serve the thread indices 0 and 1, so index 2 is the first one outside and gets null
  // instead of an object.
  EXPECT_EQ(pool.get(t2.rc), nullptr);
  CachedBRDF<CountedModel> *a = pool.get(t0.rc);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value, 7);
  pool.put(t0.rc, a);
  pool.put(t0.rc, nullptr);
  // The object went back to the pool before this call, so a count of zero shows that freeAll
  // destroyed it and that the null put just before did no harm.
  pool.freeAll();
  EXPECT_EQ(liveModels, 0);
}

TEST(BRDFPool, ObjectsComeBackInReverseOrderOfReturnPerThread) {
  BRDFPool<CountedModel> pool;
  pool.init(2);
  ThreadContext t0(0), t1(1);
  // Both are taken before either goes back, so the second get cannot reuse the first object.
  CachedBRDF<CountedModel> *a = pool.get(t0.rc), *b = pool.get(t0.rc);
  ASSERT_NE(a, b);
  pool.put(t0.rc, a);
  pool.put(t0.rc, b);
  // The other thread's list is its own.
  CachedBRDF<CountedModel> *c = pool.get(t1.rc);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(pool.get(t0.rc), b);
  EXPECT_EQ(pool.get(t0.rc), a);
  pool.put(t0.rc, a);
  pool.put(t0.rc, b);
  pool.put(t1.rc, c);
  // The gets after the returns reused a and b. Had they made new objects, more than three would be
  // alive here.
  EXPECT_EQ(liveModels, 3);
  // A new init frees everything still pooled first.
  pool.init(4);
  EXPECT_EQ(liveModels, 0);
  EXPECT_EQ(pool.getCount(), 4);
}

TEST(BRDFRoutines, GlossinessMappings) {
  struct Row {
    float g, exponent, roughness;
  };
  // The rows follow (1 - g)^-3.5 - 1 for the exponent and (1 - g)^2 for the roughness: 0.8 gives
  // 279.5 - 1 = 278.5 and 0.04. An exponent of -1 marks a mirror, which 0.99995 already counts as
  // although its roughness is not yet 0.
  for (const Row &r : {Row{0.0f, 0.0f, 1.0f}, Row{0.8f, 278.5f, 0.04f}, Row{0.5f, 10.3137f, 0.25f},
                       Row{0.9f, 3161.2776f, 0.01f}, Row{0.99995f, -1.0f, 2.5e-9f}, Row{1.0f, -1.0f, 0.0f}}) {
    SCOPED_TRACE(r.g);
    const float e = glossinessToExponent(r.g);
    if (r.exponent < 0.0f) EXPECT_EQ(e, -1.0f);
    else EXPECT_NEAR(e, r.exponent, 2e-4f * std::max(1.0f, r.exponent));
    // The tolerance shrinks with the roughness but not below 1e-9, so the value 2.5e-9 is still
    // told apart from 0.
    EXPECT_NEAR(glossinessToRoughness(r.g), r.roughness, 1e-6f * std::max(1e-3f, r.roughness));
  }
}

TEST(BRDFRoutines, ArbitraryFrameIsOrthonormalForEveryAxisIncludingTheFallback) {
  const Vector axisA = normalize(Vector(0.643782f, 0.98432f, 0.324632f));
  for (const Vector &n :
       {Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, -1, 0), normalize(Vector(1, 2, 3)), axisA, -axisA}) {
    Vector u, v;
    arbitraryFrame(n, u, v);
    // Unit lengths and three zero dot products make the frame orthonormal. Which way round u, v
    // and n turn is not checked.
    EXPECT_NEAR(u.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(v.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(dotf(u, n), 0.0f, 1e-5f);
    EXPECT_NEAR(dotf(v, n), 0.0f, 1e-5f);
    EXPECT_NEAR(dotf(u, v), 0.0f, 1e-5f);
  }
}

TEST(BRDFRoutines, MirrorLobeHeuristicAndDifferentials) {
  const Vector d = normalize(Vector(1, 0, -1));
  const Vector r = mirrorDir(d, Vector(0, 0, 1));
  EXPECT_NEAR(r.x, d.x, 1e-6f);
  EXPECT_NEAR(r.z, -d.z, 1e-6f);

  // Cos-power lobe: cos(theta) = s1^(1/(e+1)), probability (e+1) cos^e.
  const Vector l = cosPowerLobe(0.25f, 0.25f, 3.0f);
  // With s1 = 0.25 and exponent 3 the cosine is 0.25^(1/4) = 0.7071. The second number, also 0.25,
  // is a quarter turn of azimuth, which is why x vanishes below.
  EXPECT_NEAR(l.z, std::pow(0.25f, 0.25f), 1e-6f);
  EXPECT_NEAR(l.x, 0.0f, 1e-6f);
  EXPECT_NEAR(l.length(), 1.0f, 1e-6f);
  EXPECT_NEAR(cosPowerProb(0.25f, 3.0f), 4.0f * std::pow(l.z, 3.0f), 1e-5f);
  // Exponent 0 makes the cosine equal to s1, the uniform hemisphere.
  EXPECT_NEAR(cosPowerLobe(0.5f, 0.0f, 0.0f).z, 0.5f, 1e-6f);

  EXPECT_FLOAT_EQ(powerHeuristic(1.0f, 1.0f), 0.5f);
  // The weight is a^2 / (a^2 + b^2). The square of 1e18 is 1e36, which still fits a float, so a
  // delta-like density gives 1 and not a NaN. Two zero densities must give 0 rather than 0 / 0,
  // and 1 against 3 gives 1 / 10.
  EXPECT_FLOAT_EQ(powerHeuristic(1e18f, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(powerHeuristic(0.0f, 0.0f), 0.0f);
  EXPECT_NEAR(powerHeuristic(1.0f, 3.0f), 0.1f, 1e-7f);

  // A mirror about z: h = z, so only the z part of a differential turns.
  const Vector in[2] = {Vector(0.1f, 0.0f, 0.2f), Vector(0.0f, 0.3f, 0.0f)};
  Vector out[2];
  reflectDifferentials(r, d, in, out);
  EXPECT_NEAR(out[0].x, 0.1f, 1e-6f);
  EXPECT_NEAR(out[0].z, -0.2f, 1e-6f);
  EXPECT_NEAR(out[1].y, 0.3f, 1e-6f);
}

TEST(BRDFRoutines, OpacityIsClampedBelowOnly) {
  // Opacity is 1 - transparency per channel: 1.5 would give -0.5 and is raised to 0, while -0.5
  // gives 1.5 and stays above 1.
  const Color o = opacityOf(Color(0.25f, 1.5f, -0.5f));
  EXPECT_FLOAT_EQ(o.r, 0.75f);
  EXPECT_FLOAT_EQ(o.g, 0.0f);
  EXPECT_FLOAT_EQ(o.b, 1.5f);
}

TEST(BRDFRoutines, BlendsScaleTheRayWeightDuringTheQueryAndRestoreIt) {
  ThreadContext t(0);
  t.rc.filter = Color(0.8f, 0.4f, 1.0f);
  ConstColorTexture half(AColor(Color(0.2f, 0.4f, 0.6f), 0.5f));
  ConstColorTexture opaque(AColor(Color(0.2f, 0.4f, 0.6f), 1.7f));
  // Texture colours are premultiplied by their alpha.
  ConstColorTexture clear(AColor(Color(0.0f, 0.0f, 0.0f), -1.0f));
  const Color fixed(1.0f, 0.5f, 0.0f);

  // Alpha 0 (after clamping) leaves the fixed colour; alpha 1 replaces it.
  Color c = colorBlend(t.rc, &clear, fixed, 2.0f, 1.0f);
  EXPECT_EQ(c, fixed);
  // The alpha of 1.7 is clamped to 1, so nothing of the fixed colour remains and red is 2 * 0.2 =
  // 0.4.
  c = colorBlend(t.rc, &opaque, fixed, 2.0f, 1.0f);
  EXPECT_FLOAT_EQ(c.r, 0.4f);
  EXPECT_FLOAT_EQ(c.g, 0.8f);
  c = colorBlend(t.rc, &half, fixed, 1.0f, 0.5f);
  // Alpha 0.5 at a blend amount of 0.5 takes 0.25 from the fixed colour. The texture colour is
  // scaled by the amount alone, as its alpha is already in it: 0.75 + 0.1 = 0.85.
  EXPECT_FLOAT_EQ(c.r, 1.0f * 0.75f + 0.5f * 0.2f);
  // While the texture is asked the ray filter is halved from (0.8, 0.4, 1), and the next check
  // finds it restored. Without the restore every later lookup on this ray would be weighted too
  // low.
  EXPECT_EQ(half.seenFilter, Color(0.4f, 0.2f, 0.5f));
  EXPECT_EQ(t.rc.filter, Color(0.8f, 0.4f, 1.0f));
  // Below 1e-12 the texture is not asked.
  half.seenFilter = Color(-1.0f);
  c = colorBlend(t.rc, &half, fixed, 1.0f, 1e-13f);
  EXPECT_EQ(c, fixed);
  EXPECT_EQ(half.seenFilter, Color(-1.0f));
  EXPECT_EQ(colorBlend(t.rc, nullptr, fixed, 1.0f, 1.0f), fixed);

  ConstFloatTexture f(0.3f);
  EXPECT_FLOAT_EQ(floatBlend(t.rc, &f, 0.9f, 2.0f, 1.0f), 0.6f);
  // 0.675 + 0.075 = 0.75: a float has no alpha, so the blend amount alone splits the weight.
  EXPECT_FLOAT_EQ(floatBlend(t.rc, &f, 0.9f, 1.0f, 0.25f), 0.75f * 0.9f + 0.25f * 0.3f);
  EXPECT_EQ(f.seenFilter, Color(0.2f, 0.1f, 0.25f));
  EXPECT_FLOAT_EQ(floatBlend(t.rc, nullptr, 0.9f, 2.0f, 1.0f), 0.9f);
  EXPECT_EQ(t.rc.filter, Color(0.8f, 0.4f, 1.0f));
}

// A glass base over a stand-in model with the glossy glass values too: the
// base binds the glass table, the type adds the glossy one.
class TestGlass : public BRDFGlassBase<MyDiffuseBRDF> {
public:
  explicit TestGlass(LumoPluginDesc *desc) : BRDFGlassBase(desc) {}
  static void params(LumoSDK::Params<TestGlass> p) {
    // The order of these two calls is the order of the table: the glass entries come first and the
    // glossy ones follow, as TablesInOrder expects.
    BRDFGlassBase::params(p);
    // The in call directs the glossy entries to the glossy member, where BindsTheGlassTable later
    // finds their defaults.
    GlossyGlassParamValues::params(p.in(&TestGlass::glossy));
  }
  void initBRDF(LumoContext &rc, CachedBRDF<MyDiffuseBRDF> *brdf, int) override {
    brdf->setup(glass.color, glass.transparency, rc, 1);
  }
  const GlassParamValues &values() const { return glass; }
  GlossyGlassParamValues glossy;
};

// The anisotropic glossy table as a type over a stand-in model has it.
class TestAniso : public BRDFAnisoGlossyReflectiveBase<MyDiffuseBRDF> {
public:
  using BRDFAnisoGlossyReflectiveBase::BRDFAnisoGlossyReflectiveBase;
  void initBRDF(LumoContext &, CachedBRDF<MyDiffuseBRDF> *, int) override {}
};

std::vector<std::string> names(const LumoParameterListDesc &d) {
  std::vector<std::string> out;
  // Names are gathered by index, so comparing the lists checks order, count and spelling at once.
  for (int i = 0; i < d.getNumParams(); ++i) out.push_back(d.getParamName(i));
  return out;
}

TEST(ReflectiveParams, TablesInOrder) {
  LumoSDK::TableOf<TestAniso> aniso;
  LumoSDK::TableOf<TestGlass> glass;
  EXPECT_EQ(names(aniso),
            (std::vector<std::string>{
                "color", "color_tex", "color_tex_mult", "transparency", "transparency_tex", "transparency_tex_mult",
                "cutoff", "back_side", "trace_reflections", "hilightGlossiness", "hilightGlossiness_tex",
                "hilightGlossiness_tex_mult", "reflectionGlossiness", "reflectionGlossiness_tex",
                "reflectionGlossiness_tex_mult", "subdivs", "anisotropy", "anisotropy_uvwgen", "anisotropy_rotation"}));
  EXPECT_STREQ(aniso.getParamHelp(aniso.findParam("anisotropy")), "Reflection anisotropy in the range (-1, 1)");
  EXPECT_STREQ(aniso.getParamHelp(aniso.findParam("anisotropy_rotation")), "Anisotropy rotation in the range [0, 1]");
  EXPECT_EQ(aniso.getParamInterfaceId(aniso.findParam("anisotropy_uvwgen")), 0x77780002u);
  // An entry without help text answers null, not an empty string, hence the pointer comparison.
  EXPECT_EQ(aniso.getParamHelp(aniso.findParam("color")), nullptr);
  EXPECT_EQ(names(glass),
            (std::vector<std::string>{"color", "color_tex", "color_tex_mult", "transparency", "transparency_tex",
                                      "transparency_tex_mult", "ior", "ior_tex", "ior_tex_mult", "cutoff",
                                      "affect_shadows", "affect_alpha", "trace_refractions", "glossiness",
                                      "glossiness_tex", "glossiness_tex_mult", "subdivs"}));
}

class TestMaterial : public LumoMaterial {
public:
  explicit TestMaterial(LumoPluginDesc *desc) : LumoMaterial(desc) {}
  void shade(LumoContext &) override {}
  // Null is enough, because the test asks for interfaces and never shades.
  BSDFSampler *newBSDF(LumoContext &, int) override { return nullptr; }
  void deleteBSDF(LumoContext &, BSDFSampler *) override {}
};

TEST(LumoMaterial, AnswersItsThreeInterfacesOnAll64Bits) {
  LumoSDK::UserPluginDesc<TestMaterial> desc("TestMaterial", 1, nullptr, {EXT_MATERIAL, EXT_LUMO_PLUGIN});
  Plugin *p = desc.newPlugin(nullptr);
  auto *m = static_cast<TestMaterial *>(p);
  // Each interface is a base of its own with its own address inside the object, so the answer has
  // to be the pointer to that very base. Returning the object's start would break callers that
  // cast it back.
  EXPECT_EQ(p->newInterface(EXT_MATERIAL), static_cast<MaterialInterface *>(m));
  EXPECT_EQ(p->newInterface(EXT_BSDF), static_cast<BSDFInterface *>(m));
  EXPECT_EQ(p->newInterface(EXT_LUMO_PLUGIN), static_cast<LumoPluginInterface *>(m));
  // Only bit 32 differs from a known id. A comparison cut to 32 bits would take this for the
  // material interface.
  EXPECT_EQ(p->newInterface(EXT_MATERIAL | (uint64_t(1) << 32)), nullptr);
  EXPECT_EQ(p->newInterface(EXT_BSDF | (uint64_t(1) << 32)), nullptr);
  EXPECT_EQ(static_cast<MaterialInterface *>(m)->queryInt(materialQueryStamp), 0);
  EXPECT_EQ(static_cast<MaterialInterface *>(m)->getPlugin(), static_cast<PluginBase *>(p));
  EXPECT_STREQ(static_cast<MaterialInterface *>(m)->getInterfaceName(), "EXT_MATERIAL");
  // The descriptor answers from the list it was given, which lacks EXT_BSDF, even though the
  // object itself supports it.
  EXPECT_EQ(desc.supportsInterface(EXT_BSDF), 0);
  desc.deletePlugin(p);
}

TEST(BRDFGlassBase, BindsTheGlassTable) {
  LumoSDK::TableOf<TestGlass> params;
  LumoSDK::UserPluginDesc<TestGlass> desc("TestGlass", 2, &params, {EXT_BSDF, EXT_LUMO_PLUGIN});
  Plugin *p = desc.newPlugin(nullptr);
  auto *g = static_cast<TestGlass *>(p);
  DefRealParam ior("ior", 1.33);
  DefIntParam shadows("affect_shadows", 1);
  g->setParameter(&ior);
  g->setParameter(&shadows);
  g->frameBegin(nullptr);
  EXPECT_FLOAT_EQ(g->values().ior, 1.33f);
  EXPECT_EQ(g->values().affectShadows, 1);
  // This and the values below were not set by a parameter, so they show the defaults of the table.
  EXPECT_EQ(g->values().traceRefractions, 1);
  EXPECT_FLOAT_EQ(g->values().cutoff, 0.01f);
  EXPECT_EQ(g->values().color, Color(1.0f));
  EXPECT_FLOAT_EQ(g->glossy.glossiness, 0.8f);
  EXPECT_EQ(g->glossy.subdivs, 8);
  desc.deletePlugin(p);
}

} // namespace
