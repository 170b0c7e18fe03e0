// The image-sampler and DMC-sampler settings: their groups of the sequence's
// render parameters.
#include "plugins/settings/Settings/settings_sampling.h"

#include "lumo/param_limits.h"
#include "plugins/settings/Settings/settings_values.h"

namespace LUtils {

// Two sampler settings types register their parameters with display hints and copy them into the
// image_sampler and dmc_sampler groups of the sequence's render parameters. Each setupSequenceData
// first caches the parameter list at time 0 through paramsAtTimeZero, then reads the members, and
// leaves early without a sequence. The image sampler keeps separate members for its three types
// and copies nearly all of them whatever type is chosen. Only the show-samples switch is picked by
// type.
void SettingsImageSampler::params(LumoSDK::Params<SettingsImageSampler> p) {
  using S = SettingsImageSampler;
  // The nullptr fills the description slot; the string after it holds the display hints. The enum
  // numbers are the values that the enable hints below and the choice in setupSequenceData compare
  // with, so renumbering them means changing all three.
  p.add("type", &S::type, 0, nullptr,
        "enum=(0:Fixed rate; 1:Adaptive DMC; 2:Adaptive subdivision;), displayName=(Sampler Type)");
  // The enable hint ties the parameter to type 0. It does not affect the copy: fixed_subdivs goes
  // into the record for types 1 and 2 as well.
  p.add("fixed_subdivs", &S::fixed_subdivs, 1, nullptr, "enable=(::type=0), displayName=(Subdivs)")
      .clamp(1, kMaxSubdivs);
  p.add("dmc_minSubdivs", &S::dmc_minSubdivs, 1, nullptr, "enable=(::type=1), displayName=(Min subdivs)")
      .clamp(1, kMaxSubdivs);
  // Minimum and maximum are each clamped to 1..kMaxSubdivs on their own, not against each other.
  p.add("dmc_maxSubdivs", &S::dmc_maxSubdivs, 4, nullptr, "enable=(::type=1), displayName=(Max subdivs)")
      .clamp(1, kMaxSubdivs);
  p.add("dmc_threshold", &S::dmc_threshold, 0.01f, nullptr, "enable=(::type=1), displayName=(Threshold)");
  p.add("dmc_show_samples", &S::dmc_show_samples, false, nullptr, "enable=(::type=1), displayName=(Show samples)");
  // Rates may be negative, as the default -1 shows, so their range comes from kMinSampleRate and
  // kMaxSampleRate and not from the subdivision limits.
  p.add("subdivision_minRate", &S::subdivision_minRate, -1, nullptr, "enable=(::type=2), displayName=(Min rate)")
      .clamp(kMinSampleRate, kMaxSampleRate);
  p.add("subdivision_maxRate", &S::subdivision_maxRate, 2, nullptr, "enable=(::type=2), displayName=(Max rate)")
      .clamp(kMinSampleRate, kMaxSampleRate);
  p.add("subdivision_jitter", &S::subdivision_jitter, true, nullptr, "enable=(::type=2), displayName=(Jitter)");
  // Separate from dmc_threshold, with its own default of 0.15 against 0.01; both are copied to
  // fields of their own.
  p.add("subdivision_threshold", &S::subdivision_threshold, 0.15f, nullptr,
        "enable=(::type=2), displayName=(Threshold)");
  p.add("subdivision_edges", &S::subdivision_edges, false, nullptr, "enable=(::type=2), displayName=(Edges)");
  p.add("subdivision_normals", &S::subdivision_normals, false, nullptr, "enable=(::type=2), displayName=(Normals)");
  p.add("subdivision_normals_threshold", &S::subdivision_normals_threshold, 0.1f, nullptr,
        "enable=(::type=2), displayName=(Normals threshold)");
  p.add("subdivision_show_samples", &S::subdivision_show_samples, false, nullptr,
        "enable=(::type=2), displayName=(Show samples)");
}

void SettingsImageSampler::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::ImageSampler &s = params->image_sampler;
  s.type = type;
  s.fixed_subdivs = fixed_subdivs;
  s.dmc_minSubdivs = dmc_minSubdivs;
  s.dmc_maxSubdivs = dmc_maxSubdivs;
  s.dmc_threshold = dmc_threshold;
  s.subdivision_minRate = subdivision_minRate;
  s.subdivision_maxRate = subdivision_maxRate;
  s.subdivision_threshold = subdivision_threshold;
  s.subdivision_jitter = settingsFlag(subdivision_jitter);
  // Two parameters feed one field, so the active type decides. With type 1, dmc_show_samples on
  // and subdivision_show_samples off, the result is 1; with type 0 it is 0 even if both are on.
  s.subdivision_show_samples = type == 1   ? settingsFlag(dmc_show_samples)
                               : type == 2 ? settingsFlag(subdivision_show_samples)
                                           : 0;
  s.subdivision_edges = settingsFlag(subdivision_edges);
  s.subdivision_normals = settingsFlag(subdivision_normals);
  s.subdivision_normals_threshold = subdivision_normals_threshold;
}

void SettingsDMCSampler::params(LumoSDK::Params<SettingsDMCSampler> p) {
  using S = SettingsDMCSampler;
  p.add("time_dependent", &S::time_dependent, false, nullptr, "displayName=(Time dependent)");
  p.add("adaptive_amount", &S::adaptive_amount, 0.85f, nullptr, "displayName=(Adaptive amount)");
  p.add("adaptive_threshold", &S::adaptive_threshold, 0.005f, nullptr, "displayName=(Adaptive threshold)");
  p.add("adaptive_min_samples", &S::adaptive_min_samples, 8, nullptr, "displayName=(Adaptive min samples)")
      .clamp(0, kMaxSamples);
  // Zero is the lowest multiplier accepted, so a negative one cannot reach the record.
  p.add("subdivs_mult", &S::subdivs_mult, 1.0f, nullptr, "displayName=(Subdivs multiplier)")
      .clamp(0.0, kMaxSubdivsMult);
  // The default 2 selects the entry listed as Schlick. No clamp limits the value to the three
  // listed numbers.
  p.add("path_sampler_type", &S::path_sampler_type, 2, nullptr,
        "displayName=(Path sampler type); enum=(0: Legacy; 1: Latin super cube; 2: Schlick)");
}

// Same order as above: cache, leave without a sequence, then copy. Only time_dependent is a switch
// and needs settingsFlag.
void SettingsDMCSampler::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::DmcSampler &s = params->dmc_sampler;
  s.time_dependent = settingsFlag(time_dependent);
  s.adaptive_amount = adaptive_amount;
  s.adaptive_threshold = adaptive_threshold;
  s.adaptive_min_samples = adaptive_min_samples;
  s.subdivs_mult = subdivs_mult;
  s.path_sampler_type = path_sampler_type;
}

} // namespace LUtils
