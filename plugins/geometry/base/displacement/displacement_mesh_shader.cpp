// DisplacementMeshShader: footprint and texture read.
#include "plugins/geometry/base/displacement/displacement_mesh_shader.h"

#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {

float displacementPixelSize(const LumoContext &rc) {
  const LumoFrameData *fd = rc.renderer ? rc.renderer->getFrameData() : nullptr;
  if (!fd || fd->img_width <= 0) return 0.0f;
  return float(rc.hitDistance) * fd->fov / float(fd->img_width);
}

void DisplacementMeshShader::shade(LumoContext &rc) {
  const float s = displacementPixelSize(rc);
  // A tangent scaled to unit length and then by s has length s; a zero
  // tangent has no direction to filter along.
  rc.footprint[0] = rc.dPdu.length() > 0.0f ? s : 0.0f;
  rc.footprint[1] = rc.dPdv.length() > 0.0f ? s : 0.0f;
  float value;
  if (params->colorTexture) {
    value = displacementOfColor(params->colorTexture->getTexColor(rc));
  } else if (params->floatTexture) {
    value = params->floatTexture->getTexFloat(rc);
  } else {
    result = Vector(0.0f, 0.0f, 0.0f);
    return;
  }
  result = Vector(0.0f, 0.0f, value * params->amount);
}

} // namespace LUtils
