// The surface-properties block a material hands the core through the
// shading context (LumoContext::surfaceProperties, a PluginBase answering
// EXT_DEFAULT_LUMO_SURFACE_PROPERTIES): how much GI and caustics the surface
// generates and receives and its matte settings. The core reads the values
// from render threads while the material's frame is fixed; a block whose
// propertiesValid is 0 counts as none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "utils/math/color.h"
#include "utils/plugin/plugin_base.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// The values, in the order the core reads them. Factors are plain
// multipliers (1: unchanged); integers used as switches are 0 or 1.
struct SurfacePropertyValues {
  float generate_gi = 1.0f;
  float receive_gi = 1.0f;
  float generate_caustics = 1.0f;
  float receive_caustics = 1.0f;
  float alpha_contribution = 1.0f;
  int32_t matte_surface = 0;
  int32_t shadows = 0;
  int32_t affect_alpha = 0;
  Color shadow_tint_color{0.0f};
  float shadow_brightness = 1.0f;
  float reflection_amount = 1.0f;
  float refraction_amount = 1.0f;
  float gi_amount = 1.0f;
  int32_t no_gi_on_other_mattes = 1;
  int32_t propertiesValid = 0;
  int32_t gi_surface_id = 0;
};
static_assert(sizeof(Color) == 12, "a colour is three floats");
static_assert(offsetof(SurfacePropertyValues, matte_surface) == 20 && offsetof(SurfacePropertyValues, shadow_tint_color) == 32 &&
                  offsetof(SurfacePropertyValues, shadow_brightness) == 44 &&
                  offsetof(SurfacePropertyValues, no_gi_on_other_mattes) == 60 &&
                  offsetof(SurfacePropertyValues, gi_surface_id) == 68 && sizeof(SurfacePropertyValues) == 72,
              "the members keep the order the core reads");

// Id 0xFFFF0003, no name: the interface part, followed by the values.
class DefaultLumoSurfaceProperties : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_DEFAULT_LUMO_SURFACE_PROPERTIES; }
  const char *getInterfaceName() override { return nullptr; }
  SurfacePropertyValues values;
};

// The block of the surface being shaded, or null (none set, none answered,
// or not valid).
inline const SurfacePropertyValues *surfacePropertiesOf(const LumoContext &rc) {
  auto *p = static_cast<PluginBase *>(rc.surfaceProperties);
  PluginInterface *i = p ? p->newInterface(EXT_DEFAULT_LUMO_SURFACE_PROPERTIES) : nullptr;
  if (!i || i->getInterfaceID() != EXT_DEFAULT_LUMO_SURFACE_PROPERTIES) return nullptr;
  const SurfacePropertyValues &v = static_cast<DefaultLumoSurfaceProperties *>(i)->values;
  return v.propertiesValid ? &v : nullptr;
}

// The share of a caustic that a GI ray carries off the surface it hit: what
// that surface generates times what the surface the ray left receives.
inline float causticFactorOf(const LumoContext &rc) {
  float k = 1.0f;
  if (const SurfacePropertyValues *own = surfacePropertiesOf(rc)) k *= own->generate_caustics;
  if (rc.parent)
    if (const SurfacePropertyValues *from = surfacePropertiesOf(*rc.parent)) k *= from->receive_caustics;
  return k;
}

} // namespace LUtils
