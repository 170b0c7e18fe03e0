// The NewGI engine plug-in, its sequence hook and the library.
#include "plugins/misc/NewGI/new_gi.h"

#include "lumo/sequence_data.h"
#include "lumo/shading/engine_services.h"
#include "plugins/sdk/lib_desc.h"

namespace LumoNewGI {

using namespace LUtils;

void NewGIEngine::setupSequenceData(LumoSequenceData *sdata) {
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return;
  sdata->engineFlag = 1;
  auto *host = static_cast<EngineHostInterface *>(sdata->newInterface(EXT_GI_ENGINE_SETTINGS));
  renderer.pluginManager = host ? host->getPluginManager() : nullptr;
  sdata->globalLightManager = &renderer;
}

} // namespace LumoNewGI

namespace {
struct NewGIEngineDesc : LumoSDK::TypeDesc<LumoNewGI::NewGIEngine> {
  NewGIEngineDesc() : TypeDesc("NewGI", 2007062701, {LUtils::EXT_RENDER_SETTINGS, LUtils::EXT_LUMO_PLUGIN}) {}
};
} // namespace

// The library shares its descriptor name with the settings library.
LUMO_PLUGIN_LIBRARY("Settings", "Settings for Lumo", NewGIEngineDesc);
