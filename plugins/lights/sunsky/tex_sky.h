// TexSky: the clear daylight sky as a colour texture, the radiance along the
// shaded ray's direction with the visible sun disc added. Its sun is the
// light named in `sun`, read through EXT_SUN at every frame begin, so the
// sky matches the light; without one (or with a light that is no sun) the
// sky is built for the default sun. frameBegin runs on the core's thread;
// the colour queries run on every render thread at once and only read the
// model.
#pragma once

#include <memory>

#include "plugins/lights/sunsky/sun_interface.h"
#include "plugins/lights/sunsky/sun_sky_model.h"
#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

class TexSky : public LumoTexture {
public:
  explicit TexSky(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexSky> p);

  void frameBegin(LumoRenderer *renderer) override;
  // The sky (and disc) × intensity_multiplier, alpha 1; black before the
  // first frame begin.
  AColor getTexColor(const LumoContext &rc) override;
  // From black to the disc's radiance × intensity_multiplier.
  void getTexColorBounds(AColor &min, AColor &max) override;

  const SunSkyModel *getModel() const { return model.get(); }

  PluginBase *sun;
  float intensityMultiplier;

private:
  SunParams sunParams;
  LumoSunInterface *sunInterface = nullptr;
  std::unique_ptr<SunSkyModel> model;
};

} // namespace LumoTextures
