// A light plug-in loaded as the plug-in manager loads it: its library, one
// instance with its light and plug-in interfaces, parameters held until the
// end, and a fixture renderer that the render hooks run on.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "tests/support/build_paths.h"
#include "tests/support/light_fixtures.h"
#include "utils/pluginmanager/default_plugin_manager.h"

namespace LightFixtures {

// One row of a parameter table as a light's documentation gives it: the
// default written as text ("1", "0.001", "(1, 1, 1)", "identity", "\"\"")
// and the help text, null for none.
struct ParamRow {
  const char *name;
  int type;
  const char *def;
  const char *help;
};

inline std::string defaultText(LumoPluginParameter *p, int type) {
  if (!p) return "none";
  char b[128];
  switch (type) {
  case paramtype_int:
  case paramtype_bool: return std::to_string(p->getInt(0, 0.0));
  case paramtype_float: std::snprintf(b, sizeof b, "%g", double(p->getFloat(0, 0.0))); return b;
  case paramtype_color: {
    const Color c = p->getColor(0, 0.0);
    std::snprintf(b, sizeof b, "(%g, %g, %g)", double(c.r), double(c.g), double(c.b));
    return b;
  }
  case paramtype_vector: {
    const Vector v = p->getVector(0, 0.0);
    std::snprintf(b, sizeof b, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return b;
  }
  case paramtype_transform: {
    const Transform t = p->getTransform(0, 0.0);
    return t.m == Matrix(1) && t.offs == Vector(0.0f, 0.0f, 0.0f) ? "identity" : "other";
  }
  case paramtype_string: {
    const char *s = p->getString(0, 0.0);
    return std::string("\"") + (s ? s : "") + "\"";
  }
  default: return "?";
  }
}

// The table in order: names, types, single values, defaults and help texts.
inline void expectParamRows(const LumoParameterListDesc *params, const std::vector<ParamRow> &rows) {
  ASSERT_NE(params, nullptr);
  ASSERT_EQ(params->getNumParams(), int(rows.size()));
  for (int i = 0; i < params->getNumParams(); ++i) {
    const ParamRow &r = rows[size_t(i)];
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(params->getParamName(i), r.name);
    EXPECT_EQ(params->getParamType(i), r.type);
    EXPECT_EQ(params->getParamCount(i), -1);
    EXPECT_EQ(params->getParamHints(i), nullptr);
    EXPECT_EQ(defaultText(params->getParamDefault(i), r.type), r.def);
    if (r.help) {
      EXPECT_STREQ(params->getParamHelp(i), r.help);
    } else {
      EXPECT_EQ(params->getParamHelp(i), nullptr);
    }
  }
}

// Rows 1 to 12, which every light has.
inline std::vector<ParamRow> commonLightRows() {
  return {
      {"enabled", paramtype_bool, "1",
       "true if the light is casting light (turned on) and false otherwise; it only makes sense to use this parameter "
       "if it is animated, or if another object depends on this node but it must not be rendered"},
      {"transform", paramtype_transform, "identity", nullptr},
      {"color", paramtype_color, "(1, 1, 1)", "Color of the light"},
      {"shadows", paramtype_bool, "1", "true if the light casts shadows and false otherwise"},
      {"shadowColor", paramtype_color, "(0, 0, 0)", "The shadow color. Anything but black is not physically accurate."},
      {"shadowBias", paramtype_float, "0",
       "Shadow offset from the surface. Helps to prevent polygonal shadow artifacts on low-poly surfaces."},
      {"photonSubdivs", paramtype_int, "500", nullptr},
      {"causticSubdivs", paramtype_int, "1000", nullptr},
      {"cutoffThreshold", paramtype_float, "0.001",
       "Light cut-off threshold (speed optimization). If the light intensity for a point is below this threshold, the "
       "light will not be computed."},
      {"affectDiffuse", paramtype_bool, "1", "true if the light produces diffuse lighting and false otherwise"},
      {"affectSpecular", paramtype_bool, "1", "true if the light produces specular hilights and false otherwise"},
      {"bumped_below_surface_check", paramtype_bool, "0",
       "true if the bumped normal should be used to check if the light dir is below the surface"},
  };
}

// Rows 1 to 17 of a point light with units and a shadow size.
inline std::vector<ParamRow> pointLightRows() {
  std::vector<ParamRow> rows = commonLightRows();
  rows.insert(rows.end(),
              {{"units", paramtype_int, "0",
                "Units for the intensity (0 - default, 1 - lumens, 2 - lm/m/m/sr, 3 - watts, 4 - w/m/m/sr)"},
               {"intensity", paramtype_float, "1", "Light intensity"},
               {"shadowRadius", paramtype_float, "0",
                "The size of the light; 0.0 is a point light, larger values produces soft (area) shadows"},
               {"areaSpeculars", paramtype_bool, "0",
                "If true, the hilights will match the shape of the light; if false, hilights will always be "
                "calculated as from a point light"},
               {"shadowSubdivs", paramtype_int, "8", nullptr}});
  return rows;
}

// Rows 1 to 18 of an area light: the common rows, the units and the area
// rows every area light has.
inline std::vector<ParamRow> areaLightRows() {
  std::vector<ParamRow> rows = commonLightRows();
  rows.insert(
      rows.end(),
      {{"units", paramtype_int, "0",
        "Units for the intensity (0 - default, 1 - lumens, 2 - lm/m/m/sr, 3 - watts, 4 - w/m/m/sr)"},
       {"intensity", paramtype_float, "1", "Light intensity"},
       {"subdivs", paramtype_int, "8", nullptr},
       {"storeWithIrradianceMap", paramtype_bool, "0", nullptr},
       {"invisible", paramtype_bool, "0", nullptr},
       {"affectReflections", paramtype_bool, "1", "true if the light appears in reflections and false otherwise"}});
  return rows;
}

// Frame end frees an area light's pooled samplers but keeps the thread
// lists, so the second frame of an animation still gets light samplers;
// render end drops them. `light` has been started on `renderer`.
template <class T> void expectSamplersOverTwoFrames(HeldLight<T> &light, LumoRenderer &renderer, LumoContext &rc) {
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    if (frame) light->frameBegin(&renderer);
    LightSampler *s = light->newLightSampler(rc);
    ASSERT_NE(s, nullptr);
    light->deleteLightSampler(rc, s);
    light->frameEnd(&renderer);
  }
  light->renderEnd(&renderer);
  light.renderer = nullptr;
  EXPECT_EQ(light->newLightSampler(rc), nullptr);
}

class LoadedLight : public ::testing::Test {
protected:
  // Loads `library` (a path relative to the build tree) and makes one `type`.
  void load(const char *library, const char *type) {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary(LumoTest::inBuild(library).c_str(), &host, nullptr);
    ASSERT_NE(lib, nullptr);
    desc = manager->findPluginDescByName(type);
    ASSERT_NE(desc, nullptr);
    plugin = desc->newPlugin(&host);
    ASSERT_NE(plugin, nullptr);
    light = static_cast<LightInterface *>(plugin->newInterface(EXT_LIGHT));
    hooks = static_cast<LumoPluginInterface *>(plugin->newInterface(EXT_LUMO_PLUGIN));
    ASSERT_NE(light, nullptr);
    ASSERT_NE(hooks, nullptr);
  }
  void unload() {
    if (started) hooks->renderEnd(&renderer);
    started = false;
    if (plugin) desc->deletePlugin(plugin);
    plugin = nullptr;
    held.clear();
    if (!manager) return;
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
    manager = nullptr;
  }
  void TearDown() override { unload(); }
  void set(LumoPluginParameter *p) {
    held.emplace_back(p);
    ASSERT_EQ(hooks->setParameter(p), 1) << p->getName();
  }
  void start() {
    hooks->renderBegin(&renderer);
    hooks->frameBegin(&renderer);
    started = true;
  }
  // The light at height h over the point at the origin.
  void placeAt(float h) { set(new DefTransformParam("transform", Transform(Matrix(1), Vector(0.0f, 0.0f, h)))); }
  Color illuminate(LightContext &rc, RecordingBRDF &brdf) { return light->sampleIllumination(rc, brdf, nullptr); }
  // color · attenuation at the context's point, through the light sampler:
  // 0 when the light skips the point.
  Color attenuated(LightContext &rc) {
    LightSampler *s = light->newLightSampler(rc);
    if (!s) return Color(0.0f);
    RecordingBRDF brdf;
    int id = 0, flags = 0;
    LightSampleRecord rec;
    LumoContext *child = s->sample(rc, brdf, id, flags);
    if (child) {
      s->shadowFactor(*child, rec);
      child->releaseContext();
    }
    light->deleteLightSampler(rc, s);
    return rec.unshadowed;
  }
  // The library holds the one light type with its id, offered as a light
  // and a plug-in, never as geometry; the plug-in answers for geometry only
  // when the light has a surface.
  void expectLibrary(const char *name, const char *description, uint64_t id, bool surface = false) {
    EXPECT_STREQ(lib->getName(), name);
    EXPECT_STREQ(lib->getDescription(), description);
    EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
    EXPECT_EQ(desc->getPluginID(), id);
    EXPECT_EQ(desc->supportsInterface(EXT_LIGHT), 1);
    EXPECT_EQ(desc->supportsInterface(EXT_LUMO_PLUGIN), 1);
    EXPECT_EQ(desc->supportsInterface(EXT_GEOM_GEN), 0);
    EXPECT_EQ(plugin->newInterface(EXT_GEOM_GEN) != nullptr, surface);
  }
  const LumoParameterListDesc *paramDesc() { return static_cast<LumoPluginDesc *>(desc)->getParamDesc(); }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  PluginDesc *desc = nullptr;
  Plugin *plugin = nullptr;
  LightInterface *light = nullptr;
  LumoPluginInterface *hooks = nullptr;
  LightRenderer renderer;
  std::vector<std::unique_ptr<LumoPluginParameter>> held;
  bool started = false;
};

} // namespace LightFixtures
