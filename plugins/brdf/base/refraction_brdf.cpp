// The refraction layer's model: the glass models' rays, or translucency.
#include "plugins/brdf/base/refraction_brdf.h"

#include "lumo/lumo_context.h"
#include "plugins/brdf/base/sss_brdf.h"

namespace LUtils {

// Chooses between two models at each call by translucencyOn: the overrides either shade a
// translucent medium or forward to GlossyGlassBRDF. setup has to run first, since it fills the
// glass state as well as the translucent parameters that the other methods read. In the
// translucent mode the layer is opaque and offers no child context; its rays are traced inside
// traceForward instead.
void RefractionBRDF::setup(LumoContext &rc, const RefractionInputs &in) {
  GlossyGlassBRDF::setup(rc, in);
  subdivs = in.subdivs;
  translucencyOn = in.translucencyOn;
  params = translucentParams(rc, in.glossiness, in.thickness, in.scatterCoeff, in.scatterDirection);
  // On front hits this is black, which also blacks out the translucent diffuse colour and light
  // multiplier.
  translucency = rc.backSide ? in.translucency : Color(0.0f);
}

Color RefractionBRDF::getDiffuseColor(Color &lightMult) {
  if (translucencyOn) return lightMult * translucency;
  return GlossyGlassBRDF::getDiffuseColor(lightMult);
}

Color RefractionBRDF::getLightMult(Color &lightMult) {
  if (!translucencyOn) return GlossyGlassBRDF::getLightMult(lightMult);
  // Taken before lightMult is cleared, as the result depends on the incoming value; the zero
  // leaves nothing for the layers below.
  const Color c = lightMult * translucency;
  lightMult = Color(0.0f);
  return c;
}

Color RefractionBRDF::eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                           float probLight, int flags) {
  if (translucencyOn)
    return translucentEval(rc, dir, lightColor, origLightColor, probLight, flags, rc.backSide, translucency);
  return GlossyGlassBRDF::eval(rc, dir, lightColor, origLightColor, probLight, flags);
}

void RefractionBRDF::traceForward(LumoContext &rc, int flags) {
  if (translucencyOn) traceTranslucency(rc, params, refractionFilter, subdivs);
  else GlossyGlassBRDF::traceForward(rc, flags);
}

Color RefractionBRDF::getTransparency(const LumoContext &rc) {
  return translucencyOn ? Color(0.0f) : GlossyGlassBRDF::getTransparency(rc);
}

Color RefractionBRDF::getOpacity(const LumoContext &rc, int alpha) {
  return translucencyOn ? Color(1.0f) : GlossyGlassBRDF::getOpacity(rc, alpha);
}

LumoContext *RefractionBRDF::getNewContext(const LumoContext &rc, int &samplerId, int request) {
  // Null here and the 0 from setupContext agree: no glass child is sampled for a translucent
  // medium.
  return translucencyOn ? nullptr : GlossyGlassBRDF::getNewContext(rc, samplerId, request);
}

float RefractionBRDF::setupContext(const LumoContext &rc, LumoContext &child, float s1, int request) {
  return translucencyOn ? 0.0f : GlossyGlassBRDF::setupContext(rc, child, s1, request);
}

} // namespace LUtils
