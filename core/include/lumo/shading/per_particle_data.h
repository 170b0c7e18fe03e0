// LumoPerParticleDataInterface (EXT_LUMO_PER_PARTICLE_DATA): what a particle
// system's shade instance tells the shading about the particle a ray hit.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"

namespace LumoSDK {

// Asked from render threads (textures reading a particle's colour); the hit
// particle is the context's hit record's particleIndex. Writes into out and
// returns it. getPlugin answers null, so release on it does nothing.
class LumoPerParticleDataInterface : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_LUMO_PER_PARTICLE_DATA; }
  const char *getInterfaceName() override { return "EXT_LUMO_PER_PARTICLE_DATA"; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  // The hit particle's colour; black for a particle without one.
  virtual LUtils::Color &getParticleColor(LUtils::Color &out, const LUtils::LumoContext &rc) = 0;
};

} // namespace LumoSDK
