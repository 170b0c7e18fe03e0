// The light bases' parameter tables, in registration order.
#include "plugins/lights/base/light_params.h"

#include "utils/math/math.h"

namespace LumoTextures {

using LUtils::Color;
using LUtils::Transform;

CommonLightParams::CommonLightParams() {
  addParamBool("enabled", 1, -1,
               "true if the light is casting light (turned on) and false otherwise; it only makes sense to use this "
               "parameter if it is animated, or if another object depends on this node but it must not be rendered");
  addParamTransform("transform", Transform(1), -1);
  addParamColor("color", Color(1.0f, 1.0f, 1.0f), -1, "Color of the light");
  addParamBool("shadows", 1, -1, "true if the light casts shadows and false otherwise");
  addParamColor("shadowColor", Color(0.0f, 0.0f, 0.0f), -1,
                "The shadow color. Anything but black is not physically accurate.");
  addParamFloat("shadowBias", 0.0f, -1,
                "Shadow offset from the surface. Helps to prevent polygonal shadow artifacts on low-poly surfaces.");
  addParamInt("photonSubdivs", 500, -1);
  addParamInt("causticSubdivs", 1000, -1);
  addParamFloat("cutoffThreshold", 0.001f, -1,
                "Light cut-off threshold (speed optimization). If the light intensity for a point is below this "
                "threshold, the light will not be computed.");
  addParamBool("affectDiffuse", 1, -1, "true if the light produces diffuse lighting and false otherwise");
  addParamBool("affectSpecular", 1, -1, "true if the light produces specular hilights and false otherwise");
  addParamBool("bumped_below_surface_check", 0, -1,
               "true if the bumped normal should be used to check if the light dir is below the surface");
}

PhotoLightParams::PhotoLightParams(int flags) {
  if (flags & lightNoUnits) return;
  addParamInt("units", 0, -1,
              "Units for the intensity (0 - default, 1 - lumens, 2 - lm/m/m/sr, 3 - watts, 4 - w/m/m/sr)");
  addParamFloat("intensity", 1.0f, -1, "Light intensity");
}

PhotoPointLightParams::PhotoPointLightParams(int flags) : PhotoLightParams(flags) {
  if (!(flags & lightNoShadowSize)) {
    addParamFloat("shadowRadius", 0.0f, -1,
                  "The size of the light; 0.0 is a point light, larger values produces soft (area) shadows");
    addParamBool("areaSpeculars", 0, -1,
                 "If true, the hilights will match the shape of the light; if false, hilights will always be "
                 "calculated as from a point light");
  }
  addParamInt("shadowSubdivs", 8, -1);
}

} // namespace LumoTextures
