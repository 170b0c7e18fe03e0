// The colour-mapping settings: the sequence's colour-mapping group and the
// frame's multipliers.
#include "plugins/settings/Settings/settings_color_mapping.h"

#include "lumo/frame_data.h"
#include "plugins/settings/Settings/settings_values.h"

namespace LUtils {

// Hands the colour-mapping choices to the renderer in two parts: the sequence hook fills the
// colour_mapping group, the frame hook the dark and bright multipliers. Both read the parameters
// at time 0, and either can run without the other. A missing record is left alone.
void SettingsColorMapping::params(LumoSDK::Params<SettingsColorMapping> p) {
  using S = SettingsColorMapping;
  p.add("type", &S::type, 0, nullptr,
        "enum=(0: Linear; 1: Exponential; 2: HSV exponential; 3: Intensity exponential; 4: Gamma correction; 5: "
        "Intensity gamma; 6: Reinhard)");
  p.add("affect_background", &S::affect_background, true);
  p.add("dark_mult", &S::dark_mult, 1.0f);
  p.add("bright_mult", &S::bright_mult, 1.0f);
  p.add("gamma", &S::gamma, 1.0f);
  p.add("subpixel_mapping", &S::subpixel_mapping, false);
  p.add("clamp_output", &S::clamp_output, false);
  p.add("clamp_level", &S::clamp_level, 1.0f, "The level at which colors will be clamped if clamping is on");
  p.add("adaptation_only", &S::adaptation_only, false);
  p.add("linearWorkflow", &S::linearWorkflow, false, "true to enforce linear workflow");
}

void SettingsColorMapping::setupSequenceData(LumoSequenceData *sdata) {
  LumoParams *params = paramsAtTimeZero(*this, sdata);
  if (!params) return;
  LumoParams::ColorMapping &m = params->color_mapping;
  // The number goes through unchanged, so it must keep the meaning listed in the enum text: 6 is
  // Reinhard.
  m.type = type;
  m.affect_background = settingsFlag(affect_background);
  m.clamp_output = settingsFlag(clamp_output);
  m.subpixel_mapping = settingsFlag(subpixel_mapping);
  m.gamma = gamma;
  m.adaptation_only = settingsFlag(adaptation_only);
  m.clamp_level = clamp_level;
  m.linearWorkflow = settingsFlag(linearWorkflow);
}

void SettingsColorMapping::setupFrameData(LumoFrameData *fdata) {
  // The frame hook caches for itself. A multiplier animated from 1 at time 0 to 2 later on
  // therefore writes 1 in every frame.
  cacheAtTimeZero(*this);
  if (!fdata) return;
  fdata->dark_mult = dark_mult;
  fdata->bright_mult = bright_mult;
}

} // namespace LUtils
