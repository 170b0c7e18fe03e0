// The fixtures of the tests of loaded texture libraries: a plug-in manager
// with what a library enumerates, and (for the one-type textures) an
// instance of a texture type from its loaded library, mapped by a point
// generator of the test's own and looked up at chosen uvw points and
// footprints.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/plugins/textures/base/texture_fixtures.h"
#include "tests/support/build_paths.h"
#include "utils/params/def_params.h"

namespace TexFixtures {

// Records the names of the descriptors a library enumerates; refuses the
// refuseAt-th (1-based, 0: none).
struct DescRecorder : EnumPluginDescCallback {
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    return int(names.size()) != refuseAt;
  }
  int refuseAt = 0;
  std::vector<std::string> names;
};

// A plug-in manager over a host, torn down with every library it loaded.
class LibraryTest : public ::testing::Test {
protected:
  void SetUp() override { manager = newDefaultPluginManager(); }
  void TearDown() override {
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  LumoPluginHost host;
  PluginManager *manager = nullptr;
};

// A surface hit of the fixture and one the core finished, for types
// evaluated without parameters.
struct TwoHits {
  TwoHits() {
    surface.hitPoint = Vector(0.3f, 0.7f, 0.2f);
    finishCoreHit(core, Vector(0.0f, 0.0f, -5.0f), Vector(0.0f, 0.0f, 1.0f), 5.0);
  }
  std::vector<LumoContext *> both() { return {&surface, &core}; }
  FixtureContext surface;
  LumoContext core;
};

// Asks a colour or float texture part at rc and expects its answer inside the
// bounds it reports; the bump gradient it gives (zero for any other part).
inline Vector expectInsideOwnBounds(PluginInterface *part, const LumoContext &rc) {
  if (part && part->getInterfaceID() == EXT_TEXTURE && !asUVWGen(part)) {
    auto *tex = static_cast<TextureInterface *>(part);
    const AColor c = tex->getTexColor(rc);
    AColor lo, hi;
    tex->getTexColorBounds(lo, hi);
    EXPECT_TRUE(lo.color.r <= c.color.r && c.color.r <= hi.color.r) << lo.color.r << " " << c.color.r;
    EXPECT_TRUE(lo.alpha <= c.alpha && c.alpha <= hi.alpha) << lo.alpha << " " << c.alpha;
    return tex->getTexColorBumpGradient(rc);
  }
  if (part && part->getInterfaceID() == EXT_TEXTURE_FLOAT) {
    auto *tex = static_cast<TextureFloatInterface *>(part);
    float lo, hi;
    tex->getTexFloatBounds(lo, hi);
    const float v = tex->getTexFloat(rc);
    EXPECT_TRUE(lo <= v && v <= hi) << lo << " " << v << " " << hi;
    return tex->getTexFloatBumpGradient(rc);
  }
  return Vector(0.0f, 0.0f, 0.0f);
}

struct PointUVWGenDesc : UserPluginDesc<PointUVWGen> {
  PointUVWGenDesc() : UserPluginDesc("PointUVWGen", 0x77F10041, &params, {EXT_LUMO_PLUGIN, EXT_UVWGEN}) {}
  LumoSDK::TableOf<PointUVWGen> params;
};

class LoadedTextureTest : public ::testing::Test {
protected:
  // The instance of type from library (a path in the build), its uvwgen set.
  void open(const char *library, const char *type) {
    ASSERT_NE(libs.load(LumoTest::inBuild(library)), nullptr);
    gen = make<PointUVWGen>(genDesc);
    hooks = libs.create(type);
    ASSERT_NE(hooks, nullptr);
    tex = LoadedTextures::texture(hooks);
    ASSERT_NE(tex, nullptr);
    set(new DefPluginParam("uvwgen", gen.get()));
  }
  void TearDown() override { scope.reset(); }
  void set(LumoPluginParameter *p) { ASSERT_EQ(libs.set(hooks, p), 1) << p->getName(); }
  void start() {
    scope = std::make_unique<RenderScope>(&renderer, std::vector<LumoPluginInterface *>{gen.get(), hooks});
  }
  // The colour at uvw, filtered over fp when filtering is 1.
  AColor at(const Vector &uvw, const Vector &fp = Vector(0.0f, 0.0f, 0.0f), int filtering = 0) {
    gen->uvw = uvw;
    gen->footprint = fp;
    rc.filtering = filtering;
    rc.nextStamp();
    return tex->getTexColor(rc);
  }
  Vector gradientAt(const Vector &uvw, const Vector &fp) {
    gen->uvw = uvw;
    gen->footprint = fp;
    rc.nextStamp();
    return tex->getTexColorBumpGradient(rc);
  }

  LoadedTextures libs;
  PointUVWGenDesc genDesc;
  FixtureRenderer renderer;
  std::unique_ptr<PointUVWGen> gen;
  LumoPluginInterface *hooks = nullptr;
  TextureInterface *tex = nullptr;
  std::unique_ptr<RenderScope> scope;
  FixtureContext rc;
};

} // namespace TexFixtures
