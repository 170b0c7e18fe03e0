// The GI settings: the GI, photon-map and caustics groups of the sequence's
// render parameters.
#include "plugins/settings/Settings/settings_gi.h"
#include "lumo/param_limits.h"

#include <cstdint>

#include "plugins/settings/Settings/settings_values.h"

namespace LUtils {

namespace {

// The search distance's default: the float nearest 10^18, in effect no limit.
constexpr float kUnlimitedSearch = 1e18f;

} // namespace

// Copies global illumination, photon-map and caustics settings into the sequence's render
// parameters. Each of the four classes declares its parameters in params, and its
// setupSequenceData reads them at time 0 and writes them out, doing nothing if there are no
// parameters to write to. SettingsGI and SettingsDMCGI share the gi group but write different
// fields, so their order does not matter; the other two have a group each. Conditions in the hint
// texts are not tested when copying: values go over even while their switch is off.
void SettingsGI::params(LumoSDK::Params<SettingsGI> p) {
  using S = SettingsGI;
  p.add("on", &S::on, false, nullptr, "displayName=(On)");
  p.add("refract_caustics", &S::refract_caustics, true, nullptr, "enable=(::on!=0), displayName=(Refractive Caustics)");
  p.add("reflect_caustics", &S::reflect_caustics, false, nullptr,
        "enable=(::on!=0), displayName=(Reflective Caustics)");
  p.add("saturation", &S::saturation, 1.0f, nullptr, "enable=(::on!=0), displayName=(Saturation)");
  p.add("contrast", &S::contrast, 1.0f, nullptr, "enable=(::on!=0), displayName=(Contrast)");
  p.add("contrast_base", &S::contrast_base, 0.5f, nullptr, "enable=(::on!=0), displayName=(Contrast Base)");
  // The two engine lists differ at 0: here it is the irradiance map, for the secondary engine it
  // is none. Numbers 1 to 3 mean the same in both.
  p.add("primary_engine", &S::primary_engine, 0, nullptr,
        "enum=(0:Irradiance Map; 1:Photon Map; 2:Brute force; 3:Light Cache;), enable=(::on!=0), "
        "displayName=(Primary Engine)");
  p.add("primary_multiplier", &S::primary_multiplier, 1.0f, nullptr,
        "enable=(::on!=0), displayName=(Primary Multiplier), minValue=(0.0), maxValue=(1.0), spinStep=(0.05)");
  // The default of 2 selects brute force, so secondary bounces are set up unless 0 is chosen; the
  // multiplier's hint below tests for that same 0.
  p.add("secondary_engine", &S::secondary_engine, 2, nullptr,
        "enum=(0:None; 1:Photon Map; 2:Brute force; 3:Light Cache;), enable=(::on!=0), "
        "displayName=(Secondary Engine)");
  p.add("secondary_multiplier", &S::secondary_multiplier, 1.0f, nullptr,
        "enable=(::on!=0, ::secondary_engine!=0), displayName=(Secondary Multiplier), minValue=(0.0), "
        "maxValue=(1.0), spinStep=(0.05)");
  p.add("save_maps_per_frame", &S::save_maps_per_frame, false,
        "Whether maps should be saved per frame or at the end of rendering");
  p.add("ao_on", &S::ao_on, false, "Whether Ambient Occlusion should be on or off");
  p.add("ao_radius", &S::ao_radius, 10.0f, "Radius of ambient occlusion effect");
  p.add("ao_amount", &S::ao_amount, 0.8f, "Amount of Ambient occlusion 0.0 is no occlusion, 1.0 is full occlusion");
  // The clamp bounds the value at registration, so the copy in setupSequenceData needs no check of
  // its own.
  p.add("ao_subdivs", &S::ao_subdivs, 8, "Number of ambient occlusion subdivisions").clamp(0, LUtils::kMaxSubdivs);
}

// The whole group is written even when on is 0, so a reader has to look at g.on before using the
// other fields.
void SettingsGI::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::Gi &g = params->gi;
  g.on = settingsFlag(on);
  g.refract_caustics = settingsFlag(refract_caustics);
  g.reflect_caustics = settingsFlag(reflect_caustics);
  g.saturation = saturation;
  g.contrast = contrast;
  g.contrast_base = contrast_base;
  // The engine fields are unsigned: the value's bits go in as they are.
  g.primary_engine = uint32_t(primary_engine);
  g.primary_multiplier = primary_multiplier;
  // The same conversion as for the primary engine: 0 to 3 keep their value, while a negative
  // number wraps, -1 becoming 4294967295.
  g.secondary_engine = uint32_t(secondary_engine);
  g.secondary_multiplier = secondary_multiplier;
  g.ao_on = settingsFlag(ao_on);
  g.ao_radius = ao_radius;
  g.ao_subdivs = ao_subdivs;
  g.ao_amount = ao_amount;
}

