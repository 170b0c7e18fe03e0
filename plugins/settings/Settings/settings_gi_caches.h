// The two cached GI engines: SettingsIrradianceMap and SettingsLightCache.
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

// Holds the settings of the two cached GI engines, one class per engine, each paired with a
// descriptor that registers it. Values enter through the fields bound in params and leave through
// setupSequenceData, which copies them into the sequence's render parameters. The classes share no
// state, so either can be changed without touching the other.
class SettingsIrradianceMap : public LumoRenderSettings {
public:
  explicit SettingsIrradianceMap(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsIrradianceMap> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int min_rate, max_rate, subdivs;
  int interp_samples, calc_interp_samples, interp_frames;
  float color_threshold, normal_threshold, distance_threshold;
  int detail_enhancement;
  float detail_radius, detail_subdivs_mult;
  int detail_scale;
  int randomize_samples;
  // Three independent enum numbers; only mode is converted to unsigned when copied.
  int interpolation_mode, lookup_mode, mode;
  int dont_delete;
  // Not freed by this class, which declares no destructor; it is passed through settingsText on
  // its way to the render parameters.
  char *file;
  int show_samples, show_calc_phase, show_direct_light;
  int multiple_views, multipass, check_sample_visibility;
  int auto_save;
  char *auto_save_file;
};

struct SettingsIrradianceMapDesc : LumoSDK::TypeDesc<SettingsIrradianceMap> {
  SettingsIrradianceMapDesc() : TypeDesc("SettingsIrradianceMap", 2004121301, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

class SettingsLightCache : public LumoRenderSettings {
public:
  explicit SettingsLightCache(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsLightCache> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int subdivs;
  float sample_size;
  // filter_type selects which companion applies: filter_samples for 1, filter_size for 2, neither
  // for 0.
  int filter_type, filter_samples;
  float filter_size;
  int prefilter, prefilter_samples;
  int depth;
  int show_calc_phase, store_direct_light, world_scale;
  int mode;
  char *file;
  int dont_delete, auto_save;
  char *auto_save_file;
  int num_passes;
  int use_for_glossy_rays, adaptive_sampling, multiple_views;
  int min_paths_per_sample;
  int adaptive_dirs_only;
};

struct SettingsLightCacheDesc : LumoSDK::TypeDesc<SettingsLightCache> {
  SettingsLightCacheDesc() : TypeDesc("SettingsLightCache", 2004121303, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
