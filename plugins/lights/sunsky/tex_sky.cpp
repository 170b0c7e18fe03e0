// TexSky's frame set-up from its sun light and its colour queries.
#include "plugins/lights/sunsky/tex_sky.h"

#include "lumo/frame_data.h"
#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "lumo/renderer.h"
#include "plugins/lights/base/light_math.h"

namespace LumoTextures {

// Each frame begin gathers the sun light's answer into one parameter set, scales it and passes it
// to the model builder. The colour queries then only read that model, so the set-up has to finish
// before they run.
void TexSky::params(LumoSDK::Params<TexSky> p) {
  p.add("sun", &TexSky::sun, LUtils::EXT_LIGHT);
  p.add("intensity_multiplier", &TexSky::intensityMultiplier, 1.0f);
}

void TexSky::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // Restarting from the defaults gives a missing or unsuitable sun usable values, and keeps the
  // multiplication below from piling up frame after frame.
  sunParams.setDefaults();
  PluginInterface *i = sun ? sun->newInterface(LUtils::EXT_SUN) : nullptr;
  // Only an answer that is the sun interface is read as one.
  sunInterface = i && i->getInterfaceID() == LUtils::EXT_SUN ? static_cast<LumoSunInterface *>(i) : nullptr;
  const LUtils::LumoFrameData *frame = renderer ? renderer->getFrameData() : nullptr;
  if (sunInterface) sunInterface->getSunParams(frame ? frame->t : 0.0, sunParams, 1);
  // Must follow the sun's answer, which fills the same parameters the factor is applied to.
  sunParams.intensityMultiplier *= photometricScales(renderer ? renderer->getSequenceData() : nullptr).p;
  SunSkyModel::ensureAndBuild(model, sunParams, renderThreadCount(renderer));
}

AColor TexSky::getTexColor(const LumoContext &rc) {
  if (!model) return AColor(0.0f, 0.0f, 0.0f, 1.0f);
  return AColor(model->skyColor(rc) * intensityMultiplier, 1.0f);
}

void TexSky::getTexColorBounds(AColor &min, AColor &max) {
  min = AColor(0.0f, 0.0f, 0.0f, 0.0f);
  const LUtils::Color high = model ? model->sunRadiance * intensityMultiplier : LUtils::Color(0.0f);
  max = AColor(high, 1.0f);
}

} // namespace LumoTextures
