// LumoFloatTexture: the plug-in base of a float texture, a plug-in answering
// EXT_TEXTURE_FLOAT with its TextureFloatInterface part.
#pragma once

#include <cstdint>

#include "lumo/lumo_plugin.h"
#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

// A subclass answers the three TextureFloatInterface operations from its
// members, which only frameBegin changes; render threads call them at once.
class LumoFloatTexture : public LUtils::LumoPlugin, public LUtils::TextureFloatInterface {
public:
  explicit LumoFloatTexture(LUtils::LumoPluginDesc *desc) : LumoPlugin(desc) {}
  LUtils::PluginBase *getPlugin() override { return this; }
  // EXT_TEXTURE_FLOAT gives the float part; anything else goes to LumoPlugin.
  LUtils::PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_TEXTURE_FLOAT) return static_cast<LUtils::TextureFloatInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
};

} // namespace LumoTextures
