// The environment colour of a ray that hit nothing.
#include "lumo/sequence_environment.h"

#include "lumo/lumo_context.h"

namespace TmkLumoCore {

// Exported by name from every library that carries this interface.
__attribute__((visibility("default"))) LUtils::Color
KelSequenceDataEnvironment::computeEnvironment(const LUtils::LumoContext &rc) const {
  const LUtils::EnvironmentSlot &slot = slots[slotForRayFlags(rc.getRayFlags())];
  // Textured or not, every slot is scaled by its multiplier.
  if (slot.texture) return slot.texture->getTexColor(rc).color * slot.multiplier;
  return slot.color * slot.multiplier;
}

} // namespace TmkLumoCore