void SettingsDMCGI::params(LumoSDK::Params<SettingsDMCGI> p) {
  p.add("subdivs", &SettingsDMCGI::subdivs, 8, nullptr, "displayName=(Subdivs)").clamp(0, LUtils::kMaxSubdivs);
  p.add("depth", &SettingsDMCGI::depth, 3, nullptr, "displayName=(Depth)");
}

// Touches only the two dmcgi fields of the gi group, so whatever SettingsGI put into the rest
// survives.
void SettingsDMCGI::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  params->gi.dmcgi_subdivs = subdivs;
  params->gi.dmcgi_depth = depth;
}

void SettingsPhotonMap::params(LumoSDK::Params<SettingsPhotonMap> p) {
  using S = SettingsPhotonMap;
  p.add("bounces", &S::bounces, 10, nullptr, "displayName=(Bounces)");
  p.add("max_photons", &S::max_photons, 30, nullptr, "displayName=(Max photons)");
  p.add("prefilter", &S::prefilter, false, nullptr, "displayName=(Prefilter)");
  p.add("prefilter_samples", &S::prefilter_samples, 10, nullptr,
        "enable=(::prefilter=1), displayName=(Prefilter samples)");
  // The mode decides which path parameter counts: the hint of file ties it to mode 1, while
  // auto_save_file depends on auto_save and not on the mode.
  p.add("mode", &S::mode, 0, nullptr, "enum=(0:New map; 1:From file), displayName=(Mode)");
  p.add("file", &S::file, "", nullptr, "enable=(::mode=1), displayName=(File)");
  p.add("auto_search_distance", &S::auto_search_distance, true, nullptr, "displayName=(Auto search distance)");
  // The hint enables this value only with the automatic distance off. As that is on by default,
  // the huge default here matters once a user turns it off without giving a distance.
  p.add("search_distance", &S::search_distance, kUnlimitedSearch, nullptr,
        "enable=(::auto_search_distance!=1), displayName=(Search distance)");
  p.add("convex_hull_estimate", &S::convex_hull_estimate, false, nullptr, "displayName=(Convex hull estimate)");
  p.add("dont_delete", &S::dont_delete, true, nullptr, "displayName=(Don't delete)");
  p.add("auto_save", &S::auto_save, false, nullptr, "displayName=(Auto save)");
  p.add("auto_save_file", &S::auto_save_file, "", nullptr, "enable=(::auto_save=1)");
  p.add("store_direct_light", &S::store_direct_light, true, nullptr, "displayName=(Store direct light)");
  p.add("multiplier", &S::multiplier, 1.0f, nullptr, "displayName=(Multiplier)");
  p.add("max_density", &S::max_density, 0.0f, nullptr, "displayName=(Max density)");
  p.add("retrace_corners", &S::retrace_corners, 0.0f, nullptr, "displayName=(Retrace corners)");
  // The hint needs retrace_corners above 0, and its default is 0, so the 10 bounces have no say
  // until corners are given a value.
  p.add("retrace_bounces", &S::retrace_bounces, 10, nullptr,
        "enable=(::retrace_corners>0.0), displayName=(Retrace bounces)");
  p.add("show_calc_phase", &S::show_calc_phase, false);
}

