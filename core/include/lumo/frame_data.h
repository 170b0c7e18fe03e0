// LumoFrameData: the per-frame record of a render (frame time and shutter,
// cameras, projection, backgrounds, output region and colour-mapping
// multipliers). Data only; the render loop fills it and plug-ins read it.
#pragma once

#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

// One per frame, owned by the renderer. Times are on the renderer's time
// scale; t is the frame time, frameStart and frameEnd the shutter open and
// close. Angles in radians, distances in scene units, sizes in pixels. The
// fields keep this order; each starts at its default.
class LumoFrameData : public PluginBase {
public:
  double t = 0.0;
  double frameStart = 0.0;
  double frameEnd = 1.0;
  int currentFrame = 0;
  Transform worldToCam = Transform(1);
  Transform camToWorld = Transform(1);
  float fov = 0.0f;
  float nearRange = 0.0f;
  float farRange = 0.0f;
  float focal_dist = 200.0f;
  float aperture = 0.1f;
  float dof_rotation = 0.0f;
  int clippingPlanes = 0;
  float clipNear = 0.0f;
  float clipFar = 0.0f;
  int projType = 0;
  float zoomFractor = 1.0f;
  int infiniteProj = 0;
  float height = 400.0f;
  int auto_fit = 1;
  float dist = 2.0f;
  float curve = 1.0f;
  int orthoAdjustToScene = 0;
  Color ambient = Color(0.0f, 0.0f, 0.0f);
  Color background = Color(0.0f, 0.0f, 0.0f);
  Color globalLightLevel = Color(0.0f, 0.0f, 0.0f);
  Color lumoGIBackground = Color(0.0f, 0.0f, 0.0f);
  Color lumoRRBackground = Color(0.0f, 0.0f, 0.0f);
  Color lumoRefractBackground = Color(0.0f, 0.0f, 0.0f);
  float rgn_left = 0.0f;
  float rgn_width = 0.0f;
  float rgn_top = 0.0f;
  float rgn_height = 0.0f;
  int img_width = 0;
  int img_height = 0;
  int bmp_width = 0;
  int bmp_height = 0;
  int r_left = 0;
  int r_width = 0;
  int r_top = 0;
  int r_height = 0;
  float devAspect = 1.0f;
  int fieldMask = 3;
  int fieldOrder = 0;
  int firstField = 0;
  float dark_mult = 1.0f;
  float bright_mult = 1.0f;
};

} // namespace LUtils
