// The environment settings: the four slots of the sequence's background map.
#include "plugins/settings/Settings/settings_environment.h"

#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_environment.h"
#include "plugins/settings/base/settings_messages.h"

namespace LUtils {

// Fills the background, GI, reflection and refraction slots of the sequence's background map from
// four sources of the same shape, each with a switch, colour, texture and multiplier. The
// parameters are cached at time 0, the map is asked of the sequence data, and the sources are then
// written in an order that lets the specific ones replace the general one.
void SettingsEnvironment::params(LumoSDK::Params<SettingsEnvironment> p) {
  using E = SettingsEnvironment;
  const Color black(0.0f, 0.0f, 0.0f);
  // Each source gets its own parameter scope, so the same Source members can be registered four
  // times under different names.
  LumoSDK::Params<Source> bg = p.in(&E::bg);
  bg.add("use_bg", &Source::use, true, "Whether or not to set background information");
  bg.add("bg_color", &Source::color, black, "Environment color");
  bg.add("bg_tex", &Source::tex, "Environment map");
  bg.add("bg_mult", &Source::mult, 1.0f, "Environment multiplier");
  LumoSDK::Params<Source> gi = p.in(&E::gi);
  gi.add("use_gi", &Source::use, true, "Whether or not to set gi information");
  gi.add("gi_color", &Source::color, black, "GI (skylight) color");
  gi.add("gi_tex", &Source::tex, "GI (skylight) map");
  gi.add("gi_mult", &Source::mult, 1.0f, "GI (skylight)  multiplier");
  LumoSDK::Params<Source> reflect = p.in(&E::reflect);
  reflect.add("use_reflect", &Source::use, false,
              "Whether or not to override the reflection environment ( by default this will just be the "
              "background information )");
  reflect.add("reflect_color", &Source::color, black, "Reflection color");
  reflect.add("reflect_tex", &Source::tex, "Reflection map");
  reflect.add("reflect_mult", &Source::mult, 1.0f, "Reflection multiplier");
  LumoSDK::Params<Source> refract = p.in(&E::refract);
  refract.add("use_refract", &Source::use, false,
              "Whether or not to override the refraction environment ( by default we use the background "
              "information )");
  refract.add("refract_color", &Source::color, black, "Refraction color");
  refract.add("refract_tex", &Source::tex, "Refraction map");
  refract.add("refract_mult", &Source::mult, 1.0f, "Refraction  multiplier");
  p.add("environment_volume", &E::environmentVolume, EXT_VOLUMETRIC);
}

void SettingsEnvironment::setupSequenceData(LumoSequenceData *sdata) {
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return;
  auto *map = static_cast<SequenceDataBgMap *>(sdata->newInterface(EXT_SDATA_BGMAP));
  // Without the map there is nowhere to write, so the sequence keeps its environment and only a
  // warning is given.
  if (!map) {
    // The tag names the environment settings as scenes have always seen it.
    settingsWarning(sdata, "[EnvironmentSettings] Cannot get EXT_SDATA_BGMAP interface.\n");
    return;
  }
  auto put = [map](int slot, const Source &s) {
    map->slots[slot].color = s.color;
    map->slots[slot].texture = s.tex;
    map->slots[slot].multiplier = s.mult;
  };
  // The background must go first, as it also fills reflection and refraction. With use_bg and
  // use_reflect on and use_refract off, reflection ends with its own source and refraction with
  // the background's.
  if (bg.use) {
    put(SequenceDataBgMap::Background, bg);
    put(SequenceDataBgMap::Reflection, bg);
    put(SequenceDataBgMap::Refraction, bg);
  }
  // GI never falls back to the background: with use_gi off, its slot is not touched at all.
  if (gi.use) put(SequenceDataBgMap::GI, gi);
  if (reflect.use) put(SequenceDataBgMap::Reflection, reflect);
  if (refract.use) put(SequenceDataBgMap::Refraction, refract);
}

} // namespace LUtils
