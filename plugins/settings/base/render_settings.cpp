// The interface answers of the render-settings base.
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

PluginInterface *LumoRenderSettings::newInterface(uint64_t id) {
  if (id == EXT_RENDER_SETTINGS) return static_cast<RenderSettingsInterface *>(this);
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return PluginBase::newInterface(id);
}

} // namespace LUtils
