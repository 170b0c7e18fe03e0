// The environment interfaces of the sequence data: SequenceDataBgMap with its
// four environment slots (background, GI, reflection, refraction) and the
// front end's KelSequenceDataEnvironment, whose computeEnvironment gives the
// colour of a ray that hit nothing. Header-only, so that a library can carry
// the interface without linking the core.
//
// The environment settings fill the slots before a render; render threads
// call computeEnvironment at the same time while it renders, so it changes
// nothing. The slots do not own their textures.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "utils/math/math.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {

// One environment slot: a colour, an optional texture that replaces it, and
// a multiplier applied to either.
struct EnvironmentSlot {
  Color color = Color(0.0f, 0.0f, 0.0f);
  TextureInterface *texture = nullptr;
  float multiplier = 1.0f;
};

// The sequence data's environment, asked for with EXT_SDATA_BGMAP.
class SequenceDataBgMap : public PluginInterface {
public:
  enum Slot { Background = 0, GI = 1, Reflection = 2, Refraction = 3, SlotCount = 4 };

  uint64_t getInterfaceID() override { return EXT_SDATA_BGMAP; }
  const char *getInterfaceName() override { return "EXT_SDATA_BGMAP"; }
  PluginBase *getPlugin() override { return nullptr; }

  // The slot a ray with these flags sees; the first match of GI, reflection,
  // refraction wins, else the background.
  static Slot slotForRayFlags(int rayFlags) {
    if (rayFlags & LumoContext::flagGI) return GI;
    if (rayFlags & LumoContext::flagReflection) return Reflection;
    if (rayFlags & LumoContext::flagRefraction) return Refraction;
    return Background;
  }

  // The environment colour for the context's ray.
  virtual Color computeEnvironment(const LumoContext &rc) const = 0;

  // In the order background, GI, reflection, refraction.
  EnvironmentSlot slots[SlotCount];
};

} // namespace LUtils

namespace TmkLumoCore {

// The front end's environment, asked for with EXT_KEL_SEQUENCE_ENV (and as
// its base with EXT_SDATA_BGMAP). computeEnvironment has one definition,
// built once (lumo_environment_obj) and exported by the libraries that
// carry this interface.
class KelSequenceDataEnvironment : public LUtils::SequenceDataBgMap {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_KEL_SEQUENCE_ENV; }
  const char *getInterfaceName() override { return "EXT_KEL_SEQUENCE_ENV"; }

  // The chosen slot's texture colour at the context (alpha dropped), else its
  // colour, times the slot's multiplier.
  LUtils::Color computeEnvironment(const LUtils::LumoContext &rc) const override;
};

} // namespace TmkLumoCore
