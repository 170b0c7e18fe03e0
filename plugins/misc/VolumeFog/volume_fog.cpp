// lumo_VolumeFog: "VolumeFog", a fog that absorbs light along the segment of
// a ray inside it by a per-channel power law in the segment's length.
#include <algorithm>
#include <cmath>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "lumo/sdk.h"
#include "lumo/shading/volume.h"
#include "plugins/sdk/lib_desc.h"

using namespace LUtils;

namespace {

// shade only reads the fog, from every render thread at once; frameBegin
// derives the per-unit transmittance and the distance exponent.
class VolumeFog : public LumoPlugin, public VolumetricInterface {
public:
  explicit VolumeFog(LumoPluginDesc *desc) : LumoPlugin(desc) {}

  static void params(LumoSDK::Params<VolumeFog> p) {
    p.add("color", &VolumeFog::color, Color(0.5f, 0.5f, 0.5f), "Fog color");
    p.add("color_mult", &VolumeFog::colorMult, 0.1f, "Fog color multiplier");
    p.add("ior", &VolumeFog::ior, 1.0f, "The IOR for the volume");
    p.add("bias", &VolumeFog::bias, 0.0f, "Bias for the fogging distance");
  }

  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_VOLUMETRIC) return static_cast<VolumetricInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }

  void frameBegin(LumoRenderer *renderer) override {
    LumoPlugin::frameBegin(renderer);
    unit = Color(std::pow(color.r, colorMult), std::pow(color.g, colorMult), std::pow(color.b, colorMult));
    exponent = bias > 0.0f ? 1.0f / (bias + 1.0f) : 1.0f - bias;
  }

  void shade(LumoContext &rc) override {
    const float e = std::pow((rc.hitPoint - rc.rayOrigin).length(), exponent);
    const Color t(std::pow(unit.r, e), std::pow(unit.g, e), std::pow(unit.b, e));
    rc.resultColor() = Color(0.0f);
    rc.resultTransparency() = t;
    rc.resultAlphaTransparency() = t;
    rc.resultAlpha() = Color(std::max(0.0f, 1.0f - t.r), std::max(0.0f, 1.0f - t.g), std::max(0.0f, 1.0f - t.b));
  }
  float getIOR() override { return ior; }
  float getMaxTransmittance() override { return std::max(unit.r, std::max(unit.g, unit.b)); }

private:
  Color color;
  float colorMult;
  float ior;
  float bias;
  // Derived at frameBegin.
  Color unit{1.0f};
  float exponent = 1.0f;
};

struct VolumeFogDesc : LumoSDK::TypeDesc<VolumeFog> {
  VolumeFogDesc() : TypeDesc("VolumeFog", 2005072420, {EXT_VOLUMETRIC, EXT_LUMO_PLUGIN}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("VolumeFog", "Volumetric simple and scattering fog plugins for Lumo", VolumeFogDesc);
