// What the settings types that copy plain values into the sequence's render
// parameters share: caching at time 0 first, booleans as 0/1, texts owned by
// the parameter list copied into the record.
#pragma once

#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

// The members take their values at time 0.
inline void cacheAtTimeZero(LumoRenderSettings &settings) {
  if (LumoParameterList *list = settings.getParameterList()) list->cacheParams(0.0);
}

// Caches at time 0; the sequence's render parameters, or null without a
// sequence.
inline LumoParams *paramsAtTimeZero(LumoRenderSettings &settings, LumoSequenceData *sdata) {
  cacheAtTimeZero(settings);
  return sdata ? &sdata->params : nullptr;
}

// A bool parameter's value as the records keep it.
inline int settingsFlag(int value) { return value ? 1 : 0; }

// A string parameter's text; a parameter without one gives the empty text.
inline const char *settingsText(const char *value) { return value ? value : ""; }

} // namespace LUtils
