// The render-option settings: the switches, ray-caster, displacement and
// motion-blur groups of the sequence's render parameters.
#include "plugins/settings/Settings/settings_render_options.h"
#include "lumo/param_limits.h"

#include <cstdint>

#include "plugins/settings/Settings/settings_values.h"

namespace LUtils {

// Four settings types share one pattern here: params binds each parameter name, default and limit
// to a member, and setupSequenceData copies the members into that type's own group of the
// sequence's LumoParams. The copy starts with paramsAtTimeZero, which caches the parameter list at
// time 0 before handing out the record, so no member may be read ahead of it. Without a sequence
// the caching still happens and nothing is written. Switches are held as int and reach the record
// as 0 or 1. Numbers are passed on without a range check, so a limit exists only where a clamp is
// chained at registration.
void SettingsOptions::params(LumoSDK::Params<SettingsOptions> p) {
  using S = SettingsOptions;
  p.add("geom_displacement", &S::geom_displacement, true);
  p.add("geom_doHidden", &S::geom_doHidden, true);
  p.add("light_doLights", &S::light_doLights, true);
  p.add("light_doDefaultLights", &S::light_doDefaultLights, true);
  p.add("light_doHiddenLights", &S::light_doHiddenLights, true);
  p.add("light_doShadows", &S::light_doShadows, true);
  p.add("light_onlyGI", &S::light_onlyGI, false);
  // Together with light_onlyGI and mtl_limitDepth this starts off, while the geometry and light
  // switches above start on.
  p.add("gi_dontRenderImage", &S::gi_dontRenderImage, false, "Don't render final image");
  p.add("mtl_reflectionRefraction", &S::mtl_reflectionRefraction, true);
  p.add("mtl_limitDepth", &S::mtl_limitDepth, false, "Limit max depth");
  // The depth is registered apart from its switch: mtl_limitDepth starts false, so the default 5
  // sits in the record beside a switch that is off.
  p.add("mtl_maxDepth", &S::mtl_maxDepth, 5, "Max. ray depth for reflections and refractions");
  p.add("mtl_doMaps", &S::mtl_doMaps, true);
  p.add("mtl_filterMaps", &S::mtl_filterMaps, true);
  p.add("mtl_filterMapsForSecondaryRays", &S::mtl_filterMapsForSecondaryRays, true,
        "false to turn off filtering for glossy and GI rays");
  p.add("mtl_transpMaxLevels", &S::mtl_transpMaxLevels, 50, "Max. transparency levels");
  // No clamp is chained to the two transparency parameters, so setupSequenceData hands on whatever
  // value the scene gives.
  p.add("mtl_transpCutoff", &S::mtl_transpCutoff, 0.001f, "Transparency cutoff");
  p.add("mtl_override_on", &S::mtl_override_on, false, "Override material");
  p.add("mtl_glossy", &S::mtl_glossy, true, "Glossy effects");
  p.add("geom_backfaceCull", &S::geom_backfaceCull, false,
        "If true, back faces will be invisible to camera and shadow rays");
  p.add("ray_bias", &S::ray_bias, 0.0f, "Secondary ray bias");
  p.add("misc_lowThreadPriority", &S::misc_lowThreadPriority, false);
}

// Writes one options field for each parameter registered above, 21 of them. A new option needs a
// member, a p.add and an assignment here; without the assignment the parameter could be set but
// would not reach the record.
void SettingsOptions::setupSequenceData(LumoSequenceData *sdata) {
  // This has to come first: it fills the members from the parameter list, and the assignments
  // below read them.
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  // Null only when sdata is null; the members have been cached by then all the same.
  if (!params) return;
  // A reference into the sequence's own record, so the assignments take effect in place and
  // nothing has to be stored back.
  LumoParams::Options &o = params->options;
  // settingsFlag maps any nonzero int to 1, so a member holding 2 is written as 1 and code
  // comparing the field with 1 still works.
  o.geom_displacement = settingsFlag(geom_displacement);
  o.geom_doHidden = settingsFlag(geom_doHidden);
  o.light_doLights = settingsFlag(light_doLights);
  o.light_doShadows = settingsFlag(light_doShadows);
  o.light_doDefaultLights = settingsFlag(light_doDefaultLights);
  o.light_onlyGI = settingsFlag(light_onlyGI);
  o.light_doHiddenLights = settingsFlag(light_doHiddenLights);
  o.mtl_reflectionRefraction = settingsFlag(mtl_reflectionRefraction);
  o.mtl_limitDepth = settingsFlag(mtl_limitDepth);
  // Copied even while mtl_limitDepth is off, so the depth alone does not tell whether a limit
  // applies.
  o.mtl_maxDepth = mtl_maxDepth;
  o.mtl_doMaps = settingsFlag(mtl_doMaps);
  o.mtl_filterMaps = settingsFlag(mtl_filterMaps);
  o.mtl_filterMapsForSecondaryRays = settingsFlag(mtl_filterMapsForSecondaryRays);
  o.mtl_transpMaxLevels = mtl_transpMaxLevels;
  o.mtl_transpCutoff = mtl_transpCutoff;
  o.mtl_glossy = settingsFlag(mtl_glossy);
  o.gi_dontRenderImage = settingsFlag(gi_dontRenderImage);
  o.mtl_override_on = settingsFlag(mtl_override_on);
  o.ray_bias = ray_bias;
  o.misc_lowThreadPriority = settingsFlag(misc_lowThreadPriority);
  o.geom_backfaceCull = settingsFlag(geom_backfaceCull);
}

void SettingsRaycaster::params(LumoSDK::Params<SettingsRaycaster> p) {
  using S = SettingsRaycaster;
  p.add("maxLevels", &S::maxLevels, 60, "Max. tree depth");
  p.add("minLeafSize", &S::minLeafSize, 0.0f, "Min. voxel size");
  p.add("faceLevelCoef", &S::faceLevelCoef, 2.0f, "Balance coefficient between depth and faces per voxel");
  // Signed here but stored in an unsigned field: 500 stays 500, while -1 would arrive as
  // 4294967295.
  p.add("dynMemLimit", &S::dynMemLimit, 500, "Limit for dynamic geometry, in megabytes");
  p.add("optLevel", &S::optLevel, 0, "Optimization level (must be 0)");
}

// Fills the whole raycaster group. It holds no switches, so nothing passes through settingsFlag.
void SettingsRaycaster::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::Raycaster &r = params->raycaster;
  r.maxLevels = maxLevels;
  r.minLeafSize = minLeafSize;
  r.faceLevelCoef = faceLevelCoef;
  // The field is unsigned: the value's bits go in as they are.
  r.dynMemLimit = uint32_t(dynMemLimit);
  r.optLevel = optLevel;
}

