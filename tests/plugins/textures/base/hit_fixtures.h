// Small hit objects over the real SDK interfaces, for texture and material
// tests: shade data that answers a chosen mapping for every channel, and a
// material that writes a chosen result and records what it saw.
#pragma once

#include <vector>

#include "lumo/lumo_context.h"
#include "lumo/shading/material_interface.h"
#include "lumo/shading/shade_data.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"

namespace TexFixtures {

// Shade data whose mapping of every channel is `mapping`; counts the asks and
// keeps the last channel asked.
class MappedSurfaceData : public LUtils::PluginBase, public LumoSDK::MappedSurface {
public:
  LUtils::PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_MAPPED_SURFACE) return static_cast<LumoSDK::MappedSurface *>(this);
    return PluginBase::newInterface(id);
  }
  LUtils::Transform &getMapping(LUtils::Transform &out, const LUtils::LumoContext &, int channel) override {
    calls++;
    lastChannel = channel;
    out = mapping;
    return out;
  }
  LUtils::Transform mapping{LUtils::Matrix(1), LUtils::Vector(0.0f, 0.0f, 0.0f)};
  int calls = 0;
  int lastChannel = -1;
};

// A material whose shade writes the four result triples it holds and
// records the ray flags it was called with.
class ResultMaterial : public LUtils::PluginBase, public LUtils::MaterialInterface {
public:
  LUtils::PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_MATERIAL) return static_cast<LUtils::MaterialInterface *>(this);
    return PluginBase::newInterface(id);
  }
  LUtils::PluginBase *getPlugin() override { return this; }
  void shade(LUtils::LumoContext &rc) override {
    flagsSeen.push_back(rc.rayFlags);
    rc.resultColor() = color;
    rc.resultTransparency() = transparency;
    rc.resultAlpha() = alpha;
    rc.resultAlphaTransparency() = alphaTransparency;
  }
  LUtils::Color color{0.25f, 0.5f, 0.75f};
  LUtils::Color transparency{0.1f, 0.2f, 0.3f};
  LUtils::Color alpha{1.0f};
  LUtils::Color alphaTransparency{0.0f};
  std::vector<int> flagsSeen;
};

} // namespace TexFixtures
