// The irradiance-map and light-cache settings: their groups of the
// sequence's render parameters.
#include "plugins/settings/Settings/settings_gi_caches.h"

#include <cstdint>

#include "lumo/param_limits.h"
#include "plugins/settings/Settings/settings_values.h"

namespace LUtils {

// Declares the parameters of the two cached GI engines and copies their values into the sequence's
// render parameters. Each params method binds a scene name to a private field, with a default and
// display hints; the matching setupSequenceData later reads those fields into the irradiance_map
// or light_cache group. The copy starts with paramsAtTimeZero and stops if that yields null,
// leaving the group untouched. A new setting therefore needs three matching edits: the field, its
// declaration and its copy line.
void SettingsIrradianceMap::params(LumoSDK::Params<SettingsIrradianceMap> p) {
  using S = SettingsIrradianceMap;
  // Both rates are clamped to the same range, each on its own; their order relative to each other
  // is not checked here.
  p.add("min_rate", &S::min_rate, -3, nullptr, "displayName=(Min rate)").clamp(kMinSampleRate, kMaxSampleRate);
  p.add("max_rate", &S::max_rate, 0, nullptr, "displayName=(Max rate)").clamp(kMinSampleRate, kMaxSampleRate);
  p.add("subdivs", &S::subdivs, 50, nullptr, "displayName=(Subdivs)").clamp(0, LUtils::kMaxSubdivs);
  p.add("interp_samples", &S::interp_samples, 20, nullptr, "displayName=(Interp. samples)");
  p.add("calc_interp_samples", &S::calc_interp_samples, 15, nullptr, "displayName=(Calc. interp. samples)");
  p.add("interp_frames", &S::interp_frames, 2, nullptr, "displayName=(Interp. frames)");
  p.add("color_threshold", &S::color_threshold, 0.3f, nullptr, "displayName=(Color threshold)");
  p.add("normal_threshold", &S::normal_threshold, 0.1f, nullptr, "displayName=(Normal threshold)");
  p.add("distance_threshold", &S::distance_threshold, 0.1f, nullptr, "displayName=(Distance threshold)");
  // A bool default on an int field: on/off settings are stored as int and go through settingsFlag
  // when copied.
  p.add("detail_enhancement", &S::detail_enhancement, false, nullptr, "displayName=(Detail enhancement)");
  // The enable hint does not gate the copy: setupSequenceData writes the radius, multiplier and
  // scale even while detail_enhancement is 0.
  p.add("detail_radius", &S::detail_radius, 60.0f, nullptr,
        "displayName=(Detail radius [px]);enable=(::detail_enhancement=1)");
  p.add("detail_subdivs_mult", &S::detail_subdivs_mult, 60.0f, nullptr,
        "displayName=(Detail subdivs mult);enable=(::detail_enhancement=1)");
  p.add("detail_scale", &S::detail_scale, 0, nullptr,
        "displayName=(Detail scale);enable=(::detail_enhancement=1);enum=(0:Screen; 1:World)");
  p.add("randomize_samples", &S::randomize_samples, 1, nullptr, "displayName=(Randomize samples)");
  // The numbers in an enum hint are the stored values, and they reach the render parameters
  // unchanged. The default 1 is the least-squares fit, so reordering the labels would change what
  // existing scenes mean.
  p.add("interpolation_mode", &S::interpolation_mode, 1, nullptr,
        "enum=(0:Weighted average; 1:Least-squares fit; 2:Local Delaunay triangulation; 3:Least-squares with "
        "Voronoi weights), displayName=(Interpolation mode)");
  p.add("lookup_mode", &S::lookup_mode, 3, nullptr,
        "enum=(0:Nearest (draft); 1:Quad-balanced (good); 2:Overlapping (very good/fast); 3:Density-based (best)), "
        "displayName=(Lookup mode)");
  p.add("mode", &S::mode, 0, nullptr,
        "enum=(0:Single frame; 1:Multiframe incremental; 2:From file; 3:Add to current map; 4:Incremental add to "
        "current map; 5:Bucket mode), displayName=(Mode)");
  p.add("dont_delete", &S::dont_delete, true, nullptr, "displayName=(Don't delete)");
  // The hint ties the file to mode 2 (From file), yet the name is copied in every mode, so a
  // reader of the group has to look at mode first.
  p.add("file", &S::file, "", nullptr, "enable=(::mode=2), displayName=(File)");
  p.add("show_samples", &S::show_samples, false, nullptr, "displayName=(Show samples)");
  p.add("show_calc_phase", &S::show_calc_phase, true, nullptr, "displayName=(Show calc phase)");
  p.add("show_direct_light", &S::show_direct_light, false, nullptr,
        "enable=(::show_calc_phase=1), displayName=(Show direct light)");
  p.add("multiple_views", &S::multiple_views, false, nullptr, "displayName=(Use camera path)");
  p.add("multipass", &S::multipass, true, nullptr, "displayName=(Multipass)");
  p.add("check_sample_visibility", &S::check_sample_visibility, false, nullptr,
        "displayName=(Check sample visibility)");
  p.add("auto_save", &S::auto_save, false, nullptr, "displayName=(Auto save)");
  p.add("auto_save_file", &S::auto_save_file, "", nullptr, "enable=(::auto_save=1), displayName=(Auto save file)");
}

void SettingsIrradianceMap::setupSequenceData(LumoSequenceData *sdata) {
  // Must come before the field reads below, and its result must be tested before the group
  // reference is bound, since there is no group to refer to when it is null.
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  // A reference, not a copy, so the assignments below land directly in the sequence's parameters.
  LumoParams::IrradianceMap &m = params->irradiance_map;
  m.min_rate = min_rate;
  m.max_rate = max_rate;
  m.subdivs = subdivs;
  m.interp_samples = interp_samples;
  m.calc_interp_samples = calc_interp_samples;
  m.color_threshold = color_threshold;
  m.normal_threshold = normal_threshold;
  m.distance_threshold = distance_threshold;
  m.show_samples = settingsFlag(show_samples);
  m.interpolation_mode = interpolation_mode;
  // Only the type changes here, not the range: values 0 to 5 pass as they are, while a negative
  // one would wrap, -1 becoming 4294967295.
  m.mode = uint32_t(mode);
  m.dont_delete = settingsFlag(dont_delete);
  // Copied as a plain number, unlike the neighbouring switches that pass through settingsFlag, so
  // a value such as 2 arrives as 2.
  m.randomize_samples = randomize_samples;
  m.show_calc_phase = settingsFlag(show_calc_phase);
  m.show_direct_light = settingsFlag(show_direct_light);
  m.multipass = settingsFlag(multipass);
  m.auto_save = settingsFlag(auto_save);
  m.auto_save_file = settingsText(auto_save_file);
  m.lookup_mode = lookup_mode;
  m.check_sample_visibility = settingsFlag(check_sample_visibility);
  // Not a setting of this type: always cleared.
  m.reserved1 = 0;
  m.file = settingsText(file);
  m.detail_enhancement = settingsFlag(detail_enhancement);
  m.detail_radius = detail_radius;
  m.detail_subdivs_mult = detail_subdivs_mult;
  m.detail_scale = uint32_t(detail_scale);
  m.interp_frames = interp_frames;
  m.multiple_views = settingsFlag(multiple_views);
}

// Describes the light cache's parameters. Many hints test mode != 3, which marks those settings as
// not applying to progressive path tracing; like the other hints they do not affect what is
// copied.
void SettingsLightCache::params(LumoSDK::Params<SettingsLightCache> p) {
  using S = SettingsLightCache;
  // The lower bound of 0 matters because setupSequenceData casts this to uint32_t, where a
  // negative count would wrap to a huge one. The upper limit is a different constant from the
  // irradiance map's.
  p.add("subdivs", &S::subdivs, 500, nullptr, "displayName=(Subdivs)").clamp(0, LUtils::kMaxPhotonSubdivs);
  p.add("sample_size", &S::sample_size, 0.02f, nullptr, "displayName=(Sample size)");
  // The numbers here are repeated in the next two hints: 1 (nearest) goes with filter_samples and
  // 2 (fixed) with filter_size. Renumbering the filters means changing those hints too.
  p.add("filter_type", &S::filter_type, 1, "0 - no filter; 1 - nearest; 2 - fixed",
        "enum=(0:None; 1:Nearest; 2:Fixed), displayName=(Filter type), enable=(::mode!=3)");
  p.add("filter_samples", &S::filter_samples, 5, nullptr,
        "enable=(::filter_type=1, ::mode!=3), displayName=(Filter samples)");
  p.add("filter_size", &S::filter_size, 0.06f, nullptr,
        "enable=(::filter_type=2, ::mode!=3), displayName=(Filter size)");
  p.add("prefilter", &S::prefilter, false, nullptr, "displayName=(Prefilter), enable=(::mode!=3)");
  p.add("prefilter_samples", &S::prefilter_samples, 10, nullptr,
        "enable=(::prefilter!=0, ::mode!=3), displayName=(Prefilter samples)");
  p.add("depth", &S::depth, 100, nullptr, "displayName=(Depth)");
  p.add("show_calc_phase", &S::show_calc_phase, true, nullptr, "displayName=(Show calc. phase), enable=(::mode!=3)");
  p.add("store_direct_light", &S::store_direct_light, true, nullptr, "displayName=(Store direct light)");
  p.add("world_scale", &S::world_scale, false, nullptr, "displayName=(World scale)");
  p.add("mode", &S::mode, 0, nullptr,
        "enum=(0:Single frame; 1:Fly-through; 2:From File; 3:Progressive path tracing), displayName=(Mode)");
  p.add("file", &S::file, "", nullptr, "enable=(::mode=2), displayName=(File)");
  p.add("dont_delete", &S::dont_delete, true, nullptr, "displayName=(Don't delete)");
  // On by default, unlike the irradiance map's auto_save, while the file name beside it starts out
  // empty.
  p.add("auto_save", &S::auto_save, true, nullptr, "displayName=(Auto save)");
  p.add("auto_save_file", &S::auto_save_file, "", nullptr, "enable=(::auto_save=1), displayName=(Auto save file)");
  p.add("num_passes", &S::num_passes, 4, nullptr, "displayName=(Number of passes)");
  p.add("use_for_glossy_rays", &S::use_for_glossy_rays, false, nullptr, "displayName=(Use for glossy rays)");
  p.add("adaptive_sampling", &S::adaptive_sampling, false, nullptr, "displayName=(Adaptive sampling)");
  p.add("multiple_views", &S::multiple_views, false, nullptr, "displayName=(Use camera path)");
  p.add("min_paths_per_sample", &S::min_paths_per_sample, 16,
        "min required stored gi paths before sample can be used for light calculations");
  p.add("adaptive_dirs_only", &S::adaptive_dirs_only, false,
        "true if adaptive tracing should be used for modifying GI rays only, without using color from the light "
        "cache");
}

// Follows the same pattern as the irradiance map: fetch the parameters, give up on null, then
// overwrite the whole set of light-cache values, including those the current mode or filter does
// not use.
void SettingsLightCache::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::LightCache &c = params->light_cache;
  c.subdivs = uint32_t(subdivs);
  c.sample_size = sample_size;
  c.filter_type = uint32_t(filter_type);
  // Written whatever filter_type is, as is filter_samples further down; the filter type decides
  // which of the two has a meaning.
  c.filter_size = filter_size;
  c.depth = depth;
  c.show_calc_phase = settingsFlag(show_calc_phase);
  c.store_direct_light = settingsFlag(store_direct_light);
  // Passes through settingsFlag before the cast because it is a switch, whereas mode and
  // filter_type are cast directly to keep their enum numbers.
  c.world_scale = uint32_t(settingsFlag(world_scale));
  c.mode = uint32_t(mode);
  c.file = settingsText(file);
  c.dont_delete = settingsFlag(dont_delete);
  c.auto_save = settingsFlag(auto_save);
  c.auto_save_file = settingsText(auto_save_file);
  c.filter_samples = filter_samples;
  c.prefilter = settingsFlag(prefilter);
  c.prefilter_samples = prefilter_samples;
  c.use_for_glossy_rays = settingsFlag(use_for_glossy_rays);
  c.num_passes = num_passes;
  c.adaptive_sampling = settingsFlag(adaptive_sampling);
  c.adaptive_dirs_only = settingsFlag(adaptive_dirs_only);
  c.min_paths_per_sample = min_paths_per_sample;
  c.multiple_views = settingsFlag(multiple_views);
}

} // namespace LUtils
