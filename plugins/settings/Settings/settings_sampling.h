// SettingsImageSampler (the image sampler: fixed rate, adaptive DMC or
// adaptive subdivision) and SettingsDMCSampler (the deterministic Monte Carlo
// sampler's adaptation).
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

class SettingsImageSampler : public LumoRenderSettings {
public:
  explicit SettingsImageSampler(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsImageSampler> p);
  // The sequence's one show-samples switch follows the sampler type: the
  // DMC sampler's for type 1, the subdivision sampler's for type 2, off for
  // any other.
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int type;
  int fixed_subdivs;
  int dmc_minSubdivs, dmc_maxSubdivs;
  float dmc_threshold;
  int dmc_show_samples;
  int subdivision_minRate, subdivision_maxRate;
  int subdivision_jitter;
  float subdivision_threshold;
  int subdivision_edges, subdivision_normals;
  float subdivision_normals_threshold;
  int subdivision_show_samples;
};

struct SettingsImageSamplerDesc : LumoSDK::TypeDesc<SettingsImageSampler> {
  SettingsImageSamplerDesc() : TypeDesc("SettingsImageSampler", 2004121210, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

class SettingsDMCSampler : public LumoRenderSettings {
public:
  explicit SettingsDMCSampler(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsDMCSampler> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  int time_dependent;
  float adaptive_amount, adaptive_threshold;
  int adaptive_min_samples;
  float subdivs_mult;
  int path_sampler_type;
};

struct SettingsDMCSamplerDesc : LumoSDK::TypeDesc<SettingsDMCSampler> {
  SettingsDMCSamplerDesc() : TypeDesc("SettingsDMCSampler", 2005041201, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
