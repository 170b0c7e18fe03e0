// The common set-up of the reflective models.
#include "plugins/brdf/base/reflective_model.h"

#include "lumo/lumo_context.h"
#include "lumo/shading/surface_properties.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"

namespace LUtils {

bool reflectiveSetup(const LumoContext &rc, const Color &color, const Color &transparency, float cutoff, int backSide,
                     int traceReflections, Color &filter, Color &kept) {
  filter = color * opacityOf(transparency);
  kept = traceReflections ? transparency : Color(1.0f);
  const LumoParams &p = renderParams(rc);
  bool inactive = ((rc.rayFlags & LumoContext::flagGI) && !p.gi.reflect_caustics) ||
                  rc.rayLevel >= p.options.mtl_maxDepth || !p.options.mtl_reflectionRefraction ||
                  (!backSide && rc.backSide);
  if (!inactive && (rc.rayFlags & LumoContext::flagGI)) {
    // A GI ray's reflection is a caustic: the surfaces' properties decide its share.
    const float k = causticFactorOf(rc);
    if (k > 0.0f) filter *= k;
    else inactive = true;
  }
  if (!inactive) {
    const Color weighted = filter * rc.filter;
    const float mean = (weighted.r + weighted.g + weighted.b) / 3.0f;
    // A filter that only reaches the cutoff is not worth its rays.
    inactive = !(mean > cutoff);
  }
  if (inactive) filter = Color(0.0f);
  return !inactive;
}

} // namespace LUtils
