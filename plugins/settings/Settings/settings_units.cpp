// The units settings: the sequence's units record.
#include "plugins/settings/Settings/settings_units.h"

#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "plugins/settings/base/settings_messages.h"

namespace LUtils {

// Registers the scene's scales and up direction and copies them into a units record that is
// requested from the sequence by interface id, not into LumoParams.
void SettingsUnitsInfo::params(LumoSDK::Params<SettingsUnitsInfo> p) {
  using U = SettingsUnitsInfo;
  p.add("meters_scale", &U::meters_scale, 1.0f,
        "The number by which a 3d distance must be multiplied to covert it into meters.");
  p.add("photometric_scale", &U::photometric_scale, 0.001f,
        "The number by which the power of photometric lights should be scaled when rendering.");
  p.add("scene_upDir", &U::scene_upDir, Vector(0.0f, 0.0f, 1.0f), "The 'up' direction for the scene.");
}

void SettingsUnitsInfo::setupSequenceData(LumoSequenceData *sdata) {
  // Comes before the sequence check, so the members are refreshed even when there is nowhere to
  // write them.
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return;
  // The static_cast checks nothing, so the id and the type must be changed together.
  auto *units = static_cast<SequenceDataUnitsInfo *>(sdata->newInterface(EXT_SDATA_UNITSINFO));
  if (!units) {
    settingsWarning(sdata, "[SettingsUnitsInfo] Cannot get EXT_SDATA_UNITSINFO interface.\n");
    return;
  }
  // Widening keeps the float's rounding: 0.001f arrives as about 0.00100000005.
  units->metersScale = double(meters_scale);
  units->photometricScale = double(photometric_scale);
  units->upDirection = scene_upDir;
}

} // namespace LUtils
