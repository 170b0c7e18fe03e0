// The operator types of the SamplerInfo library as the plug-in manager loads
// them, with their inputs linked through the core's parameter list: to plain
// input textures, to constants, or to another plug-in's named output.
#pragma once

#include <gtest/gtest.h>

#include "tests/plugins/textures/base/texture_fixtures.h"
#include "tests/support/build_paths.h"

namespace SamplerOps {

using namespace TexFixtures;

class OperatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    lib = libs.load(LumoTest::inBuild(TEXSAMPLER_LIBRARY));
    ASSERT_NE(lib, nullptr);
  }
  LumoPluginInterface *create(const char *type) {
    LumoPluginInterface *hooks = libs.create(type);
    EXPECT_NE(hooks, nullptr) << type;
    return hooks;
  }
  // Input `name` of hooks linked to the plug-in p itself, or to its output
  // outName; the core binds it at the next frame begin.
  void link(LumoPluginInterface *hooks, const char *name, PluginBase *p, const char *outName = nullptr) {
    EXPECT_EQ(libs.set(hooks, new DefPluginParam(name, p, outName)), 1) << name;
  }
  void constant(LumoPluginInterface *hooks, const char *name, float v) {
    EXPECT_EQ(libs.set(hooks, new DefFloatParam(name, v)), 1) << name;
  }
  void constant(LumoPluginInterface *hooks, const char *name, const AColor &c) {
    EXPECT_EQ(libs.set(hooks, new DefAColorParam(name, c)), 1) << name;
  }
  void setInt(LumoPluginInterface *hooks, const char *name, int v) {
    EXPECT_EQ(libs.set(hooks, new DefIntParam(name, v)), 1) << name;
  }
  template <class I> static I *out(LumoPluginInterface *hooks, const char *name) {
    PluginInterface *o = hooks->getParameterList()->getOutputParam(name);
    EXPECT_NE(o, nullptr) << name;
    return static_cast<I *>(o);
  }
  float floatOut(LumoPluginInterface *hooks, const char *name) {
    return out<TextureFloatInterface>(hooks, name)->getTexFloat(rc);
  }
  Vector vectorOut(LumoPluginInterface *hooks, const char *name) {
    return out<TextureVectorInterface>(hooks, name)->getTexVector(rc);
  }
  AColor colorOut(LumoPluginInterface *hooks, const char *name) {
    return out<TextureInterface>(hooks, name)->getTexColor(rc);
  }

  LoadedTextures libs;
  PluginLibDesc *lib = nullptr;
  FixtureRenderer renderer;
  FixtureContext rc;
};

} // namespace SamplerOps
