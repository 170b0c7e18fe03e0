// The light bases' parameter tables, in registration order.
#include "lumo/param_limits.h"
#include "plugins/lights/base/lumo_light.h"

namespace LumoTextures {

// Binds parameter names to light members with their defaults and, for some counts, limits. The
// tables build on one another: the point light's adds the photometric table, which first adds the
// common one, so shared rows come first. The unit and shadow rows sit in functions of their own,
// which can be registered apart from the full tables.
void CommonLight::params(LumoSDK::Params<CommonLight> p) {
  using L = CommonLight;
  p.add("enabled", &L::enabled, true,
        "true if the light is casting light (turned on) and false otherwise; it only makes sense to use this "
        "parameter if it is animated, or if another object depends on this node but it must not be rendered");
  p.add("transform", &L::transform, Transform(1));
  p.add("color", &L::color, Color(1.0f, 1.0f, 1.0f), "Color of the light");
  p.add("shadows", &L::shadows, true, "true if the light casts shadows and false otherwise");
  p.add("shadowColor", &L::shadowColor, Color(0.0f, 0.0f, 0.0f),
        "The shadow color. Anything but black is not physically accurate.");
  p.add("shadowBias", &L::shadowBias, 0.0f,
        "Shadow offset from the surface. Helps to prevent polygonal shadow artifacts on low-poly surfaces.");
  // Zero lies inside the range, so code that divides by this count must handle it.
  p.add("photonSubdivs", &L::photonSubdivs, 500).clamp(0, LUtils::kMaxPhotonSubdivs);
  p.add("causticSubdivs", &L::causticSubdivs, 1000).clamp(0, LUtils::kMaxPhotonSubdivs);
  // Area lights compare this with the average of the BRDF's multiplier times the sequence's
  // factor, and equality also cuts off. At factor 1, an average of 0.0008 is below the default
  // 0.001 and the light is skipped; a threshold of 0 still skips an average of 0.
  p.add("cutoffThreshold", &L::cutoffThreshold, 0.001f,
        "Light cut-off threshold (speed optimization). If the light intensity for a point is below this threshold, "
        "the light will not be computed.");
  p.add("affectDiffuse", &L::affectDiffuse, true, "true if the light produces diffuse lighting and false otherwise");
  p.add("affectSpecular", &L::affectSpecular, true, "true if the light produces specular hilights and false otherwise");
  p.add("bumped_below_surface_check", &L::bumpedBelowSurfaceCheck, false,
        "true if the bumped normal should be used to check if the light dir is below the surface");
}

void PhotoLight::params(LumoSDK::Params<PhotoLight> p) {
  CommonLight::params(p);
  unitParams(p);
}

void PhotoLight::unitParams(LumoSDK::Params<PhotoLight> p) {
  // intensityMultiplier treats values outside 1 to 4 like 0 and returns the intensity unchanged.
  // The other units divide by the colour's average, so scaling the colour there changes its tint
  // but not its overall strength.
  p.add("units", &PhotoLight::units, 0,
        "Units for the intensity (0 - default, 1 - lumens, 2 - lm/m/m/sr, 3 - watts, 4 - w/m/m/sr)");
  p.add("intensity", &PhotoLight::intensity, 1.0f, "Light intensity");
}

void PhotoPointLight::params(LumoSDK::Params<PhotoPointLight> p) {
  // This call order sets the order of the rows: photometric, then shadow size, then shadow
  // sampling.
  PhotoLight::params(p);
  shadowSizeParams(p);
  shadowSampleParams(p);
}

void PhotoPointLight::shadowSizeParams(LumoSDK::Params<PhotoPointLight> p) {
  p.add("shadowRadius", &PhotoPointLight::shadowRadius, 0.0f,
        "The size of the light; 0.0 is a point light, larger values produces soft (area) shadows");
  p.add("areaSpeculars", &PhotoPointLight::areaSpeculars, false,
        "If true, the hilights will match the shape of the light; if false, hilights will always be calculated as "
        "from a point light");
}

void PhotoPointLight::shadowSampleParams(LumoSDK::Params<PhotoPointLight> p) {
  // Kept apart from the size rows, so a table can place other rows between them or take just one
  // group.
  p.add("shadowSubdivs", &PhotoPointLight::shadowSubdivs, 8).clamp(0, LUtils::kMaxSubdivs);
}

} // namespace LumoTextures