// Fills the photon_map group field by field. No field depends on another here, so the order of the
// assignments is free; a new parameter needs a line both in params and here to reach the renderer.
void SettingsPhotonMap::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::PhotonMap &m = params->photon_map;
  m.bounces = bounces;
  m.search_distance = search_distance;
  m.max_photons = max_photons;
  m.prefilter = settingsFlag(prefilter);
  m.prefilter_samples = prefilter_samples;
  m.mode = uint32_t(mode);
  m.multiplier = multiplier;
  // The switch and the distance are both handed over, without merging them: the reader of the
  // group has to choose between them.
  m.auto_search_distance = settingsFlag(auto_search_distance);
  m.convex_hull_estimate = settingsFlag(convex_hull_estimate);
  m.dont_delete = settingsFlag(dont_delete);
  m.auto_save = settingsFlag(auto_save);
  m.auto_save_file = settingsText(auto_save_file);
  m.retrace_corners = retrace_corners;
  m.retrace_bounces = retrace_bounces;
  m.store_direct_light = settingsFlag(store_direct_light);
  m.max_density = max_density;
  // The path is passed on in either mode, so a file name left over from mode 1 is still present in
  // the group when mode is 0.
  m.file = settingsText(file);
  m.show_calc_phase = settingsFlag(show_calc_phase);
}

void SettingsCaustics::params(LumoSDK::Params<SettingsCaustics> p) {
  using S = SettingsCaustics;
  // On by default, whereas the switch of SettingsGI starts off; the two are separate fields in
  // separate groups, and neither class looks at the other's.
  p.add("on", &S::on, true);
  p.add("max_photons", &S::max_photons, 30, nullptr, "enable=(::on=1)");
  // Caustics have no automatic distance, so the default applies directly: the search is in effect
  // unlimited and max_photons is the setting that bounds it.
  p.add("search_distance", &S::search_distance, kUnlimitedSearch, nullptr, "enable=(::on=1)");
  p.add("max_density", &S::max_density, 0.0f, nullptr, "enable=(::on=1)");
  p.add("multiplier", &S::multiplier, 1.0f, nullptr, "enable=(::on=1)");
  p.add("mode", &S::mode, 0, nullptr, "enable=(::on=1), enum=(0:New map; 1: From file)");
  p.add("file", &S::file, "", nullptr, "enable=(::on=1, ::mode=1)");
  p.add("dont_delete", &S::dont_delete, true, nullptr, "enable=(::on=1)");
  p.add("auto_save", &S::auto_save, false, nullptr, "enable=(::on=1)");
  // Two conditions in the hint, both needed: caustics on and auto_save on.
  p.add("auto_save_file", &S::auto_save_file, "", nullptr, "enable=(::on=1, ::auto_save=1)");
  p.add("show_calc_phase", &S::show_calc_phase, false);
}

// Several fields bear the same names as in the photon map, but they go to the caustics group, so
// the two maps can have different files, limits and save settings in one render.
void SettingsCaustics::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::Caustics &c = params->caustics;
  c.on = settingsFlag(on);
  c.search_distance = search_distance;
  c.max_photons = max_photons;
  c.multiplier = multiplier;
  c.max_density = max_density;
  // Stored unsigned like the photon map's mode, with the same numbers: 0 for a new map, 1 for one
  // from a file.
  c.mode = uint32_t(mode);
  c.dont_delete = settingsFlag(dont_delete);
  c.auto_save = settingsFlag(auto_save);
  c.auto_save_file = settingsText(auto_save_file);
  c.file = settingsText(file);
  c.show_calc_phase = settingsFlag(show_calc_phase);
}

} // namespace LUtils
