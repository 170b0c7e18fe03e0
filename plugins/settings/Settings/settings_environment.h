// SettingsEnvironment: the background, GI, reflection and refraction
// environment of the sequence.
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

class TextureInterface;

// Reflection and refraction take the background unless overridden; a slot
// whose switch is off keeps what the front end put there.
class SettingsEnvironment : public LumoRenderSettings {
public:
  explicit SettingsEnvironment(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsEnvironment> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  struct Source {
    int use;
    Color color;
    TextureInterface *tex;
    float mult;
  };
  Source bg, gi, reflect, refract;
  PluginBase *environmentVolume;
};

struct SettingsEnvironmentDesc : LumoSDK::TypeDesc<SettingsEnvironment> {
  SettingsEnvironmentDesc() : TypeDesc("SettingsEnvironment", 2005022401, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
