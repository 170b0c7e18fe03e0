// The subsurface-scattering model.
#include "plugins/brdf/base/sss_brdf.h"

#include <algorithm>

#include "lumo/lumo_context.h"
#include "plugins/brdf/base/child_rays.h"

namespace LUtils {

// Prepares a translucent surface and passes its tracing to traceTranslucency. setup must run
// first: it fixes the medium's parameters and the hit side that the other methods read. On front
// hits the translucency is black, so lights add nothing and the colour comes from traceForward
// alone.
void SSSBRDF::setup(LumoContext &rc, const SSSInputs &in) {
  params = translucentParams(rc, in.glossiness, in.thickness, in.scatterCoeff, in.scatterDirection);
  auto unit = [](float c) { return std::min(1.0f, std::max(0.0f, c)); };
  color = Color(unit(in.color.r), unit(in.color.g), unit(in.color.b));
  subdivs = in.subdivs;
  backHit = rc.backSide ? 1 : 0;
  translucency = backHit ? in.translucency : Color(0.0f);
}

Color SSSBRDF::getDiffuseColor(Color &lightMult) {
  // Taken before lightMult is cleared, since it carries the weight of the layers above.
  const Color c = lightMult * translucency;
  lightMult = Color(0.0f);
  return c;
}

Color translucentEval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                      float probLight, int flags, int backHit, const Color &translucency) {
  Color result(0.0f);
  if (backHit && (flags & brdfEvalDiffuse)) {
    const float d = dotf(surfaceSideOf(rc, rc.normal), dir);
    float c = 2.0f * (d > 0.0f ? d : 0.0f);
    if (isGatheringPoint(rc)) {
      // With probLight = 1 and c = 1 the light keeps half its share; two zero densities give 0.
      const double l = double(probLight) * probLight, sum = l + double(c) * c;
      c = sum > 0.0 ? float(c * (l / sum)) : 0.0f;
    }
    // The 0.5 cancels the factor 2 that c needed as a density in the weighting.
    result = lightColor * translucency * (c * 0.5f);
  }
  lightColor = origLightColor = Color(0.0f);
  return result;
}

Color SSSBRDF::eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
                    int flags) {
  return translucentEval(rc, dir, lightColor, origLightColor, probLight, flags, backHit, translucency);
}

void SSSBRDF::traceForward(LumoContext &rc, int) { traceTranslucency(rc, params, color, subdivs); }

} // namespace LUtils
