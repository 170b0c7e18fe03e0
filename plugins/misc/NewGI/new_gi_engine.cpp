// The NewGI engine's sequence hook.
#include "plugins/misc/NewGI/new_gi_engine.h"

#include "lumo/sequence_data.h"
#include "lumo/shading/engine_services.h"

namespace LumoNewGI {

using namespace LUtils;

// Caches the parameters at time 0, fetches the plug-in manager from the engine host and installs
// the embedded renderer. The sequence gets a pointer into this object, which must outlive its use.
void NewGIEngine::setupSequenceData(LumoSequenceData *sdata) {
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return;
  sdata->engineFlag = 1;
  auto *host = static_cast<EngineHostInterface *>(sdata->newInterface(EXT_GI_ENGINE_SETTINGS));
  renderer.pluginManager = host ? host->getPluginManager() : nullptr;
  sdata->globalLightManager = &renderer;
}

} // namespace LumoNewGI