void SettingsDefaultDisplacement::params(LumoSDK::Params<SettingsDefaultDisplacement> p) {
  using S = SettingsDefaultDisplacement;
  p.add("override_on", &S::override_on, true);
  p.add("edgeLength", &S::edgeLength, 4.0f, "Max. height");
  p.add("viewDependent", &S::viewDependent, true);
  // The lower bound of 1 rules out zero and negative counts. setupSequenceData does not check
  // again, so this clamp is the place that keeps the range.
  p.add("maxSubdivs", &S::maxSubdivs, 256).clamp(1, kMaxDisplacementSubdivs);
  p.add("tightBounds", &S::tightBounds, true);
  p.add("amount", &S::amount, 1.0f);
  p.add("relative", &S::relative, false);
}

// Writes all seven displacement fields whatever override_on says; the switch travels as a value
// and does not gate the copy.
void SettingsDefaultDisplacement::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::Displacement &d = params->displacement;
  d.override_on = settingsFlag(override_on);
  d.edgeLength = edgeLength;
  d.viewDependent = settingsFlag(viewDependent);
  d.maxSubdivs = maxSubdivs;
  d.tightBounds = settingsFlag(tightBounds);
  d.amount = amount;
  d.relative = settingsFlag(relative);
}

void SettingsMotionBlur::params(LumoSDK::Params<SettingsMotionBlur> p) {
  using S = SettingsMotionBlur;
  p.add("on", &S::on, false);
  p.add("geom_samples", &S::geom_samples, 2);
  p.add("low_samples", &S::low_samples, 1);
  p.add("duration", &S::duration, 1.0f);
  // Zero is allowed here, unlike the displacement's maxSubdivs, which starts at 1.
  p.add("subdivs", &S::subdivs, 6).clamp(0, LUtils::kMaxSubdivs);
  p.add("bias", &S::bias, 0.0f);
  p.add("interval_center", &S::interval_center, 0.5f);
}

// Fills the motion-blur group even when the on switch is 0, so the sample counts and the interval
// are in the record either way.
void SettingsMotionBlur::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::Moblur &m = params->moblur;
  m.on = settingsFlag(on);
  m.geom_samples = geom_samples;
  // Must stay equal to m.subdivs: with the default, both fields receive 6. A change to how one is
  // derived belongs in the other too.
  m.reserved2 = subdivs;
  m.subdivs = subdivs;
  m.low_samples = low_samples;
  m.duration = duration;
  m.interval_center = interval_center;
  m.bias = bias;
}

} // namespace LUtils
