// deriveDisplacementParams: the settings of one compile.
#include "plugins/geometry/base/displacement/displacement_params.h"

#include "lumo/parameter_list.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {

// Derives one compile's settings on a copy of the plug-in's record, so scaling by the global
// amount does not build up from compile to compile. Caching comes before the copy because the
// record is bound to the parameters, and the global scaling comes before the bounds so that they
// include it.
DisplacementParams deriveDisplacementParams(LumoParameterList *list, const DisplacementParams &record, int useGlobals,
                                            LumoRenderer *renderer) {
  if (list) list->cacheParams(0.0);
  DisplacementParams p = record;
  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  if (useGlobals && sd) {
    const LumoParams::Displacement &g = sd->params.displacement;
    p.edgeLength = g.edgeLength;
    p.viewDependent = g.viewDependent;
    p.maxSubdivs = g.maxSubdivs;
    p.amount *= g.amount;
    p.shift *= g.amount;
  }
  float lo = 0.0f, hi = 0.0f;
  if (p.colorTexture) {
    AColor a, b;
    p.colorTexture->getTexColorBounds(a, b);
    lo = displacementOfColor(a);
    hi = displacementOfColor(b);
  } else if (p.floatTexture) {
    p.floatTexture->getTexFloatBounds(lo, hi);
  }
  // With a texture range of 0 to 1, amount 2, shift 0.5 and a global amount of 3, d runs from 1.5
  // to 7.5.
  p.minBound = Vector(0.0f, 0.0f, lo * p.amount + p.shift);
  p.maxBound = Vector(0.0f, 0.0f, p.shift + hi * p.amount);
  return p;
}

} // namespace LUtils
