// SettingsEnvironment: the background, GI, reflection and refraction
// environment of the sequence.
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

class TextureInterface;

struct SettingsEnvironmentParams : LumoParameterListDesc {
  SettingsEnvironmentParams();
};

// Reflection and refraction take the background unless overridden; a slot
// whose switch is off keeps what the front end put there.
class SettingsEnvironment : public LumoRenderSettings {
public:
  explicit SettingsEnvironment(LumoPluginDesc *desc);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  struct Source {
    int use = 0;
    Color color = Color(0.0f, 0.0f, 0.0f);
    TextureInterface *tex = nullptr;
    float mult = 1.0f;
  };
  void bind(const char *prefix, Source &s);
  Source bg, gi, reflect, refract;
};

struct SettingsEnvironmentDesc : LumoSDK::TypeDesc<SettingsEnvironment, SettingsEnvironmentParams> {
  SettingsEnvironmentDesc()
      : TypeDesc("SettingsEnvironment", 2005022401, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
