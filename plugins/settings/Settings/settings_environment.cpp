// The environment settings: the four slots of the sequence's background map.
#include "plugins/settings/Settings/settings_environment.h"

#include <string>

#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_environment.h"
#include "plugins/settings/base/settings_messages.h"

namespace LUtils {

SettingsEnvironmentParams::SettingsEnvironmentParams() {
  const Color black(0.0f, 0.0f, 0.0f);
  addParamBool("use_bg", 1, -1, "Whether or not to set background information");
  addParamColor("bg_color", black, -1, "Environment color");
  addParamTexture("bg_tex", -1, "Environment map");
  addParamFloat("bg_mult", 1.0f, -1, "Environment multiplier");
  addParamBool("use_gi", 1, -1, "Whether or not to set gi information");
  addParamColor("gi_color", black, -1, "GI (skylight) color");
  addParamTexture("gi_tex", -1, "GI (skylight) map");
  addParamFloat("gi_mult", 1.0f, -1, "GI (skylight)  multiplier");
  addParamBool("use_reflect", 0, -1,
               "Whether or not to override the reflection environment ( by default this will just be the "
               "background information )");
  addParamColor("reflect_color", black, -1, "Reflection color");
  addParamTexture("reflect_tex", -1, "Reflection map");
  addParamFloat("reflect_mult", 1.0f, -1, "Reflection multiplier");
  addParamBool("use_refract", 0, -1,
               "Whether or not to override the refraction environment ( by default we use the background "
               "information )");
  addParamColor("refract_color", black, -1, "Refraction color");
  addParamTexture("refract_tex", -1, "Refraction map");
  addParamFloat("refract_mult", 1.0f, -1, "Refraction  multiplier");
  addParamPlugin("environment_volume", EXT_VOLUMETRIC);
}

SettingsEnvironment::SettingsEnvironment(LumoPluginDesc *desc) : LumoRenderSettings(desc) {
  bg.use = gi.use = 1;
  bind("bg", bg);
  bind("gi", gi);
  bind("reflect", reflect);
  bind("refract", refract);
}

void SettingsEnvironment::bind(const char *prefix, Source &s) {
  if (!paramList) return;
  const std::string p(prefix);
  paramList->setParamCache(("use_" + p).c_str(), &s.use);
  paramList->setParamCache((p + "_color").c_str(), &s.color);
  paramList->setParamCache((p + "_tex").c_str(), &s.tex);
  paramList->setParamCache((p + "_mult").c_str(), &s.mult);
}

void SettingsEnvironment::setupSequenceData(LumoSequenceData *sdata) {
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return;
  auto *map = static_cast<SequenceDataBgMap *>(sdata->newInterface(EXT_SDATA_BGMAP));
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
  if (bg.use) {
    put(SequenceDataBgMap::Background, bg);
    put(SequenceDataBgMap::Reflection, bg);
    put(SequenceDataBgMap::Refraction, bg);
  }
  if (gi.use) put(SequenceDataBgMap::GI, gi);
  if (reflect.use) put(SequenceDataBgMap::Reflection, reflect);
  if (refract.use) put(SequenceDataBgMap::Refraction, refract);
}

} // namespace LUtils
