// The white BRDF's light evaluation and forward trace.
#include "plugins/misc/base/white_brdf.h"

#include <algorithm>

#include "lumo/shading/shadeable.h"

namespace LumoMisc {

// Weights the light by its cosine to the shading normal, with light from behind clamped to zero.
// Both light colours are zeroed even without the diffuse flag, so the caller must use the returned
// colour and not read them afterwards.
Color MyWhiteBRDF::eval(const LumoContext &rc, const LUtils::Vector &dir, Color &light, Color &orig, float, int flags) {
  Color out(0.0f);
  if (flags & LUtils::brdfEvalDiffuse) {
    const double c = double(dir.x) * rc.normal.x + double(dir.y) * rc.normal.y + double(dir.z) * rc.normal.z;
    out = light * float(std::max(0.0, c));
  }
  light = Color(0.0f);
  orig = Color(0.0f);
  return out;
}

void MyWhiteBRDF::traceForward(LumoContext &rc, int flags) {
  rc.resultTransparency() = Color(0.0f);
  rc.resultAlphaTransparency() = Color(0.0f);
  rc.resultAlpha() = Color(1.0f);
  rc.resultColor() = flags ? LUtils::passThroughColor(rc) : Color(0.0f);
}

} // namespace LumoMisc
