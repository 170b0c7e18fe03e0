// Participating media: LumoVolume, what the core applies to the segment of a
// ray inside a medium, and VolumetricInterface (EXT_VOLUMETRIC), the plug-in
// interface that carries one. The context keeps the media a ray is inside as
// a list (LumoContext::media), entered and left across refractive surfaces.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoContext;

// Called from render threads. Operations keep this order.
class LumoVolume {
public:
  // Writes what the medium does to the child's segment (from its ray origin
  // to its hit point) into the child's result: transparency the
  // transmittance, colour what it adds (emission, in-scattering).
  virtual void shade(LumoContext &child) = 0;
  // The medium's index of refraction.
  virtual float getIOR() { return 1.0f; }
  // The largest channel of the transmittance per unit length.
  virtual float getMaxTransmittance() { return 1.0f; }

protected:
  ~LumoVolume() = default;
};

// EXT_VOLUMETRIC, name "EXT_VOLUMETRIC": the interface part first, the
// volume part after it.
class VolumetricInterface : public PluginInterface, public LumoVolume {
public:
  uint64_t getInterfaceID() override { return EXT_VOLUMETRIC; }
  const char *getInterfaceName() override { return "EXT_VOLUMETRIC"; }
};

// One medium a ray is inside: its volume, the next (outer) entry, the
// relative index of refraction on entering and the number of surfaces of the
// volume the ray has entered.
struct MediumEntry {
  LumoVolume *volume = nullptr;
  MediumEntry *next = nullptr;
  float value = 1.0f;
  int count = 0;
};

} // namespace LUtils
